// Fuzz target of the Sound Tracker importer through the loader.
#include "fuzz/fuzz_common.h"
#include "tests/formats/stc_layout.h"

// Describes a module field by field and has build() turn it into bytes as the only seed. The
// start-up hook hands that over, and the test function gives libFuzzer's inputs to the loader.
static std::vector<std::vector<uint8_t>> seeds()
{
    zk::test::StcFile f;
    f.speed = 4;
    f.title = "FUZZ SEED";
    f.positions = { { 0, 0 }, { 1, 12 }, { 0, 5 } };
    f.patterns[0] = { std::vector<uint8_t> { 0xA1, 0x60, 0x72, 0x30, 0x81, 0x8A, 0x10, 0x31, 0x80, 0xFF },
        std::vector<uint8_t> { 0xA3, 0x61, 0x82, 0x24, 0x81 },
        std::vector<uint8_t> { 0x62, 0x73, 0x40, 0x84, 0x20, 0x41, 0x81, 0x81 } };
    f.patterns[1] = { std::vector<uint8_t> { 0xA0, 0x5F, 0xFF }, std::vector<uint8_t> { 0x81 },
        std::vector<uint8_t> { 0x63, 0x00 } };
    // All 16 samples differ: k = 1 gives { 1, 1, 2, 15 } and k = 15 gives { 15, 15, 30, 8 }, as k
    // / 2 rounds down. The ornaments are all alike, repeating 0, 7, 7, 7.
    for (int k = 0; k < 16; ++k) {
        f.samples.push_back({ k, k, 2 * k, 15 - k / 2 });
        std::array<int8_t, 32> steps {};
        for (int i = 0; i < 32; ++i)
            steps[static_cast<size_t>(i)] = static_cast<int8_t>(i % 4 == 0 ? 0 : 7);
        f.ornaments[k] = steps;
    }
    std::vector<uint8_t> bytes;
    // Comes last because it needs the fields set above.
    f.build(&bytes);
    return { bytes };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("stc", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.stc");
    return 0;
}
