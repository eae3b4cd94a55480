// The Z80 players on libz80ex against the tracker's engine: the same module,
// frame for frame, over generated modules that reach every command, each
// features level and note table, a Turbo Sound pair, three load addresses,
// play-once and mute.
#include <gtest/gtest.h>

#include "core/song_time.h"
#include "tests/zx/zx_modules.h"
#include "tests/zx_rig/z80_rig.h"

namespace zk::test {
namespace {

// The outcome is returned instead of judged in the helper, so that each test can put its seed,
// level or command into the failure message.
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
    // The 150 extra frames carry both sides through the jump back to the loop position, where
    // leftover channel state would show.
    p.frames = SongLength(m) + 150;
    Z80Rig rig(BuiltinZxPlayer(false), address, image);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_GE(rig.init(), 0);
    const auto z80 = PlayerFrames(rig, 1, p.frames);
    const auto engine = EngineFrames(m, nullptr, p.frames);
    p.differences = CountFrameDifferences(z80, engine, 1, &p.first);
    // Read after the last frame, so that it covers init and each play call.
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

TEST(ZxPlayer, EveryFeaturesLevelAndNoteTable)
{
    for (int level = 0; level <= 2; ++level)
        for (int table = 0; table <= 4; ++table) {
            ZxModuleRecipe recipe;
            // Gives each pair its own seed, 100 to 114: level 2 with table 4 is 100 + 10 + 4.
            recipe.seed = static_cast<uint32_t>(100 + level * 5 + table);
            recipe.featuresLevel = level;
            recipe.noteTable = table;
            auto m = MakeZxTestModule(recipe);
            const Played p = compareOneChip(*m);
            EXPECT_EQ(p.differences, 0) << "level " << level << " table " << table << ": " << p.first;
        }
}

// Each command alone, dense, so that its rules (and their interplay with
// notes and releases on the same line) are reached many times.
TEST(ZxPlayer, EachCommandOnItsOwn)
{
    // 7 and 8 are left out because the generator rejects them; a mask with only one of them would
    // keep it drawing forever.
    for (int command : { 1, 2, 3, 4, 5, 6, 9, 10, 11 })
        for (int level = 0; level <= 2; ++level) {
            ZxModuleRecipe recipe;
            // A step of three per command leaves room for the three levels, so no two cases share
            // a seed: command 1 uses 203 to 205, command 2 uses 206 to 208.
            recipe.seed = static_cast<uint32_t>(200 + command * 3 + level);
            recipe.featuresLevel = level;
            recipe.commands = 1u << command;
            recipe.density = 70;
            auto m = MakeZxTestModule(recipe);
            const Played p = compareOneChip(*m);
            EXPECT_EQ(p.differences, 0) << "command " << command << " level " << level << ": " << p.first;
        }
}

TEST(ZxPlayer, LongPatternsAndSlowSpeedUseLongSkips)
{
    ZxModuleRecipe recipe;
    recipe.seed = 300;
    recipe.lines = 256;
    // About four cells in a hundred carry anything, which leaves long runs of empty lines in
    // patterns of 171 to 256 lines.
    recipe.density = 4;
    recipe.speed = 1;
    recipe.patterns = 2;
    auto m = MakeZxTestModule(recipe);
    const Played p = compareOneChip(*m);
    EXPECT_EQ(p.differences, 0) << p.first;
}

TEST(ZxPlayer, RelocatedToThreeAddressesPlaysTheSameFrames)
{
    ZxModuleRecipe recipe;
    recipe.seed = 400;
    auto m = MakeZxTestModule(recipe);
    const std::vector<uint8_t> image = CompileForZx(*m);
    const int frames = SongLength(*m) + 50;
    std::vector<ZxFrame> first;
    // Address 0 also takes the rig's other layout, with the stack above the modules. 0x8123 is not
    // on a page boundary, so an address whose low byte was not relocated would show.
    for (uint16_t address : { 0x0000, 0x8123, 0xC000 }) {
        Z80Rig rig(BuiltinZxPlayer(false), address, image);
        ASSERT_GE(rig.init(), 0) << address;
        const auto frames1 = PlayerFrames(rig, 1, frames);
        EXPECT_EQ(rig.strayWrites(), 0) << address;
        // The first address supplies the reference for the other two.
        if (first.empty())
            first = frames1;
        else
            EXPECT_EQ(CountFrameDifferences(first, frames1, 1), 0) << address;
    }
    // Agreement among the addresses alone would not reveal an error common to all three, so the
    // reference is itself held against the engine.
    EXPECT_EQ(CountFrameDifferences(first, EngineFrames(*m, nullptr, frames), 1), 0);
}

TEST(ZxPlayer, PlayOnceStopsSilentAndFlagsTheLoop)
{
    ZxModuleRecipe recipe;
    recipe.seed = 500;
    auto m = MakeZxTestModule(recipe);
    const std::vector<uint8_t> image = CompileForZx(*m);
    const int length = SongLength(*m);
    for (bool noLoop : { false, true }) {
        Z80Rig rig(BuiltinZxPlayer(false), 0x7000, image, {}, noLoop);
        ASSERT_GE(rig.init(), 0);
        const uint16_t setup = rig.address() + ZxSetupOffset;
        // The whole byte is compared: bit 0 carries the play-once choice and bit 7, the loop flag,
        // must be clear after init.
        EXPECT_EQ(rig.peek(setup), noLoop ? 1 : 0);
        // Stops exactly at the last frame of the song, so the flag can be checked just before the
        // end and again after crossing it.
        const auto before = PlayerFrames(rig, 1, length);
        EXPECT_EQ(CountFrameDifferences(before, EngineFrames(*m, nullptr, length), 1), 0);
        EXPECT_EQ(rig.peek(setup) & 0x80, 0) << "no loop yet";
        const auto after = PlayerFrames(rig, 1, 30);
        EXPECT_EQ(rig.peek(setup) & 0x80, 0x80) << "looped";
        // R8 to R10 are the channel amplitudes. Zero also means the envelope bit is clear, so the
        // envelope cannot sound either.
        const bool silent = after.back().chips[0].regs[8] == 0 && after.back().chips[0].regs[9] == 0
            && after.back().chips[0].regs[10] == 0;
        if (noLoop) {
            EXPECT_TRUE(silent);
            // Silence must begin with the first frame after the end, not merely be reached by the
            // thirtieth.
            for (const ZxFrame& f : after)
                for (int r = 8; r <= 10; ++r)
                    EXPECT_EQ(f.chips[0].regs[static_cast<size_t>(r)], 0);
        } else {
            // The engine's frames start at the beginning of the song, so its first `length` frames
            // are cut off to line frame 0 of `after` up with the first looped frame.
            const auto engine = EngineFrames(*m, nullptr, length + 30);
            EXPECT_EQ(
                CountFrameDifferences(after, std::vector<ZxFrame>(engine.begin() + length, engine.end()), 1),
                0);
        }
    }
}

TEST(ZxPlayer, MuteSilencesAndInitStartsAgain)
{
    ZxModuleRecipe recipe;
    recipe.seed = 600;
    auto m = MakeZxTestModule(recipe);
    const std::vector<uint8_t> image = CompileForZx(*m);
    Z80Rig rig(BuiltinZxPlayer(false), 0x9000, image);
    ASSERT_GE(rig.init(), 0);
    // Playing 40 frames first gives the restart below some used state to clear.
    PlayerFrames(rig, 1, 40);
    ASSERT_GE(rig.mute(), 0);
    for (int r = 8; r <= 10; ++r)
        EXPECT_EQ(rig.chip(0).regs[static_cast<size_t>(r)], 0);
    // The mixer bits are active low: six ones switch off tone and noise on all three channels.
    EXPECT_EQ(rig.chip(0).regs[7] & 0x3F, 0x3F);
    // START again (the module address from the player's own layout) and
    // START+3 with HL both restart the song.
    ASSERT_GE(rig.call(rig.address()), 0);
    // HL was 0 in that call, so the player had to find the module without it. The rig keeps the
    // chip registers across calls, so a value left from before the restart would count as a
    // difference.
    EXPECT_EQ(CountFrameDifferences(PlayerFrames(rig, 1, 60), EngineFrames(*m, nullptr, 60), 1), 0);
    ASSERT_GE(rig.call(rig.address() + ZxInitHLOffset, rig.module1Address()), 0);
    EXPECT_EQ(CountFrameDifferences(PlayerFrames(rig, 1, 60), EngineFrames(*m, nullptr, 60), 1), 0);
}

TEST(ZxPlayer, CurrentPositionPointerFollowsThePositionList)
{
    ZxModuleRecipe recipe;
    recipe.seed = 700;
    auto m = MakeZxTestModule(recipe);
    const std::vector<uint8_t> image = CompileForZx(*m);
    Z80Rig rig(BuiltinZxPlayer(false), 0x9000, image);
    ASSERT_GE(rig.init(), 0);
    // Reads the player's position word, low byte first.
    auto pointer = [&] {
        const uint16_t at = rig.address() + ZxPositionOffset;
        return static_cast<uint16_t>(rig.peek(at) | rig.peek(static_cast<uint16_t>(at + 1)) << 8);
    };
    // The position list begins 201 bytes into the PT3 image, one byte per position, so the next
    // position is at 202.
    EXPECT_EQ(pointer(), rig.module1Address() + 201);
    const int firstPattern = m->pattern(m->Positions.Pattern[0])->Length * m->Speed;
    // The extra frame is the first of the second position, by which the pointer must have moved:
    // 20 lines at speed 3 take 60 frames, so 61 are played.
    PlayerFrames(rig, 1, firstPattern + 1);
    EXPECT_EQ(pointer(), rig.module1Address() + 202);
}

TEST(ZxPlayer, TurboSoundPairPlaysBothChips)
{
    for (uint32_t seed : { 800u, 801u, 802u }) {
        ZxModuleRecipe a, b;
        a.seed = seed;
        b.seed = seed + 50;
        // The second module differs from the first in features level, note table and pattern
        // count, so a setting shared between the chips by mistake would show.
        b.featuresLevel = 2;
        b.noteTable = 0;
        b.patterns = 2;
        auto m1 = MakeZxTestModule(a);
        auto m2 = MakeZxTestModule(b);
        const auto i1 = CompileForZx(*m1), i2 = CompileForZx(*m2);
        // Runs past the end of the longer song, so both chips loop, in general at different times.
        const int frames = std::max(SongLength(*m1), SongLength(*m2)) + 100;
        Z80Rig rig(BuiltinZxPlayer(true), 0x6000, i1, i2);
        ASSERT_GE(rig.init(), 0);
        std::string first;
        EXPECT_EQ(CountFrameDifferences(
                      PlayerFrames(rig, 2, frames), EngineFrames(*m1, m2.get(), frames), 2, &first),
            0)
            << seed << first;
        EXPECT_EQ(rig.strayWrites(), 0);
        ASSERT_GE(rig.mute(), 0);
        for (int chip = 0; chip < 2; ++chip)
            for (int r = 8; r <= 10; ++r)
                EXPECT_EQ(rig.chip(chip).regs[static_cast<size_t>(r)], 0);
    }
}

TEST(ZxPlayer, TurboSoundPairPlayedOnceFallsSilentChipByChip)
{
    ZxModuleRecipe a, b;
    a.seed = 850;
    b.seed = 851;
    // One pattern of 8 to 12 lines over three positions, at most 36 lines, against at least 80 for
    // the first module. The rest of the test needs the second song to end first.
    b.patterns = 1;
    b.lines = 12;
    auto m1 = MakeZxTestModule(a);
    auto m2 = MakeZxTestModule(b);
    const int l1 = SongLength(*m1), l2 = SongLength(*m2);
    ASSERT_LT(l2, l1);
    Z80Rig rig(BuiltinZxPlayer(true), 0x6000, CompileForZx(*m1), CompileForZx(*m2), true);
    // START+3: both module addresses given.
    ASSERT_GE(rig.call(rig.address() + ZxInitHLOffset, rig.module1Address(), rig.module2Address()), 0);
    const auto z80 = PlayerFrames(rig, 2, l1 + 20);
    // The engine loops and has no play-once mode, so its second chip plays on after l2 and is no
    // reference from there.
    const auto engine = EngineFrames(*m1, m2.get(), l1);
    std::vector<ZxFrame> first(z80.begin(), z80.begin() + l1);
    // Chip 1 plays on while chip 2, at its end, is silent.
    for (int i = 0; i < l1; ++i) {
        // Chip 2 is overwritten with the engine's own values, so the comparison after the loop
        // judges chip 1 alone.
        first[static_cast<size_t>(i)].chips[1] = engine[static_cast<size_t>(i)].chips[1];
        if (i >= l2) {
            for (int r = 8; r <= 10; ++r)
                EXPECT_EQ(z80[static_cast<size_t>(i)].chips[1].regs[static_cast<size_t>(r)], 0) << i;
        }
    }
    EXPECT_EQ(CountFrameDifferences(first, engine, 2), 0);
    // Up to l2 neither song has ended, so here both chips are compared as they were really played.
    EXPECT_EQ(CountFrameDifferences(std::vector<ZxFrame>(z80.begin(), z80.begin() + l2),
                  std::vector<ZxFrame>(engine.begin(), engine.begin() + l2), 2),
        0);
    for (int chip = 0; chip < 2; ++chip)
        for (int r = 8; r <= 10; ++r)
            EXPECT_EQ(z80.back().chips[static_cast<size_t>(chip)].regs[static_cast<size_t>(r)], 0);
    EXPECT_EQ(rig.peek(rig.address() + ZxSetupOffset) & 0x80, 0x80);
}

} // namespace
} // namespace zk::test
