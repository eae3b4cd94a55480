// Fuzz target of the Pro Sound Maker importer.
#include "fuzz/fuzz_common.h"
#include "tests/formats/image_builder.h"

using zk::test::ImageBuilder;

static std::vector<std::vector<uint8_t>> seeds()
{
    ImageBuilder b;
    b.at(8).text("psm1").u8(0).text("FUZZ");
    b.patch16(0, static_cast<uint16_t>(b.size()));
    b.bytes({ 0, 0, 1, 3, 0, 0, 255, 1 });
    const size_t table = b.size();
    b.patch16(6, static_cast<uint16_t>(table));
    b.fill(14);
    b.patch8(table, 5);
    b.patch8(table + 7, 7);
    auto stream = [&](size_t entry, std::initializer_list<uint8_t> bytes) { b.pointed(entry, bytes); };
    stream(table + 1, { 0x62, 0x9A, 0xA1, 0x00, 0x9F, 0xFB, 0x00, 0xB3, 0xF5, 0x10, 0xA0, 0x05 });
    stream(table + 3, { 0x90, 0xB9, 0x71, 0x0C, 0x60 });
    stream(table + 5, { 0x61, 0x0C, 0x0C, 0xFF });
    stream(table + 8, { 0x71, 0x90, 0xF9, 0x00, 0x02, 0x00 });
    stream(table + 10, { 0x90 });
    stream(table + 12, { 0x60, 0xFF });
    const size_t samples = b.size();
    b.patch16(2, static_cast<uint16_t>(samples));
    b.fill(30);
    b.patch16(samples, static_cast<uint16_t>(b.size()));
    b.bytes({ 0x01, 0x00, 0x0C, 0x18, 0x05, 0x98, 0x07, 0xFF });
    b.patch16(samples + 2, static_cast<uint16_t>(b.size()));
    b.bytes({ 0x61, 0xE0, 0x02, 0x00, 0x00, 0x0F, 0x00, 0x00 });
    const size_t ornaments = b.size();
    b.patch16(4, static_cast<uint16_t>(ornaments));
    b.fill(64);
    b.patch16(ornaments + 2, static_cast<uint16_t>(b.size()));
    b.bytes({ 0x01, 0x81, 3, 5 });
    return { b.data() };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("psm", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.psm");
    return 0;
}
