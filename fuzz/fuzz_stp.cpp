// Fuzz target of the Sound Tracker Pro importer.
#include "fuzz/fuzz_common.h"
#include "tests/formats/stp_layout.h"

// Builds one seed of two patterns and three positions, hands it over at start-up, and sends the
// inputs libFuzzer derives to the loader.
static std::vector<std::vector<uint8_t>> seeds()
{
    zk::test::Stp f(6, 1, { { 0, 0 }, { 0, 12 }, { 1, 0 } }, 2, "KSA SOFTWARE COMPILATION OF ", "FUZZ");
    f.stream(0, 0,
        { 0x61, 0x72, 0xF3, 0x81, 0x25, 0xF0, 0x05, 0x26, 0x27, 0xF0, 0xFB, 0x28, 0xC0, 0xE0, 0x29, 0xD0,
            0x00 });
    f.stream(0, 1, { 0xCF, 0x10, 0xD5, 0xFF, 0xE0, 0xBF, 0xE0 });
    f.stream(0, 2, { 0xBF, 0xC3, 0x20, 0x01 });
    f.stream(1, 0, { 0x62, 0x01, 0x00 });
    f.stream(1, 1, { 0xE0 });
    f.stream(1, 2, { 0xE0 });
    // The second value counts the groups that follow: 2 groups of four bytes here, 1 in the next
    // sample, and 3 single bytes in the ornament. Change it together with the data.
    f.sample(0, { 0xFF, 2, 0x0C, 0x3F, 0x23, 0x01, 0x95, 0x0A, 0xFE, 0xFF });
    f.sample(1, { 0, 1, 0x0F, 0x00, 0x10, 0x00 });
    f.ornament(2, { 1, 3, 0, 12, 0xF4 });
    return { f.b.data() };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("stp", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.stp");
    return 0;
}
