// Fuzz target of the Flash Tracker loader (address fix-up and importer).
#include "fuzz/fuzz_common.h"
#include "tests/formats/image_builder.h"

using zk::test::ImageBuilder;

// A module saved at `load`: header, pattern table, ornament pointers, sample
// records, position list, streams, ornament and sample data.
static std::vector<uint8_t> seed(uint16_t load)
{
    ImageBuilder b;
    auto ptr = [&](size_t at, size_t target) { b.patch16(at, static_cast<uint16_t>(target + load)); };
    b.fill(12);
    size_t ornaments = b.size();
    ptr(2, ornaments);
    b.fill(30);
    size_t samples = b.size();
    ptr(4, samples);
    b.fill(64);
    ptr(0, b.size());
    b.bytes({ 5, 1, 1, 0 });
    ptr(6, b.size());
    b.bytes({ 0x60, 0x72, 0xA2, 0x24, 0x8A, 0x30, 0x80, 0x70, 0x81, 0xFF });
    ptr(8, b.size());
    b.bytes({ 0x62, 0x5F, 0x81, 0x81, 0x81, 0x81, 0x81 });
    ptr(10, b.size());
    b.bytes({ 0xF0, 0x70, 0x00 });
    for (int n = 1; n <= 15; ++n) {
        ptr(ornaments + 2 * static_cast<size_t>(n - 1), b.size());
        for (int i = 0; i < 32; ++i)
            b.u8(static_cast<uint8_t>(n + i));
    }
    for (int n = 1; n <= 16; ++n) {
        size_t rec = samples + 4 * static_cast<size_t>(n - 1);
        b.patch8(rec, static_cast<uint8_t>(n & 3 ? n : 0));
        b.patch8(rec + 1, static_cast<uint8_t>(n));
        ptr(rec + 2, b.size());
        for (int i = 0; i < 32; ++i)
            b.bytes(
                { static_cast<uint8_t>(i & 15), static_cast<uint8_t>(0x20 + i), static_cast<uint8_t>(i) });
    }
    return b.data();
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("fls", { seed(0x6000), seed(0) });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.fls");
    return 0;
}
