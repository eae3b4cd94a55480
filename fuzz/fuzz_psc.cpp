// Fuzz target of the Pro Sound Creator importer.
#include "fuzz/fuzz_common.h"
#include "tests/formats/image_builder.h"

using zk::test::ImageBuilder;

static std::vector<std::vector<uint8_t>> seeds()
{
    ImageBuilder b;
    b.text("PSC V1.06 COMPILATION OF ").at(25).text("FUZZ", 20).text(" BY ").text("FUZZ", 20);
    b.at(73).u8(5).at(140);
    const size_t O = b.size();
    b.patch16(74, static_cast<uint16_t>(O));
    b.fill(64);
    auto here = [&] { return static_cast<uint16_t>(b.size()); };
    uint16_t a = here();
    b.bytes(
        { 0x81, 0xA2, 0x60, 0x24, 0xC0, 0x6E, 0x05, 0x70, 0x7F, 0x6B, 0x02, 0xC0, 0x6F, 0x00, 0x7C, 0xC1 });
    uint16_t bb = here();
    b.bytes({ 0x82, 0x7A, 0x0E, 0x34, 0x12, 0x7B, 0x01, 0x57, 0x30, 0xC0, 0x5A, 0xC3 });
    uint16_t c = here();
    b.bytes({ 0xA1, 0x10, 0xC3 });
    b.patch16(76 + 2, static_cast<uint16_t>(b.size() - 76));
    b.bytes({ 0x10, 0x00, 0x02, 0x0C, 0x72, 0, 0xFF, 0xFF, 0x00, 0x08, 0xC9, 0 });
    b.patch16(76 + 4, static_cast<uint16_t>(b.size() - 76));
    b.bytes({ 0, 0, 0, 0x0F, 0x18, 0 });
    b.patch16(O + 4, static_cast<uint16_t>(b.size() - O));
    b.bytes({ 0x60, 3, 0x20, 4 });
    const uint16_t L = here();
    b.patch16(71, L);
    b.u8(0);
    for (uint16_t x : { a, a, c })
        b.u8(4).u16(x).u16(bb).u16(c).u8(0);
    b.u8(255).u16(static_cast<uint16_t>(L + 9));
    return { b.data() };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("psc", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.psc");
    return 0;
}
