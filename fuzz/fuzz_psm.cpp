// Fuzz target of the Pro Sound Maker importer.
#include "fuzz/fuzz_common.h"
#include "tests/formats/psm_layout.h"

// Assembles one seed of two patterns with different speeds, gives it to the seed writer at
// start-up, and lets the test function run libFuzzer's inputs through the loader.
static std::vector<std::vector<uint8_t>> seeds()
{
    zk::test::Psm f("FUZZ", { 0, 0, 1, 3, 0, 0, 255, 1 }, 2);
    // Indices 0 and 1 are the same two that the stream() calls use as their first argument.
    f.speed(0, 5);
    f.speed(1, 7);
    f.stream(0, 0, { 0x62, 0x9A, 0xA1, 0x00, 0x9F, 0xFB, 0x00, 0xB3, 0xF5, 0x10, 0xA0, 0x05 });
    f.stream(0, 1, { 0x90, 0xB9, 0x71, 0x0C, 0x60 });
    f.stream(0, 2, { 0x61, 0x0C, 0x0C, 0xFF });
    f.stream(1, 0, { 0x71, 0x90, 0xF9, 0x00, 0x02, 0x00 });
    f.stream(1, 1, { 0x90 });
    f.stream(1, 2, { 0x60, 0xFF });
    // Keep this order: the table call precedes samples 0 and 1, as ornamentTable() precedes the
    // ornament.
    f.sampleTable();
    f.sample(0, { 0x01, 0x00, 0x0C, 0x18, 0x05, 0x98, 0x07, 0xFF });
    f.sample(1, { 0x61, 0xE0, 0x02, 0x00, 0x00, 0x0F, 0x00, 0x00 });
    f.ornamentTable();
    f.ornament(1, { 0x01, 0x81, 3, 5 });
    return { f.b.data() };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("psm", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.psm");
    return 0;
}
