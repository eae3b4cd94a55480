// Fuzz target of the Sound Tracker Pro importer.
#include "fuzz/fuzz_common.h"
#include "tests/formats/image_builder.h"

using zk::test::ImageBuilder;

static std::vector<std::vector<uint8_t>> seeds()
{
    ImageBuilder b;
    b.u8(6).at(10).text("KSA SOFTWARE COMPILATION OF ", 28).text("FUZZ", 25);
    b.patch16(1, static_cast<uint16_t>(b.size()));
    b.bytes({ 3, 1, 0, 0, 0, 12, 6, 0 });
    size_t table = b.size();
    b.patch16(3, static_cast<uint16_t>(table));
    b.fill(12);
    size_t ornaments = b.size();
    b.patch16(5, static_cast<uint16_t>(ornaments));
    b.fill(32);
    size_t samples = b.size();
    b.patch16(7, static_cast<uint16_t>(samples));
    b.fill(30);
    const std::vector<std::vector<uint8_t>> streams = {
        { 0x61, 0x72, 0xF3, 0x81, 0x25, 0xF0, 0x05, 0x26, 0x27, 0xF0, 0xFB, 0x28, 0xC0, 0xE0, 0x29, 0xD0,
            0x00 },
        { 0xCF, 0x10, 0xD5, 0xFF, 0xE0, 0xBF, 0xE0 },
        { 0xBF, 0xC3, 0x20, 0x01 },
        { 0x62, 0x01, 0x00 },
        { 0xE0 },
        { 0xE0 },
    };
    for (size_t i = 0; i < streams.size(); ++i) {
        b.patch16(table + 2 * i, static_cast<uint16_t>(b.size()));
        for (uint8_t v : streams[i])
            b.u8(v);
    }
    b.patch16(samples, static_cast<uint16_t>(b.size()));
    b.bytes({ 0xFF, 2, 0x0C, 0x3F, 0x23, 0x01, 0x95, 0x0A, 0xFE, 0xFF });
    b.patch16(samples + 2, static_cast<uint16_t>(b.size()));
    b.bytes({ 0, 1, 0x0F, 0x00, 0x10, 0x00 });
    b.patch16(ornaments + 4, static_cast<uint16_t>(b.size()));
    b.bytes({ 1, 3, 0, 12, 0xF4 });
    return { b.data() };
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
