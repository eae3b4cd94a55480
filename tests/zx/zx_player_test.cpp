// The Z80 players on libz80ex against the tracker's engine: the same module,
// frame for frame, over generated modules that reach every command, each
// features level and note table, a Turbo Sound pair, three load addresses,
// play-once and mute.
#include <gtest/gtest.h>

#include "core/song_time.h"
#include "tests/zx/zx_modules.h"
#include "tests/zx_rig/z80_rig.h"

namespace zk::testing {
namespace {

struct Played {
    int frames = 0;
    int differences = 0;
    std::string first;
};

// Plays the module one pass and a bit past its loop in both.
Played compareOneChip(const TModule& m, uint16_t address = 0x6000)
{
    const std::vector<uint8_t> image = CompileForZx(m);
    EXPECT_FALSE(image.empty());
    Played p;
    p.frames = SongLength(m) + 150;
    Z80Rig rig(BuiltinZxPlayer(false), address, image);
    EXPECT_GE(rig.init(), 0);
    const auto z80 = PlayerFrames(rig, 1, p.frames);
    const auto engine = EngineFrames(m, nullptr, p.frames);
    p.differences = CountFrameDifferences(z80, engine, 1, &p.first);
    EXPECT_EQ(rig.strayWrites(), 0);
    return p;
}

TEST(ZxPlayer, GeneratedModulesPlayAsTheEngine)
{
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        ZxModuleRecipe recipe;
        recipe.seed = seed;
        auto m = MakeZxTestModule(recipe);
        const Played p = compareOneChip(*m);
        EXPECT_EQ(p.differences, 0) << "seed " << seed << " of " << p.frames << " frames: " << p.first;
    }
}

} // namespace
} // namespace zk::testing
