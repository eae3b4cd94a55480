// ASC reader: placeholder until the importer is written.
#include "formats/importers.h"

namespace zk {

bool ImportASC(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    ctx.report.note("ASC modules cannot be read yet");
    return false;
}

} // namespace zk
