// Sample and ornament editing: the caret stops, what each key does to a tick
// or a step, the whole-sample and whole-ornament rules, chords, and every
// recorded kind undoing and redoing to identical modules. A player reading
// the module on another thread while it is edited is checked for races when
// built with ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <thread>

#include "core/instrument_edit.h"
#include "core/module_edit.h"
#include "core/module_lock.h"
#include "core/player.h"
#include "tests/core/undo_walk.h"

namespace zk {
namespace {

// Tests instrument editing from the inside out. The first tests call the caret, key, row and chord
// functions on plain ticks, samples and ornaments, with no editor involved. The later ones go
// through ModuleEditor on a Fixture, where edits are recorded: they compare clones of the module
// taken before and after with its state once everything is undone and redone. The last test shares
// one module between an editing thread and a playing thread, which depend on the module data lock
// to keep out of each other's way.
TEST(SampleCaret, StopsAndGroups)
{
    // The table asks from caret stops and from places between them. The stops are 0, 1, 2, 4, 5,
    // 8, 10, 11, 14, 17, 19 and 20. From 13, inside the noise field, left goes to that field's own
    // start at 11 and right to the next stop at 14. At 0 and 20 the caret stays where it is.
    struct Case {
        int from, right, left;
    } cases[] = {
        { 0, 1, 0 },
        { 2, 4, 1 },
        { 3, 4, 2 },
        { 4, 5, 2 },
        { 5, 8, 4 },
        { 8, 10, 5 },
        { 9, 10, 8 },
        { 10, 11, 8 },
        { 11, 14, 10 },
        { 13, 14, 11 },
        { 14, 17, 11 },
        { 16, 17, 14 },
        { 17, 19, 14 },
        { 18, 19, 17 },
        { 19, 20, 17 },
        { 20, 20, 19 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sampleColumnRight(c.from), c.right) << c.from;
        EXPECT_EQ(sampleColumnLeft(c.from), c.left) << c.from;
    }
    // A group move skips the stops inside a group: these land on 4, 10 and 19, where the tone,
    // noise and volume parts begin.
    EXPECT_EQ(sampleGroupRight(1), 4);
    EXPECT_EQ(sampleGroupRight(11), 19);
    EXPECT_EQ(sampleGroupLeft(14), 10);
    EXPECT_EQ(sampleGroupLeft(10), 4);
    EXPECT_EQ(sampleCaretWidth(5), 3);
    EXPECT_EQ(sampleCaretWidth(11), 2);
    EXPECT_EQ(sampleCaretWidth(14), 2);
    EXPECT_EQ(sampleCaretWidth(19), 1);
    // A click inside a field selects the field's stop, as 6 selects 5; 9 lies between fields and
    // gives -1.
    EXPECT_EQ(sampleColumnOfClick(6), 5);
    EXPECT_EQ(sampleColumnOfClick(16), 14); // the closing bracket
    EXPECT_EQ(sampleColumnOfClick(9), -1);
    EXPECT_EQ(sampleColumnHelp(19), "0-F volume.");
    EXPECT_EQ(sampleColumnHelp(6), "000 - Tone shift value 000-FFF.");
    EXPECT_EQ(sampleColumnHelp(3), "");
}

// Key sequences on one tick: digits (d), Space (' '), + and - (signs),
// ^ and _ (accumulation), in one caret column.
TEST(SampleKeys, SequencesGiveTheirTicks)
{
    struct Case {
        const char* name;
        int column;
        const char* keys;
        bool decimal;
        std::function<bool(const TSampleTick&)> check;
    } cases[] = {
        { "tone digits accumulate", 5, "123", false, [](auto& t) { return t.ToneOffset == 0x123; } },
        { "a fourth digit starts again", 5, "1234", false, [](auto& t) { return t.ToneOffset == 4; } },
        { "tone keeps its sign", 5, "9-12", false, [](auto& t) { return t.ToneOffset == -0x12; } },
        { "space negates the tone", 6, "7 ", false, [](auto& t) { return t.ToneOffset == -7; } },
        { "tone accumulation", 8, "^", false, [](auto& t) { return t.ToneAccumulate; } },
        { "accumulation off", 4, "^_", false, [](auto& t) { return !t.ToneAccumulate; } },
        { "noise offset +16 keeps its sign as +15", 11, "10", false,
            [](auto& t) { return t.ExtraOffset == 15; } },
        { "decimal noise offset +16 as +15", 11, "16", true, [](auto& t) { return t.ExtraOffset == 15; } },
        { "noise offset -16 fits", 11, "3-10", false, [](auto& t) { return t.ExtraOffset == -16; } },
        { "space on -16 gives +15", 11, "3-10 ", false, [](auto& t) { return t.ExtraOffset == 15; } },
        { "plus on -16 gives +15", 11, "3-10+", false, [](auto& t) { return t.ExtraOffset == 15; } },
        { "noise offset above 16 restarts", 11, "11", false, [](auto& t) { return t.ExtraOffset == 1; } },
        { "negative noise offset", 11, "3-9", false, [](auto& t) { return t.ExtraOffset == -9; } },
        { "decimal noise offset", 12, "15", true, [](auto& t) { return t.ExtraOffset == 15; } },
        { "decimal noise ignores letters", 11, "1F", true, [](auto& t) { return t.ExtraOffset == 1; } },
        { "absolute noise", 14, "1E", false, [](auto& t) { return t.ExtraOffset == -2; } },
        { "absolute noise decimal", 15, "31", true, [](auto& t) { return t.ExtraOffset == -1; } },
        { "noise accumulation", 17, "^", false, [](auto& t) { return t.ExtraAccumulate; } },
        { "volume digit", 19, "C", false, [](auto& t) { return t.Amplitude == 12; } },
        { "volume restarts above 15", 19, "12", false, [](auto& t) { return t.Amplitude == 2; } },
        { "slide cycles down", 20, " ", false,
            [](auto& t) { return t.AmplitudeSlide && !t.AmplitudeSlideUp; } },
        { "slide cycles up", 20, "  ", false,
            [](auto& t) { return t.AmplitudeSlide && t.AmplitudeSlideUp; } },
        { "slide cycles off", 19, "   ", false, [](auto& t) { return !t.AmplitudeSlide; } },
        { "plus on the volume slides up", 19, "+", false,
            [](auto& t) { return t.AmplitudeSlide && t.AmplitudeSlideUp; } },
        { "underscore clears the slide", 20, "+_", false, [](auto& t) { return !t.AmplitudeSlide; } },
        { "mask toggles", 1, " ", false, [](auto& t) { return t.NoiseOn && !t.ToneOn; } },
    };
    // A number past its field's range starts again with the digit just typed: 1234 would pass FFF,
    // so the tone becomes 4, and volume 12 is 18 in hex, past 15, so it becomes 2. Noise offsets
    // run from -16 to 15, so +16 is held at 15 while 3, minus, 1, 0 reaches -16. Absolute noise 30
    // is stored as -2 and 31 as -1, the same five bits read as signed.
    for (const auto& c : cases) {
        TSampleTick t;
        // The number typed so far, -1 for none; it is carried from key to key, so it lives outside
        // the inner loop.
        int typed = -1;
        for (const char* k = c.keys; *k; ++k) {
            const char key = *k;
            if (key >= '0' && key <= '9')
                sampleDigit(t, c.column, key - '0', typed, c.decimal);
            else if (key >= 'A' && key <= 'F')
                sampleDigit(t, c.column, key - 'A' + 10, typed, c.decimal);
            else {
                // Other keys end the number. In 9-12 the minus makes -9, and the 1 then begins a
                // new number that takes over the sign, giving -0x12; without the reset the digits
                // would run on from the 9.
                typed = -1;
                if (key == ' ')
                    sampleSpace(t, c.column);
                else if (key == '+' || key == '-')
                    sampleSign(t, c.column, key == '+');
                else if (key == '^' || key == '_')
                    sampleAccumulation(t, c.column, key == '^');
            }
        }
        EXPECT_TRUE(c.check(t)) << c.name;
    }
}

TEST(SampleKeys, OnlyAPositiveSixteenIsReportedAsClamped)
{
    struct Case {
        int start, column, digit1, digit2;
        bool decimal, clamped;
    } cases[] = {
        { 0, 11, 1, 0, false, true }, // +16 hex
        { 0, 11, 1, 6, true, true }, // +16 decimal
        { -3, 11, 1, 0, false, false }, // -16 fits
        { 0, 11, 0, 15, false, false }, // +15
        { 0, 14, 1, 0, false, false }, // absolute noise 16 is no offset
    };
    for (const Case& c : cases) {
        TSampleTick t;
        // The start value supplies the sign that the typed digits inherit, so -3 followed by 1 and
        // 0 becomes -16, which fits.
        t.ExtraOffset = static_cast<int8_t>(c.start);
        int typed = -1;
        // Starts true so that the first digit has to write false itself, not merely leave the flag
        // alone.
        bool clamped = true;
        sampleDigit(t, c.column, c.digit1, typed, c.decimal, &clamped);
        EXPECT_FALSE(clamped);
        sampleDigit(t, c.column, c.digit2, typed, c.decimal, &clamped);
        EXPECT_EQ(clamped, c.clamped) << c.start << " " << c.column << " " << c.digit2;
    }
}

TEST(SampleSound, SilentSamplesAndTheSampleANotePlays)
{
    EXPECT_TRUE(sampleIsSilent(nullptr));
    struct Case {
        const char* what;
        std::function<void(TSample&)> shape;
        bool silent;
    } cases[] = {
        { "a new sample", [](TSample&) {}, true },
        { "tone at volume 15", [](TSample& s) { s.Ticks[0].ToneOn = true, s.Ticks[0].Amplitude = 15; },
            false },
        { "noise at volume 1", [](TSample& s) { s.Ticks[0].NoiseOn = true, s.Ticks[0].Amplitude = 1; },
            false },
        { "volume without tone or noise", [](TSample& s) { s.Ticks[0].Amplitude = 15; }, true },
        { "the envelope alone", [](TSample& s) { s.Ticks[0].EnvelopeOn = true; }, false },
        { "tone at 0 sliding up",
            [](TSample& s) {
                // The volume is 0 at first, but the upward slide can make it audible later, so the
                // sample does not count as silent.
                s.Ticks[0].ToneOn = s.Ticks[0].AmplitudeSlide = s.Ticks[0].AmplitudeSlideUp = true;
            },
            false },
        { "sound only past the length",
            [](TSample& s) {
                s.Length = 2;
                s.Ticks[2].ToneOn = true, s.Ticks[2].Amplitude = 15;
            },
            true },
    };
    for (const Case& c : cases) {
        TSample s;
        c.shape(s);
        EXPECT_EQ(sampleIsSilent(&s), c.silent) << c.what;
    }

    TPattern p;
    p.Lines[2].Channel[1].Sample = 5;
    p.Lines[6].Channel[1].Sample = 7;
    EXPECT_EQ(sampleOfNote(p, 0, 1), 1); // nothing set above: the player's start
    EXPECT_EQ(sampleOfNote(p, 2, 1), 5);
    EXPECT_EQ(sampleOfNote(p, 5, 1), 5);
    EXPECT_EQ(sampleOfNote(p, 9, 1), 7);
    EXPECT_EQ(sampleOfNote(p, 9, 0), 1); // another channel's samples do not count
}

TEST(SampleKeys, PeriodDifferences)
{
    // The column chooses the target. Tone takes the period difference as it is; noise takes a
    // sixteenth of it, so 200 gives 12.5 and 300 gives 18.75, rounded to 19. An out-of-range noise
    // value stores 0 and still returns true; false means the column takes no period.
    TSampleTick t;
    EXPECT_TRUE(sampleSetFromPeriods(t, 5, -300));
    EXPECT_EQ(t.ToneOffset, -300);
    EXPECT_TRUE(sampleSetFromPeriods(t, 11, 200));
    EXPECT_EQ(t.ExtraOffset, 12); // 12.5 rounds to even
    EXPECT_TRUE(sampleSetFromPeriods(t, 11, 300));
    EXPECT_EQ(t.ExtraOffset, 0); // 19 is outside -15..15
    EXPECT_FALSE(sampleSetFromPeriods(t, 19, 10));
}

// Marks ticks 0 to length-1 with tone offsets 1 to length, so after an edit the offset tells where
// a tick came from; ticks past the length hold 0. The length must not exceed 64.
TSample rampSample(int length, int loop)
{
    TSample s;
    s.Length = static_cast<uint8_t>(length);
    s.Loop = static_cast<uint8_t>(loop);
    for (int i = 0; i < MaxSampleLength; ++i)
        s.Ticks[static_cast<size_t>(i)].ToneOffset = static_cast<int16_t>(i < length ? i + 1 : 0);
    return s;
}

TEST(SampleRows, InsertDeletePasteAndEnds)
{
    TSample s = rampSample(4, 2);
    ASSERT_TRUE(insertSampleTick(s, 1));
    // The marks now read 1 2 2 3 4. The loop moves from 2 to 3 and so still starts at the tick
    // marked 3.
    EXPECT_EQ(s.Length, 5);
    EXPECT_EQ(s.Loop, 3);
    EXPECT_EQ(s.Ticks[1].ToneOffset, 2); // the row keeps a copy
    EXPECT_EQ(s.Ticks[2].ToneOffset, 2);
    EXPECT_EQ(s.Ticks[4].ToneOffset, 4);
    EXPECT_FALSE(insertSampleTick(s, 5)); // grey rows take nothing

    // At full length an insert still succeeds: the ticks shift down and the one marked 64 is lost.
    TSample full = rampSample(64, 0);
    ASSERT_TRUE(insertSampleTick(full, 0));
    EXPECT_EQ(full.Length, 64);
    EXPECT_EQ(full.Ticks[63].ToneOffset, 63); // the last one fell off

    // Row 3 is the final tick, so its deletion is refused. Deleting row 1 leaves 1 3 4, and the
    // loop follows its tick from 3 to 2.
    TSample d = rampSample(4, 3);
    EXPECT_FALSE(deleteSampleTick(d, 3)); // the last tick stays
    ASSERT_TRUE(deleteSampleTick(d, 1));
    EXPECT_EQ(d.Length, 3);
    EXPECT_EQ(d.Loop, 2);
    EXPECT_EQ(d.Ticks[1].ToneOffset, 3);
    EXPECT_EQ(d.Ticks[63], TSampleTick {});

    TSample p = rampSample(2, 0);
    std::vector<TSampleTick> three(3);
    three[0].Amplitude = 9;
    ASSERT_TRUE(pasteSampleTicks(p, 62, three)); // the third is dropped
    EXPECT_EQ(p.Length, 64);
    EXPECT_EQ(p.Ticks[62].Amplitude, 9);

    // Ending at row 4 makes the length 5; loop 8 now lies outside and is pulled back to the last
    // tick, 4.
    TSample e = rampSample(10, 8);
    ASSERT_TRUE(sampleEndAtRow(e, 4));
    EXPECT_EQ(e.Length, 5);
    EXPECT_EQ(e.Loop, 4);
}

TEST(SampleRows, Unloop)
{
    // The count is the number of extra passes written out, 0 meaning until the sample is full. The
    // loop moves on by one loop body a pass: 4/2/3 has a body of 2 ticks, so 6 ticks are added and
    // the loop goes from 2 to 8. Where the 64 ticks run out, the loop ends up on the final tick,
    // 63.
    struct Case {
        int length, loop, count, newLength, newLoop;
    } cases[] = {
        { 4, 2, 1, 6, 4 }, // ticks 2 and 3 copied to 4 and 5
        { 4, 2, 3, 10, 8 },
        { 4, 1, 0, 64, 63 }, // until full
        { 60, 58, 5, 64, 63 }, // fills up on the way
        { 5, 4, 2, 7, 6 },
    };
    for (const auto& c : cases) {
        TSample s = rampSample(c.length, c.loop);
        ASSERT_TRUE(unloopSample(s, c.count));
        EXPECT_EQ(s.Length, c.newLength) << c.length << "/" << c.loop << "/" << c.count;
        EXPECT_EQ(s.Loop, c.newLoop) << c.length << "/" << c.loop << "/" << c.count;
        // Added ticks repeat the loop body: for 4/1/0 the marks after the fourth tick run 2 3 4 2
        // 3 4 and so on.
        for (int i = c.length; i < s.Length; ++i)
            EXPECT_EQ(s.Ticks[static_cast<size_t>(i)].ToneOffset,
                c.loop + 1 + (i - c.length) % (c.length - c.loop));
    }
    TSample full = rampSample(64, 3);
    EXPECT_FALSE(unloopSample(full, 1));
}

TEST(OrnamentSteps, DigitsInsertDeleteAndChords)
{
    // Steps are typed in decimal, so 1 then 2 makes 12. That 12 is still held when the next call
    // adds its 9, which is how 129 comes about.
    int typed = -1;
    int step = 0;
    for (int d : { 1, 2 })
        step = ornamentDigit(step, d, typed);
    EXPECT_EQ(step, 12);
    step = ornamentDigit(-12, 9, typed); // 129 > 96: starts again, sign kept
    EXPECT_EQ(step, -9);

    TOrnament o;
    o.Length = 3;
    o.Loop = 1;
    o.Steps[0] = 1, o.Steps[1] = 2, o.Steps[2] = 3;
    // 1 2 3 becomes 1 2 2 3, and the loop follows from 1 to 2. Deleting step 0 then brings the
    // loop back to 1, and the last slot reads 0.
    ASSERT_TRUE(insertOrnamentStep(o, 1));
    EXPECT_EQ(o.Length, 4);
    EXPECT_EQ(o.Loop, 2);
    EXPECT_EQ(o.Steps[1], 2);
    EXPECT_EQ(o.Steps[3], 3);
    ASSERT_TRUE(deleteOrnamentStep(o, 0));
    EXPECT_EQ(o.Length, 3);
    EXPECT_EQ(o.Loop, 1);
    EXPECT_EQ(o.Steps[0], 2);
    EXPECT_EQ(o.Steps[254], 0);

    TOrnament longest;
    longest.Length = MaxOrnamentLength;
    // A full ornament refuses an insert, whereas a full sample accepts one and loses its last
    // tick.
    EXPECT_FALSE(insertOrnamentStep(longest, 3));
    ASSERT_TRUE(pasteOrnamentSteps(longest, 250, std::vector<int8_t>(10, 5)));
    EXPECT_EQ(longest.Steps[254], 5);
    EXPECT_EQ(longest.Steps[255], 0); // beyond 254 dropped

    // Marks are indexed by note, and each step is the distance from the lowest one: 36, 40 and 43
    // give 0, 4 and 7.
    ChordMarks chord {};
    chord[36] = chord[40] = chord[43] = true; // C-4, E-4, G-4
    const TOrnament c = chordOrnament(chord);
    EXPECT_EQ(c.Length, 3);
    EXPECT_EQ(c.Loop, 0);
    EXPECT_EQ(c.Steps[0], 0);
    EXPECT_EQ(c.Steps[1], 4);
    EXPECT_EQ(c.Steps[2], 7);
}

// A module with sample 1 and ornament 1 filled in, and an editor working on it. The module is
// declared before the editor because members are built in declaration order. The view stands in
// for the window's state: a test changes it, and later edits record it.
struct Fixture {
    std::unique_ptr<TModule> module = NewModule();
    ModuleEditor edit { module };
    UndoContext view;
    Fixture()
    {
        edit.setViewSource([this] { return view; });
        TSample& s = module->ensureSample(1);
        s.Length = 4;
        s.Loop = 2;
        s.Ticks[0].ToneOn = true;
        s.Ticks[0].Amplitude = 15;
        TOrnament& o = module->ensureOrnament(1);
        o.Length = 3;
        o.Steps[1] = 4;
        o.Steps[2] = 7;
    }
};

// Absent samples and ornaments count as their defaults: a length or tick
// change creates one, and undo leaves it (at its defaults) in place.
bool sameInstruments(const TModule& a, const TModule& b)
{
    // Works on clones because filling in the absent slots would alter the modules under test.
    auto x = CloneModule(a), y = CloneModule(b);
    for (int n = 1; n <= MaxSample; ++n)
        x->ensureSample(n), y->ensureSample(n);
    for (int n = 1; n <= MaxOrnament; ++n)
        x->ensureOrnament(n), y->ensureOrnament(n);
    return ModulesEqual(*x, *y);
}

TEST(InstrumentUndo, EveryKindUndoesAndRedoesToIdenticalModules)
{
    using Op = std::function<void(Fixture&)>;
    auto tick = [](int volume) {
        TSampleTick t;
        t.Amplitude = static_cast<uint8_t>(volume);
        t.NoiseOn = true;
        return t;
    };
    // Each operation runs on a Fixture of its own, so its effect can be read from that starting
    // state: setting sample 1 to length 2 leaves loop 2 outside, and undo has to bring back both
    // values.
    const std::pair<const char*, Op> ops[] = {
        { "tick (24)", [&](Fixture& f) { f.edit.SetSampleTick(1, 2, tick(9)); } },
        { "tick of an absent sample", [&](Fixture& f) { f.edit.SetSampleTick(7, 0, tick(3)); } },
        { "sample length (19) moves the loop",
            [](Fixture& f) { ASSERT_TRUE(f.edit.SetSampleLength(1, 2)); } },
        { "sample length grows", [](Fixture& f) { ASSERT_TRUE(f.edit.SetSampleLength(1, 40)); } },
        { "sample loop (20)", [](Fixture& f) { ASSERT_TRUE(f.edit.SetSampleLoop(1, 0)); } },
        { "loaded sample (1)",
            [](Fixture& f) {
                auto s = std::make_unique<TSample>();
                s->Length = 9;
                f.edit.ReplaceSample(1, std::move(s));
            } },
        { "sample into an absent slot",
            [](Fixture& f) {
                // A disabled sample differs from the default that sameInstruments puts in empty
                // slots, so the comparison can see this edit.
                auto s = std::make_unique<TSample>();
                s->Enabled = false;
                f.edit.ReplaceSample(5, std::move(s));
            } },
        { "copied sample (5)", [](Fixture& f) { ASSERT_TRUE(f.edit.CopySample(1, 3)); } },
        { "step (23)", [](Fixture& f) { f.edit.SetOrnamentStep(1, 1, -12); } },
        { "ornament length (21)", [](Fixture& f) { ASSERT_TRUE(f.edit.SetOrnamentLength(1, 200)); } },
        { "ornament loop (22)", [](Fixture& f) { ASSERT_TRUE(f.edit.SetOrnamentLoop(1, 2)); } },
        { "loaded ornament (2)",
            [](Fixture& f) {
                ChordMarks m {};
                m[10] = m[13] = m[17] = true;
                f.edit.ReplaceOrnament(1, std::make_unique<TOrnament>(chordOrnament(m)));
            } },
        { "generated ornament (3)",
            [](Fixture& f) {
                auto o = std::make_unique<TOrnament>();
                o->Steps[0] = 12;
                f.edit.ReplaceOrnament(2, std::move(o), UndoKind::GeneratedOrnament);
            } },
        { "copied ornament (4)", [](Fixture& f) { ASSERT_TRUE(f.edit.CopyOrnament(1, 15)); } },
        { "a session",
            [&](Fixture& f) {
                // Edits to samples 1 to 3 and ornament 1 are interleaved, and the copy at the end
                // overwrites the edited sample 1. Undo has to run strictly backwards, restoring
                // that sample before its earlier ticks.
                for (int i = 0; i < 20; ++i) {
                    f.edit.SetSampleTick(1 + i % 3, i, tick(i % 16));
                    f.edit.SetOrnamentStep(1, i, i - 10);
                    f.edit.SetSampleLength(2, 1 + i);
                    f.edit.SetOrnamentLoop(1, i);
                }
                f.edit.CopySample(2, 1);
            } },
    };
    for (const auto& [name, op] : ops) {
        Fixture f;
        const auto original = CloneModule(*f.module);
        op(f);
        const auto edited = CloneModule(*f.module);
        // This check and the next make sure the operation was recorded and changed something; a
        // call that did nothing would pass the undo checks below.
        ASSERT_GT(f.edit.undo.count(), 0u) << name;
        EXPECT_FALSE(sameInstruments(*edited, *original)) << name;
        test::undoAll(f.edit);
        EXPECT_TRUE(sameInstruments(*f.module, *original)) << name;
        test::redoAll(f.edit);
        EXPECT_TRUE(sameInstruments(*f.module, *edited)) << name;
    }
}

// Thousands of random sample and ornament edits: a full undo gives back the
// original instruments, a full redo the edited ones.
TEST(InstrumentUndo, RandomEditsUndoAndRedoCompletely)
{
    Fixture f;
    // The fixed seed repeats the same edits from run to run of one build. Another build may draw
    // differently, since the standard leaves open the distribution's algorithm and the order in
    // which arguments are evaluated.
    std::mt19937 rng(2024);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const auto original = CloneModule(*f.module);
    for (int i = 0; i < 3000; ++i) {
        const int n = pick(1, 4), o = pick(1, 3);
        switch (pick(0, 8)) {
        case 0:
        case 1: {
            TSampleTick t;
            int typed = -1;
            t.Amplitude = static_cast<uint8_t>(pick(0, 15));
            sampleDigit(t, pick(4, 19), pick(0, 15), typed, pick(0, 1));
            sampleSpace(t, pick(0, 20));
            f.edit.SetSampleTick(n, pick(0, 63), t);
            break;
        }
        case 2:
            f.edit.SetSampleLength(n, pick(1, 64));
            break;
        case 3:
            f.edit.SetSampleLoop(n, pick(0, 63));
            break;
        case 4: {
            // Row edits work on a copy, a default sample if the slot is empty, and go back through
            // ReplaceSample only when they return true. Insert, delete and unloop are equally
            // likely, at one in three.
            const TSample* s = f.module->sample(n);
            TSample copy = s ? *s : TSample {};
            if (pick(0, 2) == 0  ? insertSampleTick(copy, pick(0, 63))
                    : pick(0, 1) ? deleteSampleTick(copy, pick(0, 63))
                                 : unloopSample(copy, pick(0, 3)))
                f.edit.ReplaceSample(n, std::make_unique<TSample>(copy));
            break;
        }
        case 5:
            f.edit.SetOrnamentStep(o, pick(0, 254), pick(-96, 96));
            break;
        case 6:
            if (pick(0, 1))
                f.edit.SetOrnamentLength(o, pick(1, 255));
            else
                f.edit.SetOrnamentLoop(o, pick(0, 254));
            break;
        case 7:
            if (pick(0, 1))
                f.edit.CopySample(n, pick(1, 4));
            else
                f.edit.CopyOrnament(o, pick(1, 3));
            break;
        case 8: {
            const TOrnament* orn = f.module->ornament(o);
            TOrnament copy = orn ? *orn : TOrnament {};
            if (pick(0, 1) ? insertOrnamentStep(copy, pick(0, 254)) : deleteOrnamentStep(copy, pick(0, 254)))
                f.edit.ReplaceOrnament(o, std::make_unique<TOrnament>(copy));
            break;
        }
        }
    }
    // Taken before the undo, as it is the state the redo must arrive at.
    const auto edited = CloneModule(*f.module);
    test::undoAll(f.edit);
    EXPECT_TRUE(sameInstruments(*f.module, *original));
    test::redoAll(f.edit);
    EXPECT_TRUE(sameInstruments(*f.module, *edited));
}

TEST(InstrumentUndo, EntriesCarryTheirEditorViews)
{
    Fixture f;
    // The view is set before the edits because the editor asks for it as it records. Nothing moves
    // the caret in between, so Before and After show the same one.
    f.view.sample = 1;
    f.view.sampleView.SampleFirstRow = 3;
    f.view.sampleView.SampleCaretRow = 7;
    f.view.sampleView.SampleCaretColumn = 19;
    f.view.ornamentView.OrnamentCaret = 33;
    f.view.ornamentView.OrnamentScroll = 16;
    TSampleTick loud;
    loud.Amplitude = 15;
    f.edit.SetSampleTick(1, 7, loud);
    f.edit.SetOrnamentStep(1, 33, 5);
    f.edit.SetSampleLength(1, 3);
    const TUndoEntry& tick = f.edit.undo.entry(0);
    EXPECT_EQ(tick.Kind, UndoKind::SampleTick);
    EXPECT_EQ(tick.Line, 7);
    EXPECT_EQ(tick.Number, 1);
    EXPECT_EQ(tick.Before.SampleCaretColumn, 19);
    EXPECT_EQ(tick.After.SampleFirstRow, 3);
    const TUndoEntry& step = f.edit.undo.entry(1);
    EXPECT_EQ(step.Kind, UndoKind::OrnamentStep);
    EXPECT_EQ(step.Line, 33);
    EXPECT_EQ(step.Before.OrnamentScroll, 16);
    const TUndoEntry& length = f.edit.undo.entry(2);
    // The length went from 4 to 3; loop 2 is still the last tick, so it stays.
    EXPECT_EQ(length.Before.Value, 4);
    EXPECT_EQ(length.Before.Loop, 2);
    EXPECT_EQ(length.After.Loop, 2);
    // Unchanged values and out-of-range numbers record nothing.
    f.edit.SetSampleLength(1, 3);
    f.edit.SetSampleTick(1, 7, loud);
    f.edit.SetSampleLength(9, 1); // length 1 on an absent sample
    f.edit.SetOrnamentStep(16, 0, 1);
    f.edit.CopySample(4, 4);
    EXPECT_EQ(f.edit.undo.count(), 3u);
    EXPECT_EQ(f.module->sample(9), nullptr);
}

TEST(InstrumentUndo, TestLinesAreNeitherRecordedNorModifications)
{
    Fixture f;
    struct Counter : EditListener {
        int modified = 0;
        void moduleModified() override { ++modified; }
    } counter;
    f.edit.setListener(&counter);
    TPatternLine l;
    l.Channel[0].Note = 50;
    f.edit.SetTestLine(1, l);
    // The line has reached the module, so the zero counts below are not due to a write that did
    // nothing.
    EXPECT_EQ(f.module->pattern(TestPattern)->Lines[1].Channel[0].Note, 50);
    EXPECT_EQ(f.edit.undo.count(), 0u);
    EXPECT_EQ(counter.modified, 0);
}

// The playback thread's view of the module: whole ticks under the lock while
// the window thread edits. Run under ThreadSanitizer (scripts/tsan.sh), an
// unguarded write or read is reported as a race.
TEST(InstrumentEditing, PlaybackReadsTheModuleConsistentlyWhileItIsEdited)
{
    Fixture f;
    TPattern& test = f.module->ensurePattern(TestPattern);
    test.Lines[1].Channel[0].Sample = 1;
    std::atomic<bool> stop { false };
    std::atomic<int> ticks { 0 };
    PlayerEngine player;
    {
        // Held for this block alone: the player is set up before its thread starts, and the lock
        // is let go before the edits begin.
        const ModuleDataLock lock;
        player.SelectPlayer(f.module.get(), 1);
        player.SetCurrentPattern(TestPattern);
        player.SetCurrentLine(1);
        player.StepLine();
    }
    std::thread playback([&] {
        while (!stop.load()) {
            // Taken afresh for each tick and released at the end of the pass, which gives the
            // editing thread its turn between ticks.
            const ModuleDataLock lock;
            player.ComputeFrame();
            ticks.fetch_add(1);
        }
    });
    // This thread takes no lock here, so the editor's own methods have to guard their writes. The
    // edits hit what is being played: sample 1, its length, ornament 1 and the test line.
    for (int i = 0; i < 2000; ++i) {
        TSampleTick t;
        t.Amplitude = static_cast<uint8_t>(i % 16);
        t.ToneOn = true;
        f.edit.SetSampleTick(1, i % 4, t);
        f.edit.SetSampleLength(1, 1 + i % 8);
        f.edit.SetOrnamentStep(1, i % 3, i % 12);
        if (i % 100 == 0)
            f.edit.ReplaceSample(1, std::make_unique<TSample>(*f.module->sample(1)));
        TPatternLine l = f.module->pattern(TestPattern)->Lines[1];
        l.Channel[0].Ornament = static_cast<uint8_t>(i % 2);
        f.edit.SetTestLine(1, l);
        if (i % 200 == 0) {
            TUndoEntry* e = f.edit.undo.stepBack();
            if (e)
                f.edit.replay(*e, true);
        }
    }
    // The edits may finish before the other thread has had much time, so the run goes on until 100
    // ticks have been computed.
    while (ticks.load() < 100)
        std::this_thread::yield();
    // The join must come before the player and module leave scope, as the thread uses both by
    // reference.
    stop.store(true);
    playback.join();
    EXPECT_GE(ticks.load(), 100);
}

} // namespace
} // namespace zk
