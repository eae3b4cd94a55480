// ASC Sound Master import: a module built from the layout, the rendering of
// volume slides and portamentos, ornament unrolling and dropping, sample
// ends.
#include <gtest/gtest.h>

#include "core/note_tables.h"
#include "core/player.h"
#include "formats/importers.h"
#include "tests/formats/asc_layout.h"
#include "tests/formats/image_builder.h"
#include "tests/formats/import_checks.h"

namespace zk::test {
namespace {

// Imports the laid-out image into a fresh module and compares the outcome with `expectOk`. The
// checks are EXPECT because ASSERT cannot stand in a function that returns a value, so the module
// comes back to the caller even when a check fails.
std::unique_ptr<TModule> importAsc(const Asc& f, LoadContext& ctx, bool expectOk = true)
{
    auto m = NewModule();
    std::unique_ptr<TModule> second;
    EXPECT_EQ(ImportASC(f.b.image(), *m, second, ctx).ok(), expectOk);
    EXPECT_EQ(second, nullptr);
    return m;
}

TEST(AscImport, ModuleFromLayoutComesOverFieldByField)
{
    Asc f(6, 1, { 0, 1, 0 }, 2, "SONG", "SOMEONE");
    // A: sample 1, ornament 2, volume 12, noise 5, skip 1, note 36; envelope
    //    mode with shape 10 and period 0x20 on note 48; release; end.
    f.stream(0, 0, { 0xA1, 0xC2, 0xEC, 0xF0, 0x05, 0x61, 0x24, 0xE0, 0xFA, 0x30, 0x20, 0x5E, 0xFF });
    f.stream(0, 1, { 0xF4, 0x07, 0x9F, 0x56 });
    f.stream(0, 2, { 0x9F, 0x5E });
    // Pattern 1 is one line long: note 0, then the end byte. As in the other tests, 0xFF stands in
    // channel A's stream alone, and the pattern ends with it.
    f.stream(1, 0, { 0x00, 0xFF });
    f.stream(1, 1, { 0x56 });
    f.stream(1, 2, { 0x56 });
    // Tick 0: loop start, offset +3, tone -2, envelope on, volume 15.
    // Tick 1: end, tone +1, tone and noise off, volume 8.
    f.sample(1, { 0x83, 0xFE, 0xF2, 0x40, 0x01, 0x89 });
    f.ornament(2, { 0x80, 5, 0x40, 0xFB });
    LoadContext ctx;
    auto m = importAsc(f, ctx);
    expectModuleInRange(*m);
    // The streamed `lines()[0]` is evaluated only when the check fails, which means that the
    // report has a line to show.
    EXPECT_TRUE(ctx.report.empty()) << ctx.report.lines()[0];

    EXPECT_EQ(m->Title, "SONG");
    EXPECT_EQ(m->Author, "SOMEONE");
    EXPECT_EQ(m->Speed, 6);
    EXPECT_EQ(m->NoteTable, 1);
    ASSERT_EQ(m->Positions.Length, 3);
    EXPECT_EQ(m->Positions.Loop, 1);
    EXPECT_EQ(m->Positions.Pattern[1], 1);

    const TPattern& p = *m->pattern(0);
    EXPECT_EQ(p.Length, 6);
    EXPECT_EQ(p.Lines[0].Noise, 5);
    // Ornament 2 of the file is ornament 1 here, because the ornaments that are kept get numbers
    // from 1 without gaps.
    EXPECT_EQ(p.Lines[0].Channel[0], cell(36, 1, 1, 12, 15));
    EXPECT_EQ(p.Lines[0].Channel[1], cell(NoteEmpty, 0, 0, 0, 0, 11, 0, 7));
    EXPECT_EQ(p.Lines[0].Channel[2], cell(NoteRelease));
    EXPECT_EQ(p.Lines[1].Channel[0], cell(NoteEmpty));
    EXPECT_EQ(p.Lines[2].Channel[0], cell(48, 0, 1, 15, 10));
    EXPECT_EQ(p.Lines[2].Envelope, 0x20);
    EXPECT_EQ(p.Lines[4].Channel[0], cell(NoteRelease));
    EXPECT_EQ(p.Lines[5].Noise, 5);

    const TSample& s = *m->sample(1);
    EXPECT_EQ(s.Length, 2);
    EXPECT_EQ(s.Loop, 0);
    const TSampleTick t0 { .ToneOffset = -2,
        .ToneAccumulate = true,
        .Amplitude = 15,
        .EnvelopeOn = true,
        .ExtraAccumulate = true,
        .ExtraOffset = 3,
        .ToneOn = true,
        .NoiseOn = true };
    EXPECT_EQ(s.Ticks[0], t0);
    // The last byte, 0x89, has volume 8 in its high half; its low half turns tone and noise off,
    // so both flags are left at their default here.
    const TSampleTick t1 { .ToneOffset = 1, .ToneAccumulate = true, .Amplitude = 8, .ExtraAccumulate = true };
    EXPECT_EQ(s.Ticks[1], t1);

    const TOrnament& o = *m->ornament(1);
    EXPECT_EQ(o.Length, 2);
    EXPECT_EQ(o.Loop, 0);
    EXPECT_EQ(o.Steps[0], 5);
    // Steps hold the running sum of the file's offsets: 5, then 5 - 5 = 0, as 0xFB is -5.
    EXPECT_EQ(o.Steps[1], 0);
}

// A slide of period 2 moves the volume once every 2 ticks, so the 6 ticks of a line make 3 steps:
// 15, 12, 9 and so on. Changing the speed given to the layout changes the expected row.
TEST(AscImport, VolumeSlideDownOfPeriodTwoAtSpeedSixLowersByThreePerLine)
{
    Asc f(6, 0, { 0 }, 1);
    // Volume 15, slide period -2 (6-bit 0x3E), note; then lines without notes.
    f.stream(0, 0, { 0xEF, 0xFB, 0x3E, 0x24, 0x56, 0x56, 0x56, 0x56, 0x56, 0x56, 0xFF });
    f.stream(0, 1, { 0x9F, 0x56 });
    f.stream(0, 2, { 0x9F, 0x56 });
    LoadContext ctx;
    auto m = importAsc(f, ctx);
    const TPattern& p = *m->pattern(0);
    // One note and six 0x56 bytes with no skip set take a line each. The loop below indexes seven
    // lines, so a shorter pattern has to stop the test here.
    ASSERT_EQ(p.Length, 7);
    const int expected[] = { 15, 12, 9, 6, 3, 0, 0 };
    for (int line = 0; line < 7; ++line)
        EXPECT_EQ(p.Lines[static_cast<size_t>(line)].Channel[0].Volume, expected[line]) << "line " << line;
    EXPECT_FALSE(ctx.report.empty()); // the slide to 0 cannot go below volume 1
}

TEST(AscImport, PortamentoBecomesToneSlideWithComputedSpeed)
{
    Asc f(3, 0, { 0 }, 1);
    f.stream(0, 0, { 0x24, 0xF9, 0x04, 0x28, 0xF9, 0x00, 0x60, 0x56, 0xFF });
    f.stream(0, 1, { 0x9F, 0x56 });
    f.stream(0, 2, { 0x9F, 0x56 });
    LoadContext ctx;
    auto m = importAsc(f, ctx);
    const TPattern& p = *m->pattern(0);
    // (period(36) - period(40)) * 16 over 4 ticks: 100 per tick.
    int m1 = (NotePeriod(1, 36) - NotePeriod(1, 40)) / 4;
    EXPECT_EQ(p.Lines[1].Channel[0], cell(40, 0, 0, 0, 0, 3, 1, static_cast<uint8_t>(m1)));
    // A duration of 0 and a target that is not a note: delta 0.
    EXPECT_EQ(p.Lines[2].Channel[0].Command, CmdPortamento);
    // With no distance to cover, the command is still written, with delay 15 and parameter 1.
    EXPECT_EQ(p.Lines[2].Channel[0].Delay, 15);
    EXPECT_EQ(p.Lines[2].Channel[0].Parameter, 1);
}

TEST(AscImport, ZeroOrnamentIsDroppedAndLaterNumbersMoveDown)
{
    Asc f(3, 0, { 0 }, 1);
    f.stream(0, 0, { 0xC3, 0x24, 0xC2, 0x24, 0xC5, 0x24, 0xFF });
    f.stream(0, 1, { 0x9F, 0x56 });
    f.stream(0, 2, { 0x9F, 0x56 });
    // 0x40 ends the ornament on its first step, whose offset is 0, so it changes no note.
    f.ornament(3, { 0x40, 0 });
    f.ornament(2, { 0x80, 5, 0x40, 0xFB });
    f.ornament(5, { 0x80, 7, 0x40, 0xF9 });
    LoadContext ctx;
    auto m = importAsc(f, ctx);
    const TPattern& p = *m->pattern(0);
    EXPECT_EQ(p.Lines[0].Channel[0].Ornament, 0);
    // Type 15 is written beside ornament 0 just as it is beside an ornament that was kept.
    EXPECT_EQ(p.Lines[0].Channel[0].EnvelopeType, 15);
    EXPECT_EQ(p.Lines[1].Channel[0].Ornament, 1);
    EXPECT_EQ(p.Lines[2].Channel[0].Ornament, 2);
    ASSERT_NE(m->ornament(2), nullptr);
    EXPECT_EQ(m->ornament(1)->Steps[0], 5);
    EXPECT_EQ(m->ornament(2)->Steps[0], 7);
    EXPECT_EQ(m->ornament(3), nullptr);
}

TEST(AscImport, AccumulatingOrnamentLoopStopsAtTheRange)
{
    Asc f(3, 0, { 0 }, 1);
    f.stream(0, 0, { 0xC0, 0x24, 0xFF });
    f.stream(0, 1, { 0x9F, 0x56 });
    f.stream(0, 2, { 0x9F, 0x56 });
    // 0xC0 sets the loop start (0x80) and the end (0x40) on the same step, so every pass adds 1
    // more: 1, 2, 3 and on. The sum does not come back to an earlier value, so the steps have to
    // be unrolled.
    f.ornament(0, { 0x00, 1, 0xC0, 1 });
    LoadContext ctx;
    auto m = importAsc(f, ctx);
    const TOrnament& o = *m->ornament(1);
    ASSERT_EQ(o.Length, 85);
    for (int i = 0; i < 85; ++i)
        EXPECT_EQ(o.Steps[static_cast<size_t>(i)], i + 1);
    // The loop is the last step itself, so the ornament holds 85 instead of starting again from 1.
    EXPECT_EQ(o.Loop, 84);
}

TEST(AscImport, SampleEndsAndLoops)
{
    struct Case {
        std::initializer_list<uint8_t> bytes;
        int length, loop;
    };
    const Case cases[] = {
        { { 0x20, 0, 0xF0 }, 2, 1 }, // bit 5 alone: a silent tick is the loop
        { { 0x00, 0, 0xF0, 0x80, 0, 0xF0, 0x60, 0, 0xF0 }, 3, 1 }, // loop flag on tick 1
        { { 0x40, 0, 0xF0 }, 1, 0 },
    };
    for (const auto& c : cases) {
        Asc f(3, 0, { 0 }, 1);
        f.stream(0, 0, { 0xA0, 0x24, 0xFF });
        f.stream(0, 1, { 0x9F, 0x56 });
        f.stream(0, 2, { 0x9F, 0x56 });
        f.sample(0, c.bytes);
        LoadContext ctx;
        auto m = importAsc(f, ctx);
        const TSample& s = *m->sample(1);
        EXPECT_EQ(s.Length, c.length);
        EXPECT_EQ(s.Loop, c.loop);
        // Length 2 occurs in the first case alone, where the last tick is the added silent one. In
        // the others it is a tick from the file, with volume 15 from 0xF0.
        EXPECT_EQ(s.Ticks[static_cast<size_t>(s.Length - 1)].Amplitude, c.length == 2 ? 0 : 15);
    }
}

TEST(AscImport, SampleEndingWithBitFiveAloneFallsSilent)
{
    Asc f(3, 0, { 0 }, 1);
    f.stream(0, 0, { 0xA0, 0x24, 0x56, 0x56, 0xFF });
    f.stream(0, 1, { 0x9F, 0x56 });
    f.stream(0, 2, { 0x9F, 0x56 });
    f.sample(0, { 0x00, 0, 0xF0, 0x20, 0, 0xC0 });
    LoadContext ctx;
    auto m = importAsc(f, ctx);
    NormaliseModule(*m);
    PlayerEngine player;
    startSong(player, *m);
    // Volumes 15 and 12 come from 0xF0 and 0xC0, then the silent loop holds. Three lines at speed
    // 3 make the nine ticks.
    const int amplitude[] = { 15, 12, 0, 0, 0, 0, 0, 0, 0 };
    for (int t = 0; t < 9; ++t) {
        player.StepModule();
        EXPECT_EQ(player.frame().AmplitudeA, amplitude[t]) << "tick " << t;
    }
}

} // namespace
} // namespace zk::test
