// PT1 reader: placeholder until the importer is written.
#include "formats/importers.h"

namespace zk {

bool ImportPT1(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    ctx.report.note("PT1 modules cannot be read yet");
    return false;
}

} // namespace zk
