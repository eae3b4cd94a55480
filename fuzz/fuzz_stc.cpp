// Fuzz target of the Sound Tracker importer through the loader.
#include "fuzz/fuzz_common.h"
#include "tests/formats/image_builder.h"

static std::vector<std::vector<uint8_t>> seeds()
{
    zk::test::ImageBuilder b;
    b.u8(4).u16(0).u16(0).u16(0).text("FUZZ SEED", 18).u16(0);
    for (int k = 0; k < 16; ++k) {
        b.u8(static_cast<uint8_t>(k));
        for (int t = 0; t < 32; ++t)
            b.u8(static_cast<uint8_t>(15 - t / 2)).u8(t & 1 ? 0x25 : 0xA0).u8(static_cast<uint8_t>(t));
        b.u8(static_cast<uint8_t>(k)).u8(static_cast<uint8_t>(k * 2));
    }
    b.patch16(1, static_cast<uint16_t>(b.size()));
    b.bytes({ 2, 0, 0, 1, 12, 0, 5 });
    b.patch16(3, static_cast<uint16_t>(b.size()));
    for (int k = 0; k < 16; ++k) {
        b.u8(static_cast<uint8_t>(k));
        for (int i = 0; i < 32; ++i)
            b.u8(static_cast<uint8_t>(i % 4 == 0 ? 0 : 7));
    }
    b.patch16(5, static_cast<uint16_t>(b.size()));
    size_t table = b.size();
    b.fill(14);
    const std::vector<std::vector<uint8_t>> streams = {
        { 0xA1, 0x60, 0x72, 0x30, 0x81, 0x8A, 0x10, 0x31, 0x80, 0xFF },
        { 0xA3, 0x61, 0x82, 0x24, 0x81 },
        { 0x62, 0x73, 0x40, 0x84, 0x20, 0x41, 0x81, 0x81 },
        { 0xA0, 0x5F, 0xFF },
        { 0x81 },
        { 0x63, 0x00 },
    };
    b.patch8(table, 0);
    b.patch8(table + 7, 1);
    for (size_t i = 0; i < streams.size(); ++i) {
        size_t rec = table + 7 * (i / 3) + 1 + 2 * (i % 3);
        b.patch16(rec, static_cast<uint16_t>(b.size()));
        for (uint8_t v : streams[i])
            b.u8(v);
    }
    b.patch16(25, static_cast<uint16_t>(b.size()));
    return { b.data() };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("stc", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.stc");
    return 0;
}
