// The ST player proven on an emulated 68000: for modules the tests build
// (every command, each features level, each note table, looping), the YM
// registers the player writes each tick equal the engine's frames with the
// periods converted to 2 MHz; the player keeps to its own memory, restores
// the registers it uses, and exit silences the chip.
#include <gtest/gtest.h>

#include <cstring>

#include "core/song_time.h"
#include "formats/sndh_export.h"
#include "players/st/sndh_player_image.h"
#include "tests/st_rig/sndh_compare.h"
#include "tests/st_rig/st_machine.h"

namespace zk {
namespace {

using st::CompareWithEngine;
using st::FrameMatch;

// A small deterministic generator, so every run plays the same modules.
class Dice {
public:
    explicit Dice(uint32_t seed)
        : s_(seed * 2654435761u + 1)
    {
    }
    int below(int n)
    {
        s_ = s_ * 1664525u + 1013904223u;
        return static_cast<int>((s_ >> 8) % static_cast<uint32_t>(n));
    }
    bool chance(int percent) { return below(100) < percent; }

private:
    uint32_t s_;
};

void addSamples(TModule& m, Dice& d)
{
    for (int n = 1; n <= 6; ++n) {
        TSample& s = m.ensureSample(n);
        s.Length = static_cast<uint8_t>(n == 1 ? 64 : 1 + d.below(24));
        s.Loop = static_cast<uint8_t>(d.below(s.Length));
        for (int t = 0; t < s.Length; ++t) {
            TSampleTick& k = s.Ticks[static_cast<size_t>(t)];
            k.ToneOffset = static_cast<int16_t>(d.chance(10) ? d.below(4000) - 2000 : d.below(64) - 32);
            k.ToneAccumulate = d.chance(30);
            k.Amplitude = static_cast<uint8_t>(d.below(16));
            k.AmplitudeSlide = d.chance(25);
            k.AmplitudeSlideUp = d.chance(50);
            k.EnvelopeOn = d.chance(40);
            k.ExtraAccumulate = d.chance(30);
            k.ExtraOffset = static_cast<int8_t>(d.below(32) - 16);
            k.ToneOn = d.chance(80);
            k.NoiseOn = d.chance(30);
        }
    }
}

void addOrnaments(TModule& m, Dice& d)
{
    for (int n = 1; n <= 4; ++n) {
        TOrnament& o = m.ensureOrnament(n);
        o.Length = n == 4 ? 255 : 1 + d.below(16);
        o.Loop = d.below(o.Length);
        for (int i = 0; i < o.Length; ++i)
            o.Steps[static_cast<size_t>(i)] = static_cast<int8_t>(n == 3 && i == 0 ? 100 : d.below(49) - 24);
    }
}

// Commands with parameters that keep the song moving (speed 1..6).
void randomCommand(TChannelCell& c, Dice& d)
{
    static constexpr uint8_t commands[] = { 1, 2, 3, 3, 4, 5, 6, 9, 10, 11 };
    c.Command = commands[d.below(10)];
    c.Delay = static_cast<uint8_t>(d.chance(30) ? 0 : d.below(16));
    c.Parameter = static_cast<uint8_t>(d.chance(20) ? d.below(256) : d.below(40));
    if (c.Command == CmdSetSpeed)
        c.Parameter = static_cast<uint8_t>(d.chance(10) ? 0 : 1 + d.below(6));
}

// `missing`: cells also name sample 7 and ornament 5, which do not exist.
void addPatterns(TModule& m, Dice& d, bool missing)
{
    const int samples = missing ? 8 : 7, ornaments = missing ? 6 : 5;
    static constexpr int lengths[] = { 1, 17, 40, 64, 33 };
    for (int p = 0; p < 5; ++p) {
        TPattern& pat = m.ensurePattern(p);
        pat.Length = lengths[p];
        for (int i = 0; i < pat.Length; ++i) {
            TPatternLine& line = pat.Lines[static_cast<size_t>(i)];
            line.Noise = static_cast<uint8_t>(d.chance(20) ? d.below(32) : 0);
            line.Envelope = static_cast<uint16_t>(d.chance(10) ? d.below(65536) : d.below(600));
            for (TChannelCell& c : line.Channel) {
                if (d.chance(45)) {
                    c.Note = static_cast<uint8_t>(d.chance(12) ? NoteRelease : d.below(96));
                    c.Sample = static_cast<uint8_t>(d.chance(40) ? d.below(samples) : 0);
                }
                if (d.chance(20))
                    c.Ornament = static_cast<uint8_t>(d.below(ornaments));
                if (d.chance(20))
                    c.Volume = static_cast<uint8_t>(d.below(16));
                if (d.chance(15))
                    c.EnvelopeType = static_cast<uint8_t>(d.below(16));
                if (d.chance(25))
                    randomCommand(c, d);
            }
        }
    }
}

std::unique_ptr<TModule> randomModule(int level, int table, uint32_t seed, bool missing = false)
{
    Dice d(seed);
    auto m = NewModule();
    m->FeaturesLevel = level;
    m->NoteTable = static_cast<uint8_t>(table);
    m->Speed = static_cast<uint8_t>(2 + d.below(3));
    m->Title = "Test";
    addSamples(*m, d);
    addOrnaments(*m, d);
    addPatterns(*m, d, missing);
    static constexpr int order[] = { 0, 1, 2, 1, 3, 4, 2 };
    m->Positions.Length = 7;
    for (int i = 0; i < 7; ++i)
        m->Positions.Pattern[static_cast<size_t>(i)] = order[i];
    m->Positions.Loop = 2;
    return m;
}

struct Played {
    FrameMatch match;
    FrameMatch againstSource; // the engine on the module as built, not as read back
};

// Exports, then plays one pass and the loop's start again.
Played exportAndPlay(TModule& m, int chipFreq = 1750000)
{
    SndhSettings s;
    s.chipFreq = chipFreq;
    const SndhFile f = BuildSndhFile(SndhPlayerImage(), m, s);
    EXPECT_TRUE(f.ok()) << f.message();
    auto back = st::ReadBackModule(f.value());
    EXPECT_TRUE(back);
    Played p;
    if (!back)
        return p;
    const int ticks = SongLength(m) + 250;
    p.match = CompareWithEngine(f.value(), *back, SndhClockWord(chipFreq), ticks, false);
    p.againstSource = CompareWithEngine(f.value(), m, SndhClockWord(chipFreq), ticks, false);
    return p;
}

void expectIdentical(const FrameMatch& m)
{
    EXPECT_EQ(m.error, "");
    EXPECT_GT(m.frames, 0);
    EXPECT_EQ(m.identical, m.frames) << m.firstDifference;
    EXPECT_TRUE(m.faults.empty()) << m.faults.front();
    EXPECT_TRUE(m.exitSilenced);
}

TEST(SndhPlayer, ImageHasTheHeaderLayoutAndEndsWithTheClockWord)
{
    auto img = SndhPlayerImage();
    ASSERT_GT(img.size(), 22u);
    EXPECT_EQ(img.size() % 2, 0u);
    for (size_t at : { 0, 4, 8 }) {
        EXPECT_EQ(img[at], 0x60) << at;
        EXPECT_EQ(img[at + 1], 0x00) << at;
        // Each branch lands on code behind "HDNS", at an even offset.
        const size_t target = at + 2 + static_cast<size_t>(img[at + 2] << 8 | img[at + 3]);
        EXPECT_GE(target, 20u);
        EXPECT_LT(target, img.size());
        EXPECT_EQ(target % 2, 0u);
    }
    EXPECT_EQ(std::memcmp(img.data() + 12, "SNDH", 4), 0);
    EXPECT_EQ(std::memcmp(img.data() + 16, "HDNS", 4), 0);
    EXPECT_EQ(SndhPlayerImageLayout.clockOffset, img.size() - 2);
    EXPECT_EQ(img[img.size() - 2] << 8 | img[img.size() - 1], 17500);
    EXPECT_LE(SndhPlayerImageLayout.varsEnd, SndhPlayerImageLayout.clockOffset);
}

// Every level with every note table, on modules that use every command,
// samples with every flag, ornaments past both note limits, envelope shapes
// and envelope off, noise, releases, missing samples and ornaments, patterns
// of 1 to 64 lines, and the loop.
TEST(SndhPlayer, PlaysEveryLevelAndNoteTableAsTheEngine)
{
    for (int level = 0; level <= 2; ++level) {
        for (int table = 0; table <= 4; ++table) {
            SCOPED_TRACE("level " + std::to_string(level) + ", note table " + std::to_string(table));
            auto m = randomModule(level, table, static_cast<uint32_t>(level * 5 + table + 1));
            const Played p = exportAndPlay(*m);
            expectIdentical(p.match);
            // With every sample and ornament present the file carries the
            // module exactly, so the tracker's own module plays the same.
            EXPECT_EQ(p.againstSource.identical, p.againstSource.frames) << p.againstSource.firstDifference;
        }
    }
}

// A missing sample or ornament has no form in PT3 (the compiler writes a
// silent stand-in): the player plays what the file holds, as the tracker
// plays that file.
TEST(SndhPlayer, PlaysMissingSamplesAndOrnamentsAsTheFileHoldsThem)
{
    for (int level = 0; level <= 2; ++level) {
        SCOPED_TRACE(level);
        auto m = randomModule(level, level + 1, static_cast<uint32_t>(40 + level), true);
        expectIdentical(exportAndPlay(*m).match);
    }
}

TEST(SndhPlayer, ConvertsThePeriodsForOtherChipClocks)
{
    for (int clock : { 1773400, 1000000, 2000000, 3546800 }) {
        SCOPED_TRACE(clock);
        auto m = randomModule(1, 2, 99);
        m->ZelvikTrackerII = false; // level 1 under the "ProTracker 3.6" header
        expectIdentical(exportAndPlay(*m, clock).match);
    }
}

// The cases of the engine's edge list, played through the file.
TEST(SndhPlayer, EngineEdgeCasesPlayTheSame)
{
    struct Case {
        const char* name;
        void (*build)(TModule&);
    };
    const Case cases[] = {
        { "release, then on/off 0x21 and on/off 0",
            [](TModule& m) {
                TPattern& p = m.ensurePattern(0);
                p.Length = 16;
                p.Lines[0].Channel[0] = { 48, 1, 0, 15, 0, 6, 0, 0x21 };
                p.Lines[5].Channel[0].Note = NoteRelease;
                p.Lines[8].Channel[1] = { 30, 1, 0, 0, 0, 6, 0, 0x00 };
            } },
        { "portamento down and up, landing on the target",
            [](TModule& m) {
                TPattern& p = m.ensurePattern(0);
                p.Length = 24;
                p.Lines[0].Channel[0] = { 36, 1, 0, 0, 0, 0, 0, 0 };
                p.Lines[1].Channel[0] = { 30, 0, 0, 0, 0, 3, 1, 40 };
                p.Lines[12].Channel[0] = { 44, 0, 0, 0, 0, 3, 0, 90 };
            } },
        { "pattern of one line at speed 3, then a speed change",
            [](TModule& m) {
                m.ensurePattern(0).Length = 1;
                m.ensurePattern(0).Lines[0].Channel[2] = { 12, 1, 0, 0, 0, 11, 0, 1 };
                m.ensurePattern(1).Length = 3;
                m.Positions.Length = 2;
                m.Positions.Pattern[1] = 1;
            } },
        { "envelope shapes rewritten on one line by two channels",
            [](TModule& m) {
                TPattern& p = m.ensurePattern(0);
                p.Length = 8;
                p.Lines[0].Envelope = 300;
                p.Lines[0].Channel[0] = { 24, 1, 0, 0, 8, 0, 0, 0 };
                p.Lines[0].Channel[1] = { 36, 1, 0, 0, 10, 0, 0, 0 };
                p.Lines[4].Channel[1] = { 255, 0, 0, 0, 15, 9, 1, 3 };
            } },
        { "an empty position list plays silence", [](TModule& m) { m.Positions.Length = 0; } },
        { "a 256-line pattern whose channels skip 256 lines at once",
            [](TModule& m) {
                m.Speed = 1;
                TPattern& p = m.ensurePattern(0);
                p.Length = 256;
                p.Lines[0].Channel[0] = { 24, 1, 0, 0, 0, 0, 0, 0 };
                m.ensurePattern(1).Length = 2;
                m.ensurePattern(1).Lines[1].Channel[2] = { 60, 1, 0, 9, 0, 0, 0, 0 };
                m.Positions.Length = 2;
                m.Positions.Pattern[1] = 1;
            } },
        { "sample and ornament loops at or past their lengths",
            [](TModule& m) {
                m.ensureSample(1).Loop = 5; // length 2
                TOrnament& o = m.ensureOrnament(2);
                o.Length = 3;
                o.Loop = 3;
                o.Steps[1] = 7;
                m.ensurePattern(0).Lines[0].Channel[1] = { 40, 1, 2, 0, 0, 0, 0, 0 };
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = NewModule();
        m->ensureSample(1).Length = 2;
        m->ensureSample(1).Ticks[0] = { 0, false, 15, false, false, true, false, 0, true, false };
        m->ensureSample(1).Ticks[1] = { 1, true, 12, true, false, true, false, 2, true, true };
        m->ensurePattern(0);
        m->Positions.Length = 1;
        c.build(*m);
        const Played p = exportAndPlay(*m);
        expectIdentical(p.match);
    }
}

TEST(SndhPlayer, ExitSilencesAnEnvelopeChannel)
{
    auto m = NewModule();
    m->ensureSample(1).Ticks[0] = { 0, false, 15, false, false, true, false, 0, true, true };
    m->ensurePattern(0).Lines[0].Channel[0] = { 24, 1, 0, 15, 12, 0, 0, 0 };
    m->Positions.Length = 1;
    const SndhFile f = BuildSndhFile(SndhPlayerImage(), *m, {});
    const st::FileLayout layout = st::LocatePlayer(f.value());
    st::StMachine machine(f.value(), layout.varsBegin, layout.varsEnd);
    ASSERT_TRUE(machine.init(1)) << machine.error();
    ASSERT_TRUE(machine.play()) << machine.error();
    EXPECT_EQ(machine.ym().regs[8], 0x1F);
    ASSERT_TRUE(machine.exit()) << machine.error();
    for (int r : { 8, 9, 10 })
        EXPECT_EQ(machine.ym().regs[static_cast<size_t>(r)], 0) << r;
    EXPECT_EQ(machine.ym().regs[7], 0xFF);
    // A play after exit changes nothing until the next init.
    ASSERT_TRUE(machine.play());
    EXPECT_EQ(machine.ym().regs[8], 0);
    EXPECT_TRUE(machine.faults().empty()) << machine.faults().front();
}

// The same file loaded at two addresses plays the same registers.
TEST(SndhPlayer, RunsAtAnyEvenAddress)
{
    auto m = randomModule(2, 0, 11);
    const SndhFile f = BuildSndhFile(SndhPlayerImage(), *m, {});
    const st::FileLayout layout = st::LocatePlayer(f.value());
    st::StMachine low(f.value(), layout.varsBegin, layout.varsEnd);
    st::StMachine high(f.value(), layout.varsBegin, layout.varsEnd, 0x23456);
    ASSERT_TRUE(low.init(1)) << low.error();
    ASSERT_TRUE(high.init(1)) << high.error();
    for (int t = 0; t < 400; ++t) {
        ASSERT_TRUE(low.play() && high.play()) << t;
        ASSERT_EQ(low.ym().regs, high.ym().regs) << t;
        ASSERT_EQ(low.ym().shapeWritten, high.ym().shapeWritten) << t;
    }
    EXPECT_TRUE(high.faults().empty()) << high.faults().front();
}

// The harness itself must see a wrong frame and a stray write.
TEST(SndhPlayer, HarnessCatchesAWrongClockAndAWriteOutsideTheVariables)
{
    auto m = randomModule(1, 2, 7);
    const SndhFile f = BuildSndhFile(SndhPlayerImage(), *m, {});
    auto back = st::ReadBackModule(f.value());
    ASSERT_TRUE(back);
    const FrameMatch wrong = CompareWithEngine(f.value(), *back, SndhClockWord(1773400), 50, false);
    EXPECT_LT(wrong.identical, wrong.frames);

    const st::FileLayout layout = st::LocatePlayer(f.value());
    st::StMachine narrow(f.value(), layout.varsBegin, layout.varsBegin + 8);
    ASSERT_TRUE(narrow.init(1));
    EXPECT_FALSE(narrow.faults().empty());
}

} // namespace
} // namespace zk
