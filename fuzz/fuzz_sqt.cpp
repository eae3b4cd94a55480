// Fuzz target of the SQ-Tracker address fix-up and importer.
#include "fuzz/fuzz_common.h"
#include "tests/formats/sqt_layout.h"

// A module as it stands in memory at 0x8000.
static std::vector<std::vector<uint8_t>> seeds()
{
    using zk::test::Sqt;
    Sqt f;
    f.point(8);
    // The size is taken before the next bytes are appended, so the word at offset 10 holds the
    // address where that list begins; appending first would make it point past the list.
    f.b.patch16(10, f.address(f.b.size()));
    f.b.bytes({ 0x81, 0x00, 0x02, 0x00, 0x82, 0x10, 5, 0x81, 0x03, 0x02, 0x00, 0x82, 0x90, 5, 0 });
    f.point(Sqt::patterns + 2);
    f.b.bytes({ 4, 0x0C, 0x82, 0xB2, 0x9C, 0xC1 });
    f.point(Sqt::patterns + 4);
    f.b.bytes({ 4, 0x18, 0xC1, 0x35, 0x06, 0x6F, 0x61, 0x03, 0x6A, 0x20, 0xA1, 0x78, 0x10 });
    f.point(Sqt::samples + 2);
    f.b.bytes({ 2, 3, 0x3F, 0xF1, 0x23 });
    f.b.fill(93);
    f.point(Sqt::ornaments + 6);
    f.b.bytes({ 40, 1, 0, 12, 7 });
    f.b.fill(29);
    return { f.b.data() };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("sqt", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The return value is 0 whatever the loader makes of the input, so libFuzzer may keep
    // malformed files in its corpus too.
    zk::fuzz::runLoader(data, size, "fuzz.sqt");
    return 0;
}
