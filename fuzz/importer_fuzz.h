// Harness of the importer fuzz targets: the input becomes an image, runs
// through the format's address fix-up (if any) and importer, and the result
// is normalised. When ZK_FUZZ_WRITE_SEEDS names a folder, the target's seeds
// are written there first.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/module.h"
#include "formats/importers.h"

namespace zk::fuzz {

inline void writeSeeds(const char* name, const std::vector<std::vector<uint8_t>>& seeds)
{
    const char* dir = std::getenv("ZK_FUZZ_WRITE_SEEDS");
    if (!dir)
        return;
    for (size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream f(std::string(dir) + "/" + name + "_" + std::to_string(i), std::ios::binary);
        f.write(
            reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
    }
}

inline void runImporter(const uint8_t* data, size_t size, BinaryReaderFn read, AddressFixupFn fixup = nullptr)
{
    ModuleImage image;
    image.load(data, size);
    if (fixup && !fixup(image))
        return;
    auto m = NewModule();
    std::unique_ptr<TModule> second;
    LoadContext ctx;
    read(image, *m, second, ctx);
    NormaliseModule(*m);
}

} // namespace zk::fuzz
