// SQT reader: placeholder until the importer is written.
#include "formats/importers.h"

namespace zk {

bool ImportSQT(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    ctx.report.note("SQT modules cannot be read yet");
    return false;
}

} // namespace zk

namespace zk {
bool FixupSQTrackerAddresses(ModuleImage&) { return true; }
}
