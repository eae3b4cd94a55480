// Fuzz target of the Flash Tracker loader (address fix-up and importer).
#include "fuzz/fuzz_common.h"
#include "tests/formats/fls_layout.h"

// A module saved at `load`: header, pattern table, ornament pointers, sample
// records, position list, streams, ornament and sample data.
static std::vector<uint8_t> seed(uint16_t load)
{
    zk::test::Fls f;
    f.tables(1);
    f.b.bytes({ 5, 1, 1, 0 });
    f.pointer(6, f.b.size());
    f.b.bytes({ 0x60, 0x72, 0xA2, 0x24, 0x8A, 0x30, 0x80, 0x70, 0x81, 0xFF });
    f.pointer(8, f.b.size());
    f.b.bytes({ 0x62, 0x5F, 0x81, 0x81, 0x81, 0x81, 0x81 });
    f.pointer(10, f.b.size());
    f.b.bytes({ 0xF0, 0x70, 0x00 });
    for (int n = 1; n <= 15; ++n) {
        f.pointer(f.ornamentTable + 2 * static_cast<size_t>(n - 1), f.b.size());
        for (int i = 0; i < 32; ++i)
            f.b.u8(static_cast<uint8_t>(n + i));
    }
    for (int n = 1; n <= 16; ++n) {
        size_t rec = f.sampleTable + 4 * static_cast<size_t>(n - 1);
        f.b.patch8(rec, static_cast<uint8_t>(n & 3 ? n : 0));
        f.b.patch8(rec + 1, static_cast<uint8_t>(n));
        f.pointer(rec + 2, f.b.size());
        for (int i = 0; i < 32; ++i)
            f.b.bytes(
                { static_cast<uint8_t>(i & 15), static_cast<uint8_t>(0x20 + i), static_cast<uint8_t>(i) });
    }
    return f.saved(load);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The same module at two load addresses gives the address fix-up a high base and a zero one.
    zk::fuzz::writeSeedFiles("fls", { seed(0x6000), seed(0) });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.fls");
    return 0;
}
