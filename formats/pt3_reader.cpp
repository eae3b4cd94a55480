// PT3 reader: placeholder until the importer is written.
#include "formats/importers.h"

namespace zk {

bool ReadPT3Module(const ModuleImage&, TModule&, std::unique_ptr<TModule>&, LoadContext& ctx)
{
    ctx.report.note("PT3 modules cannot be read yet");
    return false;
}

} // namespace zk
