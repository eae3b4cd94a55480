// Fuzz target of the Pro Tracker 2 importer.
#include "fuzz/fuzz_common.h"
#include "tests/formats/image_builder.h"

using zk::test::ImageBuilder;

static std::vector<std::vector<uint8_t>> seeds()
{
    ImageBuilder b;
    b.u8(3).u8(2).u8(0).at(101).text("FUZZ", 30).at(131).bytes({ 0, 1, 0xFF });
    b.patch16(3 + 2, static_cast<uint16_t>(b.size()));
    b.bytes({ 2, 1, 0xFC, 0xC1, 0x23, 0x03, 0x52, 0x10 });
    b.patch16(67 + 2, static_cast<uint16_t>(b.size()));
    b.bytes({ 3, 1, 0, 12, 0xF4 });
    size_t table = b.size();
    b.patch16(99, static_cast<uint16_t>(table));
    b.fill(12);
    const std::vector<std::vector<uint8_t>> streams = {
        { 0xE1, 0x61, 0x1F, 0x0E, 0xFB, 0x01, 0x05, 0x21, 0xA4, 0x73, 0x34, 0x12, 0x0D, 0x03, 0, 0, 0xE0,
            0x70, 0x00 },
        { 0x0C, 0x7F, 0xE1, 0x81, 0x0F, 0x06, 0x70, 0x70, 0x70 },
        { 0x5F, 0xDF },
        { 0x80, 0x00 },
        { 0x70 },
        { 0x70 },
    };
    for (size_t i = 0; i < streams.size(); ++i) {
        b.patch16(table + 2 * i, static_cast<uint16_t>(b.size()));
        for (uint8_t v : streams[i])
            b.u8(v);
    }
    return { b.data() };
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
