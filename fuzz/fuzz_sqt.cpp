// Fuzz target of the SQ-Tracker address fix-up and importer.
#include "fuzz/fuzz_common.h"
#include "tests/formats/image_builder.h"

using zk::test::ImageBuilder;

// A module as it stands in memory at 0x8000: sample table at offset 10,
// ornament table at 74, channel-pattern table at 138.
static std::vector<std::vector<uint8_t>> seeds()
{
    ImageBuilder b;
    auto address = [](size_t offset) { return static_cast<uint16_t>(offset - 10 + 0x8000); };
    auto point = [&](size_t entry) { b.patch16(entry, address(b.size())); };
    b.at(144);
    b.patch16(2, address(10));
    b.patch16(4, address(74));
    b.patch16(6, address(138));
    point(8);
    b.patch16(10, address(b.size()));
    b.bytes({ 0x81, 0x00, 0x02, 0x00, 0x82, 0x10, 5, 0x81, 0x03, 0x02, 0x00, 0x82, 0x90, 5, 0 });
    point(140);
    b.bytes({ 4, 0x0C, 0x82, 0xB2, 0x9C, 0xC1 });
    point(142);
    b.bytes({ 4, 0x18, 0xC1, 0x35, 0x06, 0x6F, 0x61, 0x03, 0x6A, 0x20, 0xA1, 0x78, 0x10 });
    point(12);
    b.bytes({ 2, 3, 0x3F, 0xF1, 0x23 });
    b.fill(93);
    point(74 + 6);
    b.bytes({ 40, 1, 0, 12, 7 });
    b.fill(29);
    return { b.data() };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("sqt", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.sqt");
    return 0;
}
