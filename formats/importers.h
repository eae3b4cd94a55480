// Readers of the binary formats, one source file each.
#pragma once

#include "formats/format_table.h"

namespace zk {

// Declares one reader per binary format, all with one signature, so that they can be called alike.
// A reader gets the image as const and fills the TModule; the LoadContext carries the report for
// its notes. The unique_ptr has room for a second module, which the STC and STP importers leave
// untouched.
Status ReadPT3Module(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
Status ImportSTC(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
Status ImportASC(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
Status ImportSTP(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
Status ImportPSC(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
Status ImportFLS(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
Status ImportFTC(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
Status ImportPT1(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
Status ImportPT2(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
Status ImportSQT(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
Status ImportGTR(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
Status ImportFXM(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);
Status ImportPSM(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext&);

// Unlike the readers, these two take the image by non-const reference, so they can alter it in
// place.
bool FixupFlashTrackerAddresses(ModuleImage&);
bool FixupSQTrackerAddresses(ModuleImage&);

} // namespace zk
