// Fuzz target of the Fast Tracker importer.
#include "fuzz/fuzz_common.h"
#include "tests/formats/image_builder.h"

using zk::test::ImageBuilder;

static std::vector<std::vector<uint8_t>> seeds()
{
    ImageBuilder b;
    b.at(8).text("FUZZ", 42).at(69).u8(5).u8(1).at(212).bytes({ 0, 0, 0, 12, 255, 0 });
    const size_t table = b.size();
    b.patch16(75, static_cast<uint16_t>(table));
    b.fill(6);
    const std::vector<std::vector<uint8_t>> streams = {
        { 0x01, 0x2C, 0xCE, 0xEF, 0x07, 0xEE, 0x05, 0x84, 0x45, 0xBA, 0x33, 0x34, 0x12, 0x30, 0xED, 0xFE,
            0xFF, 0x40, 0xFF },
        { 0xF3, 0x04, 0x3F, 0x70, 0x5F },
        { 0x20, 0x5F },
    };
    for (size_t i = 0; i < streams.size(); ++i) {
        b.patch16(table + 2 * i, static_cast<uint16_t>(b.size()));
        for (uint8_t v : streams[i])
            b.u8(v);
    }
    b.patch16(82 + 2, static_cast<uint16_t>(b.size()));
    b.bytes({ 0, 1, 1, 0x83, 0xFF, 0x8F, 0x6A, 0x00, 0x40, 0x05, 0x40, 0xF5, 0x04 });
    b.patch16(146 + 4, static_cast<uint16_t>(b.size()));
    b.bytes({ 0, 1, 2, 0x00, 12, 0x40, 0xFF, 0x00, 0 });
    return { b.data() };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("ftc", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.ftc");
    return 0;
}
