// Fuzz target of the ".ay" container (ZXAY/AMAD): its pointers, strings and
// song fields lead the FXM importer to the music at the load address.
#include "fuzz/fuzz_common.h"
#include "tests/formats/fxm_layout.h"

static std::vector<std::vector<uint8_t>> seeds()
{
    const std::vector<uint8_t> music = zk::test::fxmProgram(0);
    // Loaded at 0; the second gives the importer a default length.
    return { zk::test::amadContainer(music, 0), zk::test::amadContainer(music, 0, 2, 300) };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("ay", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.ay");
    return 0;
}
