// PT2 reader: placeholder until the importer is written.
#include "formats/importers.h"

namespace zk {

bool ImportPT2(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    ctx.report.note("PT2 modules cannot be read yet");
    return false;
}

} // namespace zk
