// Fuzz target of the Pro Tracker 1 importer.
#include "fuzz/fuzz_common.h"
#include "tests/formats/image_builder.h"

using zk::test::ImageBuilder;

static std::vector<std::vector<uint8_t>> seeds()
{
    ImageBuilder b;
    b.u8(5).u8(2).u8(1).at(69).text("FUZZ", 30).at(99).bytes({ 0, 1 });
    size_t table = b.size();
    b.patch16(67, static_cast<uint16_t>(table));
    b.fill(12);
    const std::vector<std::vector<uint8_t>> streams = {
        { 0x60, 0x72, 0xA6, 0x97, 0xB2, 0x24, 0x83, 0x34, 0x12, 0x80, 0x81, 0x90, 0xFF },
        { 0x62, 0x73, 0x5F, 0xA1, 0x90, 0xA2, 0x00, 0x90, 0x90, 0x90 },
        { 0xFF, 0x90 },
        { 0xB2, 0x90, 0xFF },
        { 0xB2, 0x90 },
        { 0xB2, 0x74, 0x30 },
    };
    for (size_t i = 0; i < streams.size(); ++i) {
        b.patch16(table + 2 * i, static_cast<uint16_t>(b.size()));
        for (uint8_t v : streams[i])
            b.u8(v);
    }
    b.patch16(3, static_cast<uint16_t>(b.size()));
    b.bytes({ 3, 1, 0x1C, 0x3F, 0x23, 0x05, 0xC0, 0x10, 0x00, 0x00, 0x00 });
    b.patch16(7, static_cast<uint16_t>(b.size()));
    b.u8(5).u8(2).fill(15, 0x2F);
    for (int n : { 2, 3, 4 }) {
        b.patch16(35 + 2 * static_cast<size_t>(n), static_cast<uint16_t>(b.size()));
        b.bytes({ 0, 5, 0xFB, 12, 7 });
    }
    return { b.data() };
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
