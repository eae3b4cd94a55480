// Fuzz target of the Global Tracker importer.
#include "fuzz/fuzz_common.h"
#include "tests/formats/gtr_layout.h"

// Lays out one small module for a given version; the start-up hook asks for it twice, and the test
// function then feeds libFuzzer's inputs to the loader.
static std::vector<uint8_t> seed(uint8_t version)
{
    zk::test::Gtr f(4, version, 1, { 1, 0 }, "FUZZ");
    f.stream(0, 0, { 0x00, 0xFF });
    f.stream(0, 1, { 0xD0 });
    f.stream(0, 2, { 0xD0 });
    f.stream(1, 0,
        { 0x60, 0x72, 0xEC, 0x81, 0x24, 0xC3, 0x20, 0x73, 0x25, 0xE0, 0x26, 0xD0, 0xF5, 0xC0, 0x40, 0x27,
            0xFF });
    f.stream(1, 1, { 0xE1, 0x30, 0xD0, 0xBF, 0xD0 });
    f.stream(1, 2, { 0xBF, 0xCF, 0x10, 0x00 });
    // The second value equals the number of bytes after it: 8 here, 3 in the ornaments below.
    f.sample(1, { 4, 8, 0x0C, 0x1F, 0x23, 0x01, 0x05, 0xE0, 0xFE, 0xFF });
    for (int n : { 2, 3 })
        f.ornament(n, { 1, 3, 0, 12, 0xF4 });
    return f.b.data();
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Both seeds come from the same calls and differ only in the version passed.
    zk::fuzz::writeSeedFiles("gtr", { seed(0), seed(16) });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.gtr");
    return 0;
}
