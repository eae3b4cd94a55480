// Fuzz target of the ASC Sound Master importer.
#include "fuzz/fuzz_common.h"
#include "tests/formats/image_builder.h"

using zk::test::ImageBuilder;

static std::vector<std::vector<uint8_t>> seeds()
{
    ImageBuilder b;
    b.u8(6).u8(0).u16(0).u16(0).u16(0).u8(2).bytes({ 0, 1 });
    const size_t P = b.size(), S = P + 12, O = S + 64;
    b.patch16(2, static_cast<uint16_t>(P));
    b.patch16(4, static_cast<uint16_t>(S));
    b.patch16(6, static_cast<uint16_t>(O));
    b.at(O + 64);
    const std::vector<std::vector<uint8_t>> streams = {
        { 0xA1, 0xC2, 0xEC, 0xF0, 0x05, 0x61, 0x24, 0xE0, 0xFA, 0x30, 0x20, 0xFB, 0x3E, 0xF9, 0x04, 0x28,
            0x5E, 0xFF },
        { 0xF4, 0x07, 0xF5, 0x02, 0x9F, 0x56 },
        { 0x9F, 0x5E },
        { 0x00, 0xF7, 0x02, 0x10, 0xFF },
        { 0xE5, 0x56 },
        { 0xF6, 0x01, 0x56 },
    };
    for (size_t i = 0; i < streams.size(); ++i) {
        b.patch16(P + 2 * i, static_cast<uint16_t>(b.size() - P));
        for (uint8_t v : streams[i])
            b.u8(v);
    }
    b.patch16(S + 2, static_cast<uint16_t>(b.size() - S));
    b.bytes({ 0x83, 0xFE, 0xF2, 0x20, 0x01, 0x89 });
    b.patch16(O + 4, static_cast<uint16_t>(b.size() - O));
    b.bytes({ 0x00, 1, 0xC0, 1 });
    return { b.data() };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("asc", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.asc");
    return 0;
}
