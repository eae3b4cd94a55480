// Fuzz target of the Fast Tracker importer.
#include "fuzz/fuzz_common.h"
#include "tests/formats/ftc_layout.h"

// Holds one hand-built starting input and the libFuzzer entry points: the start-up hook hands the
// seed to writeSeedFiles, and from then on libFuzzer calls the test function with bytes that go to
// runLoader unchanged.
static std::vector<std::vector<uint8_t>> seeds()
{
    zk::test::Ftc f("FUZZ", 5, 1, { { 0, 0 }, { 0, 12 } }, 1);
    f.stream(0, 0,
        { 0x01, 0x2C, 0xCE, 0xEF, 0x07, 0xEE, 0x05, 0x84, 0x45, 0xBA, 0x33, 0x34, 0x12, 0x30, 0xED, 0xFE,
            0xFF, 0x40, 0xFF });
    f.stream(0, 1, { 0xF3, 0x04, 0x3F, 0x70, 0x5F });
    f.stream(0, 2, { 0x20, 0x5F });
    f.sample(1, { 0, 1, 1, 0x83, 0xFF, 0x8F, 0x6A, 0x00, 0x40, 0x05, 0x40, 0xF5, 0x04 });
    f.ornament(2, { 0, 1, 2, 0x00, 12, 0x40, 0xFF, 0x00, 0 });
    return { f.b.data() };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("ftc", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Nothing is filtered out first, so an empty input reaches the loader too.
    zk::fuzz::runLoader(data, size, "fuzz.ftc");
    return 0;
}
