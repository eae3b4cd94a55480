// The Z80 players on libz80ex against the tracker's engine: the same module,
// frame for frame, over generated modules that reach every command, each
// features level and note table, a Turbo Sound pair, three load addresses,
// play-once and mute; each time with the general player and the player
// built for the song, which is chosen by the features the song uses.
#include <gtest/gtest.h>

#include "core/song_time.h"
#include "players/zx/zx_players.h"
#include "tests/zx/zx_modules.h"
#include "tests/zx_rig/z80_rig.h"

namespace zk::test {
namespace {

// differences adds up both players' counts, while first describes the earliest difference of the
// first player that had one.
struct Played {
    int frames = 0;
    int differences = 0;
    std::string first;
};

// The general player and the one built for the song.
std::vector<ZxPlayer> playersFor(
    const std::vector<uint8_t>& module1, const std::vector<uint8_t>& module2 = {})
{
    // The order matters: compareOneChip names index 0 "general" and index 1 "song's" in its
    // message.
    return { BuiltinZxPlayer(!module2.empty()), ZxPlayerForSong(module1, module2) };
}

// Plays the module one pass and a bit past its loop in both, with each
// player; the differences of both added up.
Played compareOneChip(const TModule& m, uint16_t address = 0x6000)
{
    const std::vector<uint8_t> image = CompileForZx(m);
    EXPECT_FALSE(image.empty());
    Played p;
    p.frames = SongLength(m) + 150;
    // The engine's frames do not depend on the player or its address, so one run serves as the
    // reference for both players.
    const auto engine = EngineFrames(m, nullptr, p.frames);
    const std::vector<ZxPlayer> players = playersFor(image);
    for (size_t i = 0; i < players.size(); ++i) {
        // A fresh rig for each player keeps memory and chip registers left by the first from
        // hiding a fault in the second.
        Z80Rig rig(players[i], address, image);
        EXPECT_GE(rig.init(), 0);
        const auto z80 = PlayerFrames(rig, 1, p.frames);
        std::string first;
        p.differences += CountFrameDifferences(z80, engine, 1, &first);
        if (p.first.empty() && !first.empty())
            p.first = (i == 0 ? "general: " : "song's: ") + first;
        EXPECT_EQ(rig.strayWrites(), 0);
    }
    return p;
}

// Commands of the module by the features of the player they need.
constexpr uint32_t bit(int n)
{
    return 1u << n;
}
// Commands 7 and 8 are in no group, in line with the generator, which never draws them.
constexpr uint32_t kSlideCommands = bit(1) | bit(2) | bit(3), kOnOffCommands = bit(6),
                   kEnvelopeSlideCommands = bit(9) | bit(10), kPlainCommands = bit(4) | bit(5) | bit(11);

uint32_t commandsFor(unsigned features)
{
    // The plain commands are always in the mask, so even features 0 gives bits 4, 5 and 11 (0x830)
    // and the generator's redraw loop can end.
    return kPlainCommands | (features & ZxToneSlides ? kSlideCommands : 0)
        | (features & ZxOnOff ? kOnOffCommands : 0)
        | (features & ZxEnvelopeSlides ? kEnvelopeSlideCommands : 0);
}

// Every set of features a song's player can be built with, each from a
// module that needs exactly those: chosen so, and playing every frame as
// the engine, alone and as either chip of a pair.
TEST(ZxPlayer, EverySongBuiltPlayerPlaysItsSong)
{
    // Each number is read as a set of feature bits, from none to all of them, and also picks the
    // seeds, so a failing set can be played again by itself.
    for (unsigned features = 0; features <= ZxAllFeatures; ++features) {
        ZxModuleRecipe recipe;
        recipe.seed = 900 + features;
        recipe.commands = commandsFor(features);
        recipe.toneSums = features & ZxToneSums;
        recipe.amplitudeSlides = features & ZxAmplitudeSlides;
        recipe.density = 60;
        // The remainders walk through features levels 0 to 2 and note tables 0 to 4 as the sets go
        // by, without a loop for each.
        recipe.featuresLevel = static_cast<int>(features % 3);
        recipe.noteTable = static_cast<int>(features % 5);
        auto m = MakeZxTestModule(recipe);
        const std::vector<uint8_t> image = CompileForZx(*m);
        // The recipe only permits features; this checks that the drawn module really uses each
        // permitted one. A change to the generator's draws can therefore fail here with the
        // players unchanged.
        EXPECT_EQ(ZxSongFeatures(image), features);
        const ZxPlayer player = ZxPlayerForSong(image);
        // Strictly less even in the last round: with all features in use, the player built for the
        // song is still shorter than the general one.
        EXPECT_LT(player.codeLength, BuiltinZxPlayer(false).codeLength) << features;
        const Played p = compareOneChip(*m);
        EXPECT_EQ(p.differences, 0) << "features " << features << ": " << p.first;

        ZxModuleRecipe other;
        other.seed = 950 + features;
        // The partner may use just what the first module may not, so together they need
        // everything. With features 0, for instance, the partner carries all of them and the first
        // module none.
        other.commands = commandsFor(ZxAllFeatures & ~features);
        other.toneSums = !(features & ZxToneSums);
        other.amplitudeSlides = !(features & ZxAmplitudeSlides);
        other.noteTable = static_cast<int>((features + 2) % 5);
        auto m2 = MakeZxTestModule(other);
        const std::vector<uint8_t> image2 = CompileForZx(*m2);
        // The features of a pair are the union of both modules, whichever comes first.
        EXPECT_EQ(ZxSongFeatures(image, image2), ZxAllFeatures);
        EXPECT_EQ(ZxSongFeatures(image2, image), ZxAllFeatures);
        const int frames = std::max(SongLength(*m), SongLength(*m2)) + 50;
        // The partner goes first here, which puts the module under test on the second chip.
        // EngineFrames below takes the modules in the same order, or the chips would be compared
        // crosswise.
        Z80Rig rig(ZxPlayerForSong(image2, image), 0x6000, image2, image);
        ASSERT_GE(rig.init(), 0);
        std::string first;
        EXPECT_EQ(CountFrameDifferences(
                      PlayerFrames(rig, 2, frames), EngineFrames(*m2, m.get(), frames), 2, &first),
            0)
            << "pair, features " << features << first;
        EXPECT_EQ(rig.strayWrites(), 0);
    }
}

// A module the song's player cannot read gets the general player.
TEST(ZxPlayer, UnreadableModuleGetsTheGeneralPlayer)
{
    ZxModuleRecipe recipe;
    auto m = MakeZxTestModule(recipe);
    std::vector<uint8_t> image = CompileForZx(*m);
    // Bytes 103 and 104 of a PT3 module hold the offset of its pattern table, low byte first; the
    // table's first word is the offset of channel A in pattern 0. Bytes 0x34, 0x12 read as 0x1234.
    const uint16_t patterns = static_cast<uint16_t>(image[103] | image[104] << 8);
    const uint16_t first = static_cast<uint16_t>(image[patterns] | image[patterns + 1] << 8);
    std::fill(
        image.begin() + first, image.end(), uint8_t { 0x20 }); // a line of noise commands that never ends
    // A module that cannot be read through reports all features, so nothing it might need is left
    // out of the player.
    EXPECT_EQ(ZxSongFeatures(image), ZxAllFeatures);
    EXPECT_EQ(ZxPlayerForSong(image).code, BuiltinZxPlayer(false).code);
    // An empty image takes the same way out as an unreadable one.
    EXPECT_EQ(ZxPlayerForSong({}).code, BuiltinZxPlayer(false).code);
}

TEST(ZxPlayer, GeneratedModulesPlayAsTheEngine)
{
    // The seed fixes the whole module, so the number in a failure message is enough to build the
    // same song again.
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
            // Five tables to a level give each pair its own seed, 100 for level 0 table 0 up to
            // 114 for level 2 table 4.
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
    // 7 and 8 must stay out of this list: with a mask of just one of them the generator would
    // redraw forever.
    for (int command : { 1, 2, 3, 4, 5, 6, 9, 10, 11 })
        for (int level = 0; level <= 2; ++level) {
            ZxModuleRecipe recipe;
            // Three levels to a command keep the seeds apart: command 1 takes 203 to 205, command
            // 2 takes 206 to 208.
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
    // After the generator's shortening the patterns have 171 to 256 lines. With only 4 cells in
    // 100 carrying something, a channel often goes many lines without a change.
    recipe.lines = 256;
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
    const auto engine = EngineFrames(*m, nullptr, frames);
    for (const ZxPlayer& player : playersFor(image))
        for (uint16_t address : { 0x0000, 0x8123, 0xC000 }) {
            Z80Rig rig(player, address, image);
            ASSERT_GE(rig.init(), 0) << address;
            EXPECT_EQ(CountFrameDifferences(PlayerFrames(rig, 1, frames), engine, 1), 0)
                << address << " code " << player.codeLength;
            EXPECT_EQ(rig.strayWrites(), 0) << address;
        }
}

TEST(ZxPlayer, PlayOnceStopsSilentAndFlagsTheLoop)
{
    ZxModuleRecipe recipe;
    recipe.seed = 500;
    auto m = MakeZxTestModule(recipe);
    const std::vector<uint8_t> image = CompileForZx(*m);
    const int length = SongLength(*m);
    for (const ZxPlayer& player : playersFor(image))
        for (bool noLoop : { false, true }) {
            Z80Rig rig(player, 0x7000, image, {}, noLoop);
            ASSERT_GE(rig.init(), 0);
            // This one byte works both ways: bit 0 asks for a single pass and is set before play,
            // and bit 7 is raised by the player when the song reaches its end.
            const uint16_t setup = rig.address() + ZxSetupOffset;
            EXPECT_EQ(rig.peek(setup), noLoop ? 1 : 0);
            // Exactly one pass is played, so the flag can be checked on the last frame before the
            // loop; the next play call is the one that raises it.
            const auto before = PlayerFrames(rig, 1, length);
            EXPECT_EQ(CountFrameDifferences(before, EngineFrames(*m, nullptr, length), 1), 0);
            EXPECT_EQ(rig.peek(setup) & 0x80, 0) << "no loop yet";
            const auto after = PlayerFrames(rig, 1, 30);
            EXPECT_EQ(rig.peek(setup) & 0x80, 0x80) << "looped";
            // Registers 8 to 10 are the volumes of the three channels, so zero in each means
            // silence whatever the tone registers hold.
            const bool silent = after.back().chips[0].regs[8] == 0 && after.back().chips[0].regs[9] == 0
                && after.back().chips[0].regs[10] == 0;
            if (noLoop) {
                EXPECT_TRUE(silent);
                // Each frame after the end is checked and not just the last, so a single stray
                // note at the loop point fails too.
                for (const ZxFrame& f : after)
                    for (int r = 8; r <= 10; ++r)
                        EXPECT_EQ(f.chips[0].regs[static_cast<size_t>(r)], 0);
            } else {
                // The engine plays from the start and its first pass is cut off, because the
                // frames after a loop depend on what the channels carried into it. A newly started
                // song would not give the same ones.
                const auto engine = EngineFrames(*m, nullptr, length + 30);
                EXPECT_EQ(CountFrameDifferences(
                              after, std::vector<ZxFrame>(engine.begin() + length, engine.end()), 1),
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
    for (const ZxPlayer& player : playersFor(image)) {
        Z80Rig rig(player, 0x9000, image);
        ASSERT_GE(rig.init(), 0);
        // Gets the song well under way, so that a restart that forgot to reset something differs
        // from a true start.
        PlayerFrames(rig, 1, 40);
        ASSERT_GE(rig.mute(), 0);
        for (int r = 8; r <= 10; ++r)
            EXPECT_EQ(rig.chip(0).regs[static_cast<size_t>(r)], 0);
        // Bits 0 to 5 of the mixer switch tone and noise off when set. The upper two set the
        // direction of the chip's ports and are masked out.
        EXPECT_EQ(rig.chip(0).regs[7] & 0x3F, 0x3F);
        // START again (the module address from the player's own layout) and
        // START+3 with HL both restart the song.
        ASSERT_GE(rig.call(rig.address()), 0);
        // The reference starts at frame 0, so the player must have dropped its old position,
        // samples and slides and the effect of the mute.
        EXPECT_EQ(CountFrameDifferences(PlayerFrames(rig, 1, 60), EngineFrames(*m, nullptr, 60), 1), 0);
        ASSERT_GE(rig.call(rig.address() + ZxInitHLOffset, rig.module1Address()), 0);
        EXPECT_EQ(CountFrameDifferences(PlayerFrames(rig, 1, 60), EngineFrames(*m, nullptr, 60), 1), 0);
    }
}

// A channel keeps the numbers of its sample and ornament and does not look
// them up again when a line names them again: the ornament still starts
// again, the sample's position still follows the note, and a channel on
// another module after START+3 looks its own up.
TEST(ZxPlayer, SampleAndOrnamentNamedAgain)
{
    // second is the sample channel C takes in pattern 1. It had sample 1 in pattern 0, so 1 names
    // the same sample again and 2 makes it change.
    auto build = [](int second) {
        auto m = NewModule();
        m->Speed = 2;
        for (int s = 1; s <= 2; ++s) {
            TSample& smp = m->ensureSample(s);
            smp.Length = 10;
            // The two samples differ in loop point and in the sign and size of their tone offsets,
            // so playing the wrong one shows in the registers within a few frames.
            smp.Loop = static_cast<uint8_t>(s == 1 ? 9 : 3);
            for (int i = 0; i < smp.Length; ++i) {
                TSampleTick& t = smp.Ticks[static_cast<size_t>(i)];
                t.ToneOffset = static_cast<int16_t>(i * (s == 1 ? 3 : -5));
                t.Amplitude = static_cast<uint8_t>(15 - i);
                t.ToneOn = true;
            }
        }
        for (int o = 1; o <= 2; ++o) {
            TOrnament& orn = m->ensureOrnament(o);
            orn.Length = 7;
            orn.Loop = 5;
            // The ornaments run in opposite directions for the same reason.
            for (int i = 0; i < orn.Length; ++i)
                orn.Steps[static_cast<size_t>(i)] = static_cast<int8_t>(o == 1 ? i : -i);
        }
        for (int p = 0; p < 2; ++p) {
            TPattern& pat = m->ensurePattern(p);
            pat.Length = 8;
            for (int ch = 0; ch < 3; ++ch) {
                TChannelCell& c = pat.Lines[0].Channel[static_cast<size_t>(ch)];
                c.Note = static_cast<uint8_t>(40 + ch * 5 + p);
                c.Sample = static_cast<uint8_t>(ch == 2 && p == 1 ? second : 1 + (ch & 1));
                c.Ornament = static_cast<uint8_t>(ch == 1 ? 2 : 1);
            }
            // named again without a note, halfway through the ornament
            pat.Lines[3].Channel[0].Ornament = 1;
            pat.Lines[5].Channel[1].Ornament = 2;
        }
        m->Positions.Pattern[0] = 0;
        m->Positions.Pattern[1] = 1;
        // Returning to pattern 0 makes channel C go back to sample 1 after the change.
        m->Positions.Pattern[2] = 0;
        m->Positions.Length = 3;
        return m;
    };
    for (int second : { 1, 2 }) {
        auto m = build(second);
        const Played p = compareOneChip(*m);
        EXPECT_EQ(p.differences, 0) << "sample " << second << ": " << p.first;
    }
    // Both songs use the same sample and ornament numbers, and b's number 1 gets other contents
    // below. A channel that trusted its remembered number across the restart would go on playing
    // a's data.
    auto a = build(1), b = build(2);
    b->ensureSample(1).Ticks[0].ToneOffset = 40;
    b->ensureSample(1).Length = 4;
    b->ensureSample(1).Loop = 3;
    b->ensureOrnament(1).Length = 2;
    b->ensureOrnament(1).Loop = 1;
    const auto ia = CompileForZx(*a), ib = CompileForZx(*b);
    // The player is the one for a single chip; the second image is passed so that both modules lie
    // in memory and START+3 can switch to it.
    Z80Rig rig(BuiltinZxPlayer(false), 0x6000, ia, ib);
    ASSERT_GE(rig.init(), 0);
    // A pattern lasts 8 lines of 2 frames, so 21 frames stop inside pattern 1, with sample and
    // ornament numbers held by the channels.
    PlayerFrames(rig, 1, 21);
    ASSERT_GE(rig.call(rig.address() + ZxInitHLOffset, rig.module2Address()), 0);
    std::string first;
    // b is 48 frames long, so 80 frames also take it past its loop.
    EXPECT_EQ(CountFrameDifferences(PlayerFrames(rig, 1, 80), EngineFrames(*b, nullptr, 80), 1, &first), 0)
        << first;
}

// The tick before a line that ends a pattern starts the next one, and the
// position pointer still moves on with the line: every tick reading (speed
// 1), the tick before being the line's own last frame (speed 2), patterns of
// one line, a speed set on a pattern's last line, the end of the position
// list looping back.
TEST(ZxPlayer, PatternStartedInTheTickBeforeItsLine)
{
    struct Case {
        int speed;
        std::vector<int> lengths, positions;
        int loop;
        std::vector<std::pair<int, int>> speeds; // (pattern, speed) on its last line, channel A
    };
    const Case cases[] = {
        { 1, { 3, 1, 2 }, { 0, 1, 2 }, 1, {} },
        { 2, { 1, 4, 1 }, { 0, 1, 2, 1 }, 0, {} },
        { 3, { 5, 2 }, { 0, 1 }, 1, {} },
        { 3, { 4, 3 }, { 0, 1, 0 }, 2, { { 0, 1 }, { 1, 4 } } },
        { 1, { 2, 2 }, { 0, 1 }, 0, { { 0, 2 }, { 1, 1 } } },
    };
    for (const Case& c : cases) {
        auto m = NewModule();
        m->Speed = static_cast<uint8_t>(c.speed);
        TSample& smp = m->ensureSample(1);
        smp.Length = 3;
        smp.Loop = 1;
        for (int i = 0; i < 3; ++i) {
            smp.Ticks[static_cast<size_t>(i)].Amplitude = static_cast<uint8_t>(12 + i);
            smp.Ticks[static_cast<size_t>(i)].ToneOn = true;
        }
        for (size_t p = 0; p < c.lengths.size(); ++p) {
            TPattern& pat = m->ensurePattern(static_cast<int>(p));
            pat.Length = c.lengths[p];
            for (int l = 0; l < pat.Length; ++l)
                for (int ch = 0; ch < 3; ++ch)
                    if ((l + ch) % 2 == 0) {
                        TChannelCell& cell
                            = pat.Lines[static_cast<size_t>(l)].Channel[static_cast<size_t>(ch)];
                        // The notes shift by 7 with each pattern and by 1 with each line, so a
                        // pattern started a tick early or late gives other tones.
                        cell.Note = static_cast<uint8_t>(30 + 7 * static_cast<int>(p) + l + ch);
                        cell.Sample = 1;
                    }
            // The noise differs by pattern too, which shows a line whose channels were read from
            // one pattern and its noise from another.
            pat.Lines[0].Noise = static_cast<uint8_t>(3 + p);
        }
        for (auto [p, speed] : c.speeds) {
            // The command joins whatever the last line's cell already holds, so it may share the
            // line with a note.
            TChannelCell& cell = m->ensurePattern(p)
                                     .Lines[static_cast<size_t>(c.lengths[static_cast<size_t>(p)] - 1)]
                                     .Channel[0];
            cell.Command = CmdSetSpeed;
            cell.Parameter = static_cast<uint8_t>(speed);
        }
        for (size_t i = 0; i < c.positions.size(); ++i)
            m->Positions.Pattern[i] = c.positions[i];
        m->Positions.Length = static_cast<int>(c.positions.size());
        m->Positions.Loop = c.loop;
        const Played played = compareOneChip(*m);
        EXPECT_EQ(played.differences, 0) << "speed " << c.speed << ": " << played.first;
        // The count below takes each line to last c.speed frames, which a speed command would
        // upset.
        if (!c.speeds.empty())
            continue;
        // The position each frame plays, from the lines at one speed, and
        // the loop flag from the frame that loops.
        const std::vector<uint8_t> image = CompileForZx(*m);
        Z80Rig rig(ZxPlayerForSong(image), 0x9000, image);
        ASSERT_GE(rig.init(), 0);
        size_t position = 0;
        int line = 0;
        bool looped = false;
        for (int frame = 0; frame < played.frames; ++frame) {
            if (frame > 0 && frame % c.speed == 0
                && ++line == c.lengths[static_cast<size_t>(c.positions[position])]) {
                line = 0;
                // Once set this stays set, as the player's flag is expected to. It has to be
                // worked out before position changes on the next statement.
                looped = looped || position + 1 == c.positions.size();
                position = position + 1 < c.positions.size() ? position + 1 : static_cast<size_t>(c.loop);
            }
            rig.play();
            const uint16_t at = rig.address() + ZxPositionOffset;
            const int pointer = rig.peek(at) | rig.peek(static_cast<uint16_t>(at + 1)) << 8;
            // The position list of a PT3 module starts at offset 201, one byte an entry, so the
            // pointer should stand on the entry being played. The pattern after it may already
            // have been started, but the pointer must not run ahead with it.
            ASSERT_EQ(pointer, rig.module1Address() + 201 + static_cast<int>(position))
                << "speed " << c.speed << " frame " << frame;
            ASSERT_EQ(rig.peek(rig.address() + ZxSetupOffset) >> 7, looped ? 1 : 0)
                << "speed " << c.speed << " frame " << frame;
        }
    }
}

TEST(ZxPlayer, CurrentPositionPointerFollowsThePositionList)
{
    ZxModuleRecipe recipe;
    recipe.seed = 700;
    auto m = MakeZxTestModule(recipe);
    const std::vector<uint8_t> image = CompileForZx(*m);
    Z80Rig rig(ZxPlayerForSong(image), 0x9000, image);
    ASSERT_GE(rig.init(), 0);
    auto pointer = [&] {
        const uint16_t at = rig.address() + ZxPositionOffset;
        return static_cast<uint16_t>(rig.peek(at) | rig.peek(static_cast<uint16_t>(at + 1)) << 8);
    };
    // START leaves the pointer on the first entry before a frame is played.
    EXPECT_EQ(pointer(), rig.module1Address() + 201);
    // Lines times the starting speed is the pattern's length in frames as long as no speed command
    // in it changes the pace, which depends on the seed.
    const int firstPattern = m->pattern(m->Positions.Pattern[0])->Length * m->Speed;
    // The extra frame is the first of the second position.
    PlayerFrames(rig, 1, firstPattern + 1);
    EXPECT_EQ(pointer(), rig.module1Address() + 202);
}

TEST(ZxPlayer, TurboSoundPairPlaysBothChips)
{
    // The two modules differ in seed, features level, note table and pattern count, so state or
    // tables shared wrongly between the chips would show up as differences.
    for (uint32_t seed : { 800u, 801u, 802u }) {
        ZxModuleRecipe a, b;
        a.seed = seed;
        b.seed = seed + 50;
        b.featuresLevel = 2;
        b.noteTable = 0;
        b.patterns = 2;
        auto m1 = MakeZxTestModule(a);
        auto m2 = MakeZxTestModule(b);
        const auto i1 = CompileForZx(*m1), i2 = CompileForZx(*m2);
        const int frames = std::max(SongLength(*m1), SongLength(*m2)) + 100;
        for (const ZxPlayer& player : playersFor(i1, i2)) {
            Z80Rig rig(player, 0x6000, i1, i2);
            ASSERT_GE(rig.init(), 0);
            std::string first;
            EXPECT_EQ(CountFrameDifferences(
                          PlayerFrames(rig, 2, frames), EngineFrames(*m1, m2.get(), frames), 2, &first),
                0)
                << seed << first;
            EXPECT_EQ(rig.strayWrites(), 0);
            ASSERT_GE(rig.mute(), 0);
            // One mute call has to silence both chips, whichever of them was selected last.
            for (int chip = 0; chip < 2; ++chip)
                for (int r = 8; r <= 10; ++r)
                    EXPECT_EQ(rig.chip(chip).regs[static_cast<size_t>(r)], 0);
        }
    }
}

TEST(ZxPlayer, TurboSoundPairPlayedOnceFallsSilentChipByChip)
{
    ZxModuleRecipe a, b;
    a.seed = 850;
    b.seed = 851;
    // A single pattern of 8 to 12 lines, played three times, is meant to end well before the first
    // song.
    b.patterns = 1;
    b.lines = 12;
    auto m1 = MakeZxTestModule(a);
    auto m2 = MakeZxTestModule(b);
    const int l1 = SongLength(*m1), l2 = SongLength(*m2);
    // The rest relies on chip 2 ending first; this stops the test if new seeds or draws turn that
    // round.
    ASSERT_LT(l2, l1);
    const auto i1 = CompileForZx(*m1), i2 = CompileForZx(*m2);
    Z80Rig rig(ZxPlayerForSong(i1, i2), 0x6000, i1, i2, true);
    // START+3: both module addresses given.
    ASSERT_GE(rig.call(rig.address() + ZxInitHLOffset, rig.module1Address(), rig.module2Address()), 0);
    const auto z80 = PlayerFrames(rig, 2, l1 + 20);
    const auto engine = EngineFrames(*m1, m2.get(), l1);
    std::vector<ZxFrame> first(z80.begin(), z80.begin() + l1);
    // Chip 1 plays on while chip 2, at its end, is silent.
    for (int i = 0; i < l1; ++i) {
        // The engine loops the shorter song while the player falls silent, so chip 2 cannot be
        // compared over the full length. Copying the engine's own values over it leaves chip 1 as
        // the only source of differences.
        first[static_cast<size_t>(i)].chips[1] = engine[static_cast<size_t>(i)].chips[1];
        if (i >= l2) {
            for (int r = 8; r <= 10; ++r)
                EXPECT_EQ(z80[static_cast<size_t>(i)].chips[1].regs[static_cast<size_t>(r)], 0) << i;
        }
    }
    EXPECT_EQ(CountFrameDifferences(first, engine, 2), 0);
    // Up to the end of the shorter song both chips are compared as they were played, with nothing
    // copied over.
    EXPECT_EQ(CountFrameDifferences(std::vector<ZxFrame>(z80.begin(), z80.begin() + l2),
                  std::vector<ZxFrame>(engine.begin(), engine.begin() + l2), 2),
        0);
    // The last frame is 20 past the end of the longer song, so both chips must be silent by then.
    for (int chip = 0; chip < 2; ++chip)
        for (int r = 8; r <= 10; ++r)
            EXPECT_EQ(z80.back().chips[static_cast<size_t>(chip)].regs[static_cast<size_t>(r)], 0);
    EXPECT_EQ(rig.peek(rig.address() + ZxSetupOffset) & 0x80, 0x80);
}

} // namespace
} // namespace zk::test
