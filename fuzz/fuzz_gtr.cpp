// Fuzz target of the Global Tracker importer.
#include "fuzz/fuzz_common.h"
#include "tests/formats/image_builder.h"

using zk::test::ImageBuilder;

static std::vector<uint8_t> seed(uint8_t version)
{
    ImageBuilder b;
    b.u8(4).at(4).u8(version).at(7).text("FUZZ", 32).at(293).bytes({ 2, 1, 6, 0 });
    const std::vector<std::vector<uint8_t>> streams = {
        { 0x00, 0xFF },
        { 0xD0 },
        { 0xD0 },
        { 0x60, 0x72, 0xEC, 0x81, 0x24, 0xC3, 0x20, 0x73, 0x25, 0xE0, 0x26, 0xD0, 0xF5, 0xC0, 0x40, 0x27,
            0xFF },
        { 0xE1, 0x30, 0xD0, 0xBF, 0xD0 },
        { 0xBF, 0xCF, 0x10, 0x00 },
    };
    for (size_t i = 0; i < streams.size(); ++i) {
        b.patch16(101 + 2 * i, static_cast<uint16_t>(b.size()));
        for (uint8_t v : streams[i])
            b.u8(v);
    }
    b.patch16(37 + 2, static_cast<uint16_t>(b.size()));
    b.bytes({ 4, 8, 0x0C, 0x1F, 0x23, 0x01, 0x05, 0xE0, 0xFE, 0xFF });
    for (int n : { 2, 3 }) {
        b.patch16(69 + 2 * static_cast<size_t>(n), static_cast<uint16_t>(b.size()));
        b.bytes({ 1, 3, 0, 12, 0xF4 });
    }
    return b.data();
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("gtr", { seed(0), seed(16) });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.gtr");
    return 0;
}
