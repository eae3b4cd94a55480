// Fuzz target of the ASC Sound Master importer.
#include "fuzz/fuzz_common.h"
#include "tests/formats/asc_layout.h"

// One module with six short streams, a sample and an ornament, giving the fuzzer a structured
// start for its mutations.
static std::vector<std::vector<uint8_t>> seeds()
{
    zk::test::Asc f(6, 0, { 0, 1 }, 2);
    f.stream(0, 0,
        { 0xA1, 0xC2, 0xEC, 0xF0, 0x05, 0x61, 0x24, 0xE0, 0xFA, 0x30, 0x20, 0xFB, 0x3E, 0xF9, 0x04, 0x28,
            0x5E, 0xFF });
    f.stream(0, 1, { 0xF4, 0x07, 0xF5, 0x02, 0x9F, 0x56 });
    f.stream(0, 2, { 0x9F, 0x5E });
    f.stream(1, 0, { 0x00, 0xF7, 0x02, 0x10, 0xFF });
    f.stream(1, 1, { 0xE5, 0x56 });
    f.stream(1, 2, { 0xF6, 0x01, 0x56 });
    f.sample(1, { 0x83, 0xFE, 0xF2, 0x20, 0x01, 0x89 });
    f.ornament(2, { 0x00, 1, 0xC0, 1 });
    return { f.b.data() };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("asc", seeds());
    return 0;
}

// The file name selects the format for the load dispatch. A broken check aborts inside runLoader,
// so the return value is 0 even for input that does not load.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.asc");
    return 0;
}
