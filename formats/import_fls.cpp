// FLS reader: placeholder until the importer is written.
#include "formats/importers.h"

namespace zk {

bool ImportFLS(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    ctx.report.note("FLS modules cannot be read yet");
    return false;
}

} // namespace zk

namespace zk {
bool FixupFlashTrackerAddresses(ModuleImage&) { return false; }
}
