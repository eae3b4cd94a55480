// FTC reader: placeholder until the importer is written.
#include "formats/importers.h"

namespace zk {

bool ImportFTC(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    ctx.report.note("FTC modules cannot be read yet");
    return false;
}

} // namespace zk
