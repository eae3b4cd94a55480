// Fuzz target of the FXM importer: the input is a ".fxm" file (four bytes,
// the load address, then the music with its three channel addresses first).
#include "fuzz/fuzz_common.h"
#include "tests/formats/fxm_layout.h"

static std::vector<std::vector<uint8_t>> seeds()
{
    const std::vector<uint8_t> music = zk::test::fxmProgram(0);
    std::vector<uint8_t> file = { 'F', 'X', 'S', 'M', 0, 0 }; // loaded at 0
    file.insert(file.end(), music.begin(), music.end());
    return { file };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("fxm", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.fxm");
    return 0;
}
