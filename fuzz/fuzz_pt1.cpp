// Fuzz target of the Pro Tracker 1 importer.
#include "fuzz/fuzz_common.h"
#include "tests/formats/pt1_layout.h"

// Builds a seed of two patterns, hands it over at start-up, and feeds libFuzzer's inputs to the
// loader from the test function.
static std::vector<std::vector<uint8_t>> seeds()
{
    zk::test::Pt1 f(5, 1, { 0, 1 }, 2, "FUZZ");
    f.stream(0, 0, { 0x60, 0x72, 0xA6, 0x97, 0xB2, 0x24, 0x83, 0x34, 0x12, 0x80, 0x81, 0x90, 0xFF });
    f.stream(0, 1, { 0x62, 0x73, 0x5F, 0xA1, 0x90, 0xA2, 0x00, 0x90, 0x90, 0x90 });
    f.stream(0, 2, { 0xFF, 0x90 });
    f.stream(1, 0, { 0xB2, 0x90, 0xFF });
    f.stream(1, 1, { 0xB2, 0x90 });
    f.stream(1, 2, { 0xB2, 0x74, 0x30 });
    f.sample(0, { 3, 1, 0x1C, 0x3F, 0x23, 0x05, 0xC0, 0x10, 0x00, 0x00, 0x00 });
    f.sample(2, {});
    // Goes straight to the builder, so it must stay right behind the empty sample(2) call. The 15
    // fill bytes are three times the leading 5, just as sample 0 has nine bytes for its leading 3.
    f.b.u8(5).u8(2).fill(15, 0x2F);
    for (int n : { 2, 3, 4 })
        f.ornament(n, { 0, 5, 0xFB, 12, 7 });
    return { f.b.data() };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("pt1", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.pt1");
    return 0;
}
