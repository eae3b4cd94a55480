// STC reader: placeholder until the importer is written.
#include "formats/importers.h"

namespace zk {

bool ImportSTC(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    ctx.report.note("STC modules cannot be read yet");
    return false;
}

} // namespace zk
