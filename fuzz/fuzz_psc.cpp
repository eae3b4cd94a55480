// Fuzz target of the Pro Sound Creator importer.
#include "fuzz/fuzz_common.h"
#include "tests/formats/psc_layout.h"

// Assembles one seed from three streams, two samples, an ornament and a position list, offers it
// at start-up, and afterwards sends the bytes libFuzzer produces to the loader.
static std::vector<std::vector<uint8_t>> seeds()
{
    zk::test::Psc f(5, "FUZZ", "FUZZ");
    const uint16_t a = f.stream(
        { 0x81, 0xA2, 0x60, 0x24, 0xC0, 0x6E, 0x05, 0x70, 0x7F, 0x6B, 0x02, 0xC0, 0x6F, 0x00, 0x7C, 0xC1 });
    const uint16_t b = f.stream({ 0x82, 0x7A, 0x0E, 0x34, 0x12, 0x7B, 0x01, 0x57, 0x30, 0xC0, 0x5A, 0xC3 });
    const uint16_t c = f.stream({ 0xA1, 0x10, 0xC3 });
    f.sample(1, { 0x10, 0x00, 0x02, 0x0C, 0x72, 0, 0xFF, 0xFF, 0x00, 0x08, 0xC9, 0 });
    f.sample(2, { 0, 0, 0, 0x0F, 0x18, 0 });
    f.ornament(2, { 0x60, 3, 0x20, 4 });
    // The rows need the values that stream() returned, so the streams must be laid first. The last
    // row names c twice, which makes one stream serve two places.
    f.positions({ { 4, a, b, c }, { 4, a, b, c }, { 4, c, b, c } }, 1);
    return { f.b.data() };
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
