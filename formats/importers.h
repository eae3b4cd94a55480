// Readers of the binary formats, one source file each.
#pragma once

#include "formats/format_table.h"

namespace zk {

// The readers share one signature, so one function pointer type can hold any of them. The image is
// const, so what a reader finds goes into the modules and the context.
bool ReadPT3Module(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
bool ImportSTC(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
bool ImportASC(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
// Returns true on every path: clamped notes and positions left out only become lines in the
// report. The second module stays untouched.
bool ImportSTP(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
bool ImportPSC(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
bool ImportFLS(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
bool ImportFTC(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
bool ImportPT1(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
bool ImportPT2(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
bool ImportSQT(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
bool ImportGTR(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
bool ImportFXM(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
bool ImportPSM(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);

// Both take the image by non-const reference, unlike the readers above, so a reader run afterwards
// sees any change made to it.
bool FixupFlashTrackerAddresses(ModuleImage&);
bool FixupSQTrackerAddresses(ModuleImage&);

} // namespace zk
