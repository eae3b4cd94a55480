// PSC reader: placeholder until the importer is written.
#include "formats/importers.h"

namespace zk {

bool ImportPSC(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    ctx.report.note("PSC modules cannot be read yet");
    return false;
}

} // namespace zk
