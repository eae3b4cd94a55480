// Fuzz target of the ".ay" container (ZXAY/AMAD): its pointers, strings and
// song fields lead the FXM importer to the music at the load address.
#include "fuzz/fuzz_common.h"
#include "fuzz/fxm_seed.h"

using zk::test::ImageBuilder;

// A container with title and author whose song entry points at `music`
// loaded at 0; `count` and `repeat` give the importer's default length.
static std::vector<uint8_t> container(const std::vector<uint8_t>& music, uint8_t repeat, uint16_t count)
{
    ImageBuilder ay;
    ay.text("ZXAY").text("AMAD").at(12).u16be(30 - 12).at(18).u16be(20 - 18);
    ay.u16be(24 - 20).u16be(37 - 22); // song 1: name at 24, data at 37
    ay.text("TITLE").u8(0).text("AUTHOR").u8(0);
    ay.u16be(0).u8(31).u8(repeat).u16be(count).at(37 + 14);
    for (uint8_t v : music)
        ay.u8(v);
    return ay.data();
}

static std::vector<std::vector<uint8_t>> seeds()
{
    const std::vector<uint8_t> music = zk::fuzz::fxmSeedMusic();
    return { container(music, 0, 0), container(music, 2, 300) };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zk::fuzz::writeSeedFiles("ay", seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zk::fuzz::runLoader(data, size, "fuzz.ay");
    return 0;
}
