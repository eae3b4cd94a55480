// Fuzz target of the Pro Tracker 2 importer.
#include "fuzz/fuzz_common.h"
#include "tests/formats/pt2_layout.h"

// Builds one seed with a sample, an ornament and two patterns, hands it over at start-up, and
// passes what libFuzzer makes of it to the loader.
static std::vector<std::vector<uint8_t>> seeds()
{
    zk::test::Pt2 f(3, 0, { 0, 1 }, "FUZZ");
    f.sample(1, { 2, 1, 0xFC, 0xC1, 0x23, 0x03, 0x52, 0x10 });
    f.ornament(1, { 3, 1, 0, 12, 0xF4 });
    // The 2 matches patterns 0 and 1, whose six streams follow; keep the two in step when adding a
    // pattern.
    f.patternTable(2);
    f.stream(0, 0,
        { 0xE1, 0x61, 0x1F, 0x0E, 0xFB, 0x01, 0x05, 0x21, 0xA4, 0x73, 0x34, 0x12, 0x0D, 0x03, 0, 0, 0xE0,
            0x70, 0x00 });
    f.stream(0, 1, { 0x0C, 0x7F, 0xE1, 0x81, 0x0F, 0x06, 0x70, 0x70, 0x70 });
    f.stream(0, 2, { 0x5F, 0xDF });
    f.stream(1, 0, { 0x80, 0x00 });
    f.stream(1, 1, { 0x70 });
    f.stream(1, 2, { 0x70 });
    return { f.b.data() };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("pt2", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.pt2");
    return 0;
}
