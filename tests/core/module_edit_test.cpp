// The editing layer: digit merging, note keys, AutoEnv, line operations, the
// slide calculator, and undo/redo bringing back whole modules.
#include <gtest/gtest.h>

#include <random>

#include "core/module_edit.h"
#include "core/module_lock.h"
#include "core/note_tables.h"
#include "core/pattern_tools.h"
#include "tests/core/undo_walk.h"

namespace zk {
namespace {

// Stands in for the player and window side of the editor. Fixture installs it as the listener, so
// a test can see which callbacks a change set off.
struct Recorder : EditListener {
    int modified = 0, times = 0;
    std::vector<std::pair<int, int>> replaced;
    void moduleModified() override { ++modified; }
    void songTimeChanged() override { ++times; }
    // Keeps channel and old note in call order, so the first pair belongs to the first note that
    // was overwritten.
    void noteReplaced(int c, int n) override { replaced.emplace_back(c, n); }
};

// Modules compared with absent patterns as empty ones: entries create the
// patterns they write to, and undo leaves them (empty) in place.
bool sameSong(const TModule& a, const TModule& b)
{
    // Works on clones because ensurePattern adds patterns, and the modules being compared must
    // stay as the test left them.
    auto x = CloneModule(a), y = CloneModule(b);
    // The bound is inclusive. Once both clones hold each pattern up to MaxPattern, one that is
    // absent on one side and empty on the other no longer counts as a difference.
    for (int p = 0; p <= MaxPattern; ++p) {
        x->ensurePattern(p);
        y->ensurePattern(p);
    }
    return ModulesEqual(*x, *y);
}

// Declaration order matters: members are initialised from top to bottom and edit is built from
// module, so module has to come first.
struct Fixture {
    std::unique_ptr<TModule> module = NewModule();
    ModuleEditor edit { module };
    Recorder rec;
    UndoContext view;
    Fixture()
    {
        edit.setListener(&rec);
        // The lambda reads view when the editor asks for it, so a test can change f.view after
        // construction and the next recorded entry sees the new values.
        edit.setViewSource([this] { return view; });
        // Pattern 0 and the single position are written straight into the module, not through
        // edit, so each test starts with an empty undo list.
        module->ensurePattern(0);
        module->Positions.Length = 1;
    }
    // Goes to the pattern without a null check, so pattern p must exist already. Writes through
    // the returned reference skip the undo list, which is how tests seed cells.
    TPatternLine& line(int l, int p = 0) { return module->pattern(p)->Lines[static_cast<size_t>(l)]; }
};

// A typed digit replaces one digit of the field and leaves the others: 0x1234 with A in column 3
// becomes 0x123A. Decimal noise is capped afterwards, so 30 with 5 in the units column makes 35
// and ends as 31.
TEST(FieldDigits, MergeByColumn)
{
    struct Case {
        int column, old, digit;
        bool dec;
        int expected;
    } cases[] = {
        { 0, 0x1234, 0xA, false, 0xA234 }, // envelope digits, high to low
        { 3, 0x1234, 0xA, false, 0x123A }, { 5, 0x03, 1, false, 0x13 }, // noise high digit
        { 6, 0x13, 0xF, false, 0x1F }, { 5, 0, 3, true, 30 }, // decimal noise: tens then units, limited to 31
        { 6, 30, 5, true, 31 }, { 6, 12, 14, true, 11 }, // the first decimal digit of 14
        { 12, 5, 16, false, 16 }, // sample "G"
        { 19, 0x34, 0xA, false, 0xA4 }, // parameter high digit
        { 20, 0x34, 0xA, false, 0x3A }, { 31, 0, 0xB, false, 0xB }, // command of display column 1
    };
    // mergeDigit takes the old value before the column, while Case lists the column first.
    // Swapping the two would still compile, as both are ints.
    for (const auto& c : cases)
        EXPECT_EQ(mergeDigit(c.old, c.column, c.digit, c.dec), c.expected) << "column " << c.column;
}

TEST(FieldDigits, LimitsAndKeys)
{
    // Noise ends at 31, which is 0x1F, so its high digit is at most 1 in hex and, on the next
    // line, at most 3 in decimal.
    EXPECT_EQ(maxDigitOfColumn(5, false), 1);
    EXPECT_EQ(maxDigitOfColumn(5, true), 3);
    // Column 26 is a sample, a single digit up to 31, and sits 14 columns after the sample in
    // column 12. The fields repeat at that distance for each display column, so 20 and 48 are both
    // low parameter digits.
    EXPECT_EQ(maxDigitOfColumn(26, false), 31);
    EXPECT_EQ(maxDigitOfColumn(13, false), 15);
    // Letters carry on after 9, with A as 10, so G is 16 and W, 22 letters after A, is 32.
    EXPECT_EQ(digitOfKey('G'), 16);
    EXPECT_EQ(digitOfKey('W'), 32); // beyond a sample's 31: refused by the caller
    EXPECT_EQ(digitOfKey(';'), -1);
    // Column 7 lies between the noise digits in 5 and 6 and the first note column, and takes no
    // digit.
    EXPECT_EQ(fieldOfColumn(7), CellField::None);
    EXPECT_EQ(fieldOfColumn(36), CellField::Note);
    EXPECT_EQ(fieldOfColumn(48), CellField::ParameterLow);
}

// The pitch is (octave - 1) * 12 + v, so key 0 in octave 4 gives 36 and key 11 in octave 8 gives
// 95, the highest. Shift adds 12 and Ctrl+Shift takes 12 away. A result outside 0 to 95 yields
// Nothing instead of being clamped.
TEST(NoteKeys, OctavesModifiersAndSpecials)
{
    struct Case {
        int v, octave;
        bool shift, ctrl, alt;
        NoteKey::Kind kind;
        int value;
    } cases[] = {
        { 0, 4, false, false, false, NoteKey::Note, 36 }, // C-4
        { 0, 4, true, false, false, NoteKey::Note, 48 }, // Shift: an octave up
        { 0, 4, true, true, false, NoteKey::Note, 24 }, // Ctrl+Shift: down
        { 0, 4, false, true, false, NoteKey::Note, 36 }, // Ctrl alone leaves it
        { 0, 4, true, false, true, NoteKey::Note, 36 }, // Shift+Alt is another set
        { 12, 8, false, false, false, NoteKey::Nothing, 0 }, // beyond B-8
        { 11, 8, false, false, false, NoteKey::Note, 95 },
        { 0, 1, true, true, false, NoteKey::Nothing, 0 }, // below C-1
        { 35, 4, false, false, false, NoteKey::Octave, 3 },
        { 254, 4, false, false, false, NoteKey::Note, NoteRelease },
        { 255, 4, false, false, false, NoteKey::Note, NoteEmpty },
        { 253, 4, false, false, false, NoteKey::Nothing, 0 },
    };
    for (const auto& c : cases) {
        const NoteKey k = noteOfKey(c.v, c.octave, c.shift, c.ctrl, c.alt);
        EXPECT_EQ(k.kind, c.kind) << c.v;
        // Value is compared only for kinds that carry one. For Nothing, the 0 in the table is just
        // a filler.
        if (k.kind != NoteKey::Nothing) {
            EXPECT_EQ(k.value, c.value) << c.v;
        }
    }
}

// The envelope period is the note's period times the ratio, divided by 16 for types 8 and 12 and
// by 32 for type 10. Type 9 gives no result, and neither does a release, which has no pitch.
TEST(AutoEnv, ShapesAndRatios)
{
    TChannelCell cell;
    cell.Note = 36;
    cell.EnvelopeType = 8;
    const int p8 = *autoEnvelope(2, cell, 1, 1);
    // nearbyint follows the current rounding mode, by default half to even, so a quotient of 2.5
    // becomes 2. An expectation that rounded halves up could differ by one.
    EXPECT_EQ(p8, static_cast<int>(std::nearbyint(NotePeriod(2, 36) / 16.0)));
    cell.EnvelopeType = 10;
    EXPECT_EQ(*autoEnvelope(2, cell, 1, 1), static_cast<int>(std::nearbyint(NotePeriod(2, 36) / 32.0)));
    cell.EnvelopeType = 12;
    EXPECT_EQ(
        *autoEnvelope(2, cell, 3, 4), static_cast<int>(std::nearbyint(NotePeriod(2, 36) * 3 / 4.0 / 16.0)));
    cell.EnvelopeType = 9;
    EXPECT_FALSE(autoEnvelope(2, cell, 1, 1));
    cell.EnvelopeType = 8;
    cell.Note = NoteRelease;
    EXPECT_FALSE(autoEnvelope(2, cell, 1, 1));
    // At a ratio of 1:1, envelopeOfNote has to agree with the plain table conversion.
    EXPECT_EQ(envelopeOfNote(2, 48, 1, 1), EnvelopePeriodFromNote(2, 48));
}

TEST(ModuleEditor, CellWritersRecordAndNotify)
{
    Fixture f;
    // Seeds the old note directly, so ChangeNote has something to replace and the undo count still
    // starts from zero.
    f.line(3).Channel[1].Note = 20;
    f.edit.ChangeNote(0, 3, 40, 1);
    EXPECT_EQ(f.line(3).Channel[1].Note, 40);
    ASSERT_EQ(f.rec.replaced.size(), 1u);
    EXPECT_EQ(f.rec.replaced[0], std::make_pair(1, 20)); // the replaced note goes to the player
    f.edit.ChangeTracks(0, 3, true, 5, 26, 1, false); // sample 5 in channel B
    f.edit.ChangeTracks(0, 3, true, 5, 26, 1, false); // same value: nothing recorded
    EXPECT_EQ(f.edit.undo.count(), 2u);
    EXPECT_EQ(f.edit.lastNoteParams[1].sample, 5);
    EXPECT_EQ(f.edit.lastNoteParams[1].line, 3);
    f.edit.ChangeTracks(0, 3, true, 11, 31, 1, false); // command: the song time is recomputed
    // Checks only that the callback came at least once, as the number of recomputations is not
    // part of the rule.
    EXPECT_GE(f.rec.times, 1);
    // Outside the pattern range, or a pattern that is absent: nothing.
    f.edit.ChangeNote(5, 0, 10, 0);
    f.edit.ChangeNote(0, 300, 10, 0);
    // 120 is above 95, the highest pitch, and is refused too. The count of 3 below is therefore
    // the note, the sample and the command.
    f.edit.ChangeNote(0, 1, 120, 0);
    EXPECT_EQ(f.edit.undo.count(), 3u);
}

TEST(ModuleEditor, NoteWithAutoEnvIsTwoSteps)
{
    Fixture f;
    f.line(0).Channel[0].EnvelopeType = 8;
    f.edit.ChangeNote(0, 0, 36, 0);
    f.edit.DoAutoEnv(0, 0, 0, true, 1, 1);
    EXPECT_EQ(f.edit.undo.count(), 2u);
    // One undo takes two calls: stepBack moves the list back and hands out the entry, then replay
    // with true writes its old values into the module.
    TUndoEntry* e = f.edit.undo.stepBack();
    f.edit.replay(*e, true);
    EXPECT_EQ(f.line(0).Envelope, 0); // the envelope goes first
    EXPECT_EQ(f.line(0).Channel[0].Note, 36);
}

TEST(ModuleEditor, LastNoteParamsFillOnlyEmptyCells)
{
    Fixture f;
    // The last four values are sample, ornament, volume and envelope type, in the order the checks
    // below read them.
    f.edit.lastNoteParams[2] = { 0, 3, 4, 9, 12 };
    f.edit.ChangeNote(0, 5, 30, 2);
    f.edit.FillLastNoteParams(0, 5, 2);
    const TChannelCell& c = f.line(5).Channel[2];
    EXPECT_EQ(c.Sample, 3);
    EXPECT_EQ(c.Ornament, 4);
    EXPECT_EQ(c.Volume, 9);
    EXPECT_EQ(c.EnvelopeType, 12);
    f.line(6).Channel[2].Volume = 1;
    f.edit.FillLastNoteParams(0, 6, 2);
    EXPECT_EQ(f.line(6).Channel[2].Sample, 0);
    test::undoAll(f.edit);
    EXPECT_TRUE(ModulesEqual(
        *f.module, *[] {
            auto m = NewModule();
            m->ensurePattern(0);
            m->Positions.Length = 1;
            m->pattern(0)->Lines[6].Channel[2].Volume = 1;
            return m;
        }()));
}

TEST(ModuleEditor, LineOperationsAtThePatternEnds)
{
    Fixture f;
    TPattern& p = *f.module->pattern(0);
    // Fills all the stored lines, not just those within the pattern's length, because inserting
    // and deleting also shift the lines beyond it. The remainders keep noise within 0 to 31 and
    // notes within 0 to 95.
    for (int l = 0; l < MaxPatternLength; ++l) {
        p.Lines[static_cast<size_t>(l)].Noise = static_cast<uint8_t>(l % 32);
        p.Lines[static_cast<size_t>(l)].Envelope = static_cast<uint16_t>(l);
        p.Lines[static_cast<size_t>(l)].Channel[1].Note = static_cast<uint8_t>(l % 96);
    }
    // This has to be a copy: p is a reference into the live module and changes with each operation
    // below.
    const TPattern before = p;
    ASSERT_TRUE(f.edit.LineOperation(ModuleEditor::LineOp::Insert, 0, 0, LineScope::Noise, 0));
    EXPECT_EQ(p.Lines[0].Noise, 0);
    EXPECT_EQ(p.Lines[1].Noise, 0); // line 0's old noise
    EXPECT_EQ(p.Lines[255].Noise, 254 % 32); // line 255's content is lost
    EXPECT_EQ(p.Lines[1].Envelope, 1); // other groups stay
    ASSERT_TRUE(f.edit.LineOperation(ModuleEditor::LineOp::Delete, 0, 63, LineScope::Channel, 1));
    EXPECT_EQ(p.Lines[63].Channel[1].Note, 64);
    EXPECT_EQ(p.Lines[255].Channel[1].Note, NoteEmpty);
    ASSERT_TRUE(f.edit.LineOperation(ModuleEditor::LineOp::Clear, 0, 10, LineScope::WholeLine, 0));
    EXPECT_EQ(p.Lines[10], TPatternLine {});
    // Line 64 lies beyond the pattern's length: refused.
    EXPECT_FALSE(f.edit.LineOperation(ModuleEditor::LineOp::Insert, 0, 64, LineScope::WholeLine, 0));
    test::undoAll(f.edit);
    EXPECT_EQ(*f.module->pattern(0), before); // including the lines beyond the length
}

// The step is the difference in period spread over the ticks between the notes: 4 lines at speed 3
// are 12 ticks. The division is integral, so a remainder is dropped and the slide may stop just
// short of the target.
TEST(ModuleEditor, SlideCalculator)
{
    Fixture f;
    f.module->Speed = 3;
    f.line(0).Channel[0].Note = 36;
    f.line(4).Channel[0].Note = 48;
    ASSERT_TRUE(f.edit.SlideToNextNote(0, 0, 0));
    const TChannelCell& c = f.line(0).Channel[0];
    EXPECT_EQ(c.Command, CmdToneSlideUp); // upwards: the period falls
    EXPECT_EQ(c.Delay, 1);
    // The parameter is positive although the period falls, as the direction is carried by the
    // command. The expectation uses note table 2, the one a new module has here.
    EXPECT_EQ(c.Parameter, (NotePeriod(2, 36) - NotePeriod(2, 48)) / (4 * 3));
    f.line(8).Channel[1].Note = 50;
    f.line(9).Channel[1].Note = 50;
    EXPECT_FALSE(f.edit.SlideToNextNote(0, 8, 1)); // the same note
    EXPECT_FALSE(f.edit.SlideToNextNote(0, 9, 1)); // none after
}

TEST(ModuleEditor, RedoDiscardedByANewChange)
{
    Fixture f;
    for (int l = 0; l < 5; ++l)
        f.edit.ChangeNote(0, l, l, 0);
    // Undoes three of the five notes, leaving two. The new note then cuts off the three redo
    // entries and becomes the third.
    for (int i = 0; i < 3; ++i)
        f.edit.replay(*f.edit.undo.stepBack(), true);
    EXPECT_TRUE(f.edit.undo.canRedo());
    f.edit.ChangeNote(0, 10, 10, 0);
    EXPECT_FALSE(f.edit.undo.canRedo());
    EXPECT_EQ(f.edit.undo.count(), 3u);
    EXPECT_EQ(f.edit.undo.stepForward(), nullptr); // redo at the end does nothing
    test::undoAll(f.edit);
    EXPECT_EQ(f.edit.undo.stepBack(), nullptr); // undo at the start does nothing
}

// Every recorded kind the editing layer makes: undo gives the module before,
// redo the module after.
TEST(ModuleEditor, EveryKindUndoesAndRedoesToIdenticalModules)
{
    using Op = std::function<void(Fixture&)>;
    const std::pair<const char*, Op> ops[] = {
        { "note", [](Fixture& f) { f.edit.ChangeNote(0, 2, 50, 2); } },
        { "envelope", [](Fixture& f) { f.edit.ChangeTracks(0, 2, true, 7, 1, 0, false); } },
        { "noise", [](Fixture& f) { f.edit.ChangeTracks(0, 2, true, 1, 5, 0, false); } },
        { "parameter", [](Fixture& f) { f.edit.ChangeTracks(0, 2, true, 9, 47, 2, false); } },
        { "speed", [](Fixture& f) { f.edit.SetSpeed(6); } },
        { "pattern length", [](Fixture& f) { f.edit.SetPatternLength(0, 32); } },
        { "new pattern's length", [](Fixture& f) { f.edit.SetPatternLength(7, 16); } },
        { "title", [](Fixture& f) { f.edit.SetTitle("Song"); } },
        { "author", [](Fixture& f) { f.edit.SetAuthor("Me"); } },
        { "note table", [](Fixture& f) { f.edit.SetNoteTable(1); } },
        { "features level", [](Fixture& f) { f.edit.SetFeaturesLevel(2); } },
        { "header", [](Fixture& f) { f.edit.SetSaveHeader(false); } },
        { "append position", [](Fixture& f) { f.edit.SetPositionValue(1, 12); } },
        { "position value", [](Fixture& f) { f.edit.SetPositionValue(0, 3); } },
        { "loop",
            [](Fixture& f) {
                // The fixture has a single position, so a second is appended first to give the
                // loop somewhere to move.
                f.edit.SetPositionValue(1, 0);
                f.edit.SetLoopPosition(1);
            } },
        { "insert line",
            [](Fixture& f) {
                f.edit.LineOperation(ModuleEditor::LineOp::Insert, 0, 1, LineScope::WholeLine, 0);
            } },
        { "slide",
            [](Fixture& f) {
                // The slide needs a note on its own line and a different one further down the same
                // channel.
                f.edit.ChangeNote(0, 4, 40, 0);
                f.edit.ChangeNote(0, 6, 30, 0);
                f.edit.SlideToNextNote(0, 4, 0);
            } },
        { "transpose columns",
            [](Fixture& f) {
                f.edit.TransposeColumns(0, true, 5, 0, 63, { true, false, false }, true, 2);
            } },
        { "transpose volumes",
            [](Fixture& f) {
                f.edit.TransposeSelection(0, 1, 15, 15, 0, 10, { 0, 1, 2 }, -1);
            } },
        { "expand", [](Fixture& f) { f.edit.ExpandPattern(0); } },
        { "compress", [](Fixture& f) { f.edit.CompressPattern(0); } },
        { "expand an absent pattern", [](Fixture& f) { f.edit.ExpandPattern(9); } },
        { "insert position", [](Fixture& f) { f.edit.InsertPosition(0); } },
        { "delete position", [](Fixture& f) { f.edit.DeletePosition(0); } },
        { "renumber",
            [](Fixture& f) {
                // Leaves the positions holding patterns 4 and 6, so renumbering has real work to
                // do.
                f.edit.SetPositionValue(1, 6);
                f.edit.SetPositionValue(0, 4);
                f.edit.RenumberPatterns();
            } },
        { "fill empty positions", [](Fixture& f) { f.edit.FillEmptyPositions(5); } },
        { "position colours", [](Fixture& f) { f.edit.SetPositionColors(0, 3, 5); } },
        { "tracks copy",
            [](Fixture& f) {
                f.edit.TracksOp(0, { 0, 0 }, TrackOp::Copy, 3, { 1, 2 }, 256, true, true, nullptr);
            } },
        { "paste",
            [](Fixture& f) {
                PatternBlock b;
                BlockLine l {};
                l[6] = { BlockItem::Note, 70 };
                l[0] = { BlockItem::Digit, 9 };
                b.lines.assign(3, l);
                // Both ends are inclusive: the digit sits in item 0 and the note in item 6, and
                // the two must be inside the range to be pasted.
                b.firstItem = 0;
                b.lastItem = 6;
                f.edit.PasteBlock(0, b, { 1, 1, 0, 0 }, false, { 0, 1, 2 }, false);
            } },
        { "load pattern",
            [](Fixture& f) {
                auto p = std::make_unique<TPattern>();
                p->Length = 17;
                p->Lines[3].Noise = 9;
                // The editor takes over the pattern, so p is null after this call.
                f.edit.ReplacePattern(0, std::move(p));
            } },
    };
    for (const auto& [name, op] : ops) {
        Fixture f;
        f.line(1).Channel[0].Note = 12;
        f.line(2).Envelope = static_cast<uint16_t>(EnvelopePeriodFromNote(2, 30));
        f.line(4).Channel[0].Volume = 7;
        // Taken after the seeding, which is not recorded, so this is the state a full undo has to
        // reach.
        const auto original = CloneModule(*f.module);
        op(f);
        const auto edited = CloneModule(*f.module);
        // An operation that did nothing would pass both comparisons below, so at least one
        // recorded entry is required.
        ASSERT_GT(f.edit.undo.count(), 0u) << name;
        test::undoAll(f.edit);
        EXPECT_TRUE(sameSong(*f.module, *original)) << name;
        test::redoAll(f.edit);
        EXPECT_TRUE(sameSong(*f.module, *edited)) << name;
    }
}

// Every change holds the module data lock while it writes, and the listener
// hears of it after the lock is released (it may restart playback, whose
// thread takes that lock); one operation inside another takes it once.
TEST(ModuleEditor, ChangesWriteUnderTheLockAndNotifyOutsideIt)
{
    struct LockProbe : EditListener {
        int calls = 0, whileHeld = 0;
        // A failed try_lock counts as the lock being held. After a successful one the probe
        // unlocks at once, or it would block the next change itself.
        void check()
        {
            ++calls;
            if (moduleDataMutex().try_lock())
                moduleDataMutex().unlock();
            else
                ++whileHeld;
        }
        void moduleModified() override { check(); }
        void songTimeChanged() override { check(); }
        void noteReplaced(int, int) override { check(); }
    };
    Fixture f;
    LockProbe probe;
    f.edit.setListener(&probe);
    // The view source runs inside the change, as the window's does.
    bool viewUnderLock = false;
    // Replaces the source set by Fixture. The flag is overwritten on each call, so it tells only
    // about the latest change.
    f.edit.setViewSource([&] {
        viewUnderLock = !moduleDataMutex().try_lock();
        if (!viewUnderLock)
            moduleDataMutex().unlock();
        return f.view;
    });
    // Gives ChangeNote a note to replace, so noteReplaced is probed as well as moduleModified.
    f.line(1).Channel[0].Note = 12;
    f.edit.ChangeNote(0, 1, 20, 0); // replaced note and modification
    EXPECT_TRUE(viewUnderLock);
    f.edit.ChangeTracks(0, 3, false, 11, 21, 0, false); // a command: the song's time too
    f.edit.SetPositionValue(1, 3);
    f.edit.SetPositionValue(2, 4);
    // A duplicating drag: tracks-manager copies inside the drag's own change.
    EXPECT_EQ(f.edit.DragPositions(1, 1, 2, PositionDrag::Duplicate).first, 3);
    ChannelToggles on = f.edit.channelToggles();
    // The first index is the channel and the second the toggle, where 1 is noise, as the check on
    // ChannelState[1] shows.
    on[1][1] = false;
    f.edit.SetChannelToggles(on);
    EXPECT_FALSE(f.module->ChannelState[1].NoiseToggle);
    f.edit.SetSampleTick(3, 0, TSampleTick {});
    EXPECT_NE(f.edit.EnsureOrnament(5), nullptr);
    // Without this, a whileHeld of 0 could simply mean that the listener was not called.
    EXPECT_GT(probe.calls, 6);
    EXPECT_EQ(probe.whileHeld, 0);
    // Nothing is left held.
    ASSERT_TRUE(moduleDataMutex().try_lock());
    moduleDataMutex().unlock();
}

// Dragged positions take their colours with them, in a move as in a copy,
// and the drag is one step that puts list and colours back.
TEST(ModuleEditor, DraggedPositionsKeepTheirColours)
{
    // patterns and colors are the whole lists expected after the drag, and placed is the inclusive
    // range where the dragged positions land. Dragging to the right lands after the target and to
    // the left before it: positions 3 to 4 dropped on 1 give 0, 3, 4, 1, 2.
    struct Case {
        const char* name;
        int first, last, target;
        PositionDrag how;
        std::vector<int> patterns, colors;
        PositionRange placed;
    } cases[] = {
        { "move right", 1, 2, 4, PositionDrag::Move, { 0, 3, 4, 1, 2 }, { 0, 3, 4, 1, 2 }, { 3, 4 } },
        { "move left", 3, 4, 1, PositionDrag::Move, { 0, 3, 4, 1, 2 }, { 0, 3, 4, 1, 2 }, { 1, 2 } },
        { "copy after", 0, 1, 2, PositionDrag::Copy, { 0, 1, 2, 0, 1, 3, 4 }, { 0, 1, 2, 0, 1, 3, 4 },
            { 3, 4 } },
        { "copy before", 3, 3, 1, PositionDrag::Copy, { 0, 3, 1, 2, 3, 4 }, { 0, 3, 1, 2, 3, 4 }, { 1, 1 } },
        { "duplicate", 1, 1, 4, PositionDrag::Duplicate, { 0, 1, 2, 3, 4, 5 }, { 0, 1, 2, 3, 4, 1 },
            { 5, 5 } },
    };
    for (const Case& c : cases) {
        Fixture f;
        TPositionList& pl = f.module->Positions;
        pl.Length = 5;
        for (int p = 0; p < 5; ++p) {
            pl.Pattern[static_cast<size_t>(p)] = p; // colour p on position p, pattern p
            pl.Color[static_cast<size_t>(p)] = p;
            // Distinct lengths show which pattern a duplicate came from: pattern 1 has length 11,
            // so its copy in pattern 5 must have 11 too.
            f.module->ensurePattern(p).Length = 10 + p;
        }
        const auto original = CloneModule(*f.module);
        const PositionRange r = f.edit.DragPositions(c.first, c.last, c.target, c.how);
        EXPECT_EQ(r.first, c.placed.first) << c.name;
        EXPECT_EQ(r.last, c.placed.last) << c.name;
        // Stops the test on a wrong length, as the loop below indexes by the expected size.
        ASSERT_EQ(pl.Length, static_cast<int>(c.patterns.size())) << c.name;
        for (size_t p = 0; p < c.patterns.size(); ++p) {
            EXPECT_EQ(pl.Pattern[p], c.patterns[p]) << c.name << " " << p;
            EXPECT_EQ(pl.Color[p], c.colors[p]) << c.name << " " << p;
        }
        if (c.how == PositionDrag::Duplicate) {
            EXPECT_EQ(f.module->pattern(5)->Length, 11) << c.name; // the copy's length
        }
        test::undoAll(f.edit);
        // A duplicate's fresh pattern keeps the length it took: no entry records it.
        if (c.how == PositionDrag::Duplicate)
            EXPECT_EQ(f.module->pattern(5)->Length, 11) << c.name;
        else
            EXPECT_TRUE(sameSong(*f.module, *original)) << c.name;
        // Checked for each case, because the duplicate branch above skips the comparison of whole
        // modules.
        EXPECT_EQ(f.module->Positions, original->Positions) << c.name;
    }
    Fixture f;
    // A refused drag returns a range starting at -1 and, as the count below shows, records
    // nothing.
    f.module->Positions.Length = 3;
    EXPECT_EQ(f.edit.DragPositions(0, 1, 1, PositionDrag::Move).first, -1); // onto itself
    EXPECT_EQ(f.edit.DragPositions(1, 1, 0, PositionDrag::Copy).first, -1); // onto position 0
    EXPECT_EQ(f.edit.undo.count(), 0u);
}

// A note-table change rewrites envelope periods through a conversion that
// merges values; undo and redo give back each side's values exactly, for
// every pair of tables and a second change on top.
TEST(ModuleEditor, NoteTableChangesUndoAndRedoExactly)
{
    for (int a = 0; a < NoteTableCount; ++a)
        for (int b = 0; b < NoteTableCount; ++b) {
            if (a == b)
                continue;
            Fixture f;
            // Set directly, because SetNoteTable would convert the envelopes and add an undo
            // entry.
            f.module->NoteTable = static_cast<uint8_t>(a);
            // Makes all stored lines part of the pattern. Lines past the notes hold multiples of
            // 97 wrapped at 4096: the one 43 lines past NoteCount gets 4171 - 4096 = 75.
            f.module->pattern(0)->Length = MaxPatternLength;
            // Every note's period, then periods that are no note's.
            for (int l = 0; l < MaxPatternLength; ++l)
                f.line(l).Envelope = static_cast<uint16_t>(
                    l < NoteCount ? EnvelopePeriodFromNote(a, l) : (l - NoteCount) * 97 % 4096);
            TPattern& test = f.module->ensurePattern(TestPattern);
            test.Length = 2;
            test.Lines[1].Envelope = static_cast<uint16_t>(EnvelopePeriodFromNote(a, 40));
            const auto original = CloneModule(*f.module);
            f.edit.SetNoteTable(b);
            const auto once = CloneModule(*f.module);
            f.edit.SetNoteTable(a);
            // Kept apart from original because going to b and back need not restore the periods:
            // two that merged on the way stay equal.
            const auto twice = CloneModule(*f.module);
            ASSERT_EQ(f.edit.undo.count(), 2u);
            // A single step back must land on the state between the two changes, which shows that
            // each entry holds its own values and does not convert back.
            TUndoEntry* e = f.edit.undo.stepBack();
            f.edit.replay(*e, true);
            EXPECT_TRUE(ModulesEqual(*f.module, *once)) << a << "->" << b << "->" << a;
            test::undoAll(f.edit);
            EXPECT_TRUE(ModulesEqual(*f.module, *original)) << a << "->" << b;
            test::redoAll(f.edit);
            EXPECT_TRUE(ModulesEqual(*f.module, *twice)) << a << "->" << b << "->" << a;
        }
}

// A few thousand random edits: a full undo gives back the original module,
// a full redo the edited one.
TEST(ModuleEditor, RandomEditsUndoAndRedoCompletely)
{
    Fixture f;
    // The fixed seed makes a failure repeatable with the same build. Another standard library or
    // compiler may give different edits, since the distribution's algorithm and the order in which
    // arguments are evaluated are not fixed.
    std::mt19937 rng(12345);
    // Both ends are inclusive, so pick(0, 16) covers all 17 cases of the switch below.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int p : { 1, 2, 3 })
        f.module->ensurePattern(p);
    const auto original = CloneModule(*f.module);
    for (int i = 0; i < 3000; ++i) {
        const int pattern = pick(0, 4); // 4 is absent: those edits do nothing
        // Runs past the default length of 64, so some edits hit lines outside the pattern and must
        // be refused without upsetting the undo list.
        const int line = pick(0, 70);
        const int channel = pick(0, 2);
        switch (pick(0, 16)) {
        case 0:
        case 1:
            f.edit.ChangeNote(pattern, line, pick(0, 97) == 97 ? NoteEmpty : pick(0, 95), channel);
            break;
        case 2:
        case 3: {
            int column = pick(0, LastCursorColumn);
            // Columns left of the channels, envelope and noise, have a negative display column and
            // are given channel 0.
            f.edit.ChangeTracks(pattern, line, true, pick(0, 15), column,
                displayColumnOf(column) < 0 ? 0 : channel, pick(0, 1));
            break;
        }
        case 4:
            f.edit.DoAutoEnv(pattern, line, channel, true, pick(1, 9), pick(1, 9));
            break;
        case 5:
            // The bounds match the enumerators being cast to, so a new LineOp or LineScope needs a
            // wider range here to be tried.
            f.edit.LineOperation(static_cast<ModuleEditor::LineOp>(pick(0, 2)), pattern, line,
                static_cast<LineScope>(pick(0, 3)), channel);
            break;
        case 6:
            f.edit.SetPatternLength(pattern, pick(1, 256));
            break;
        case 7:
            // The upper bound includes Length itself: writing one past the end appends a position,
            // which is how the list grows.
            f.edit.SetPositionValue(pick(0, f.module->Positions.Length), pick(0, 84));
            break;
        case 8:
            f.edit.SetSpeed(pick(1, 255));
            break;
        case 9:
            f.edit.SlideToNextNote(pattern, line, channel);
            break;
        case 10:
            // The two columns are drawn independently and may come in either order, as may the two
            // lines.
            f.edit.TransposeSelection(pattern, pick(0, 1) ? 12 : -1, pick(0, 48), pick(0, 48), line,
                pick(0, 70), { 0, 2, 1 }, pick(-1, 4));
            break;
        case 11:
            f.edit.TracksOp(pattern, { line, channel }, TrackOp::Copy, pick(0, 4),
                { pick(0, 255), pick(0, 2) }, pick(1, 256), pick(0, 1), pick(0, 1), nullptr);
            break;
        case 12:
            pick(0, 1) ? f.edit.ExpandPattern(pattern) : f.edit.CompressPattern(pattern);
            break;
        case 13:
            // The casts discard the results and give both branches of the conditional the same
            // type, void.
            pick(0, 1) ? (void)f.edit.InsertPosition(pick(0, 3)) : (void)f.edit.DeletePosition(pick(0, 3));
            break;
        case 14: {
            PatternBlock b;
            b.lines.resize(static_cast<size_t>(pick(1, 20)));
            for (BlockLine& l : b.lines)
                for (BlockItem& it : l)
                    if (pick(0, 2) == 0)
                        it = { BlockItem::Digit, static_cast<uint8_t>(pick(0, 15)) };
            b.firstItem = pick(0, 32);
            // Drawn from firstItem upwards, so the range is not reversed and holds at least one
            // item.
            b.lastItem = pick(b.firstItem, 32);
            f.edit.PasteBlock(pattern, b, { line, line + pick(0, 30), pick(0, 48), 48 }, pick(0, 1),
                { 1, 0, 2 }, pick(0, 1));
            break;
        }
        case 15:
            f.edit.FillEmptyPositions(pick(0, 12));
            break;
        case 16:
            f.edit.SetNoteTable(pick(0, 4));
            break;
        }
    }
    // Has to be cloned before undoAll, which takes the module back to its original state.
    const auto edited = CloneModule(*f.module);
    test::undoAll(f.edit);
    // sameSong is used instead of ModulesEqual because some edits create patterns, and undo leaves
    // those behind empty.
    EXPECT_TRUE(sameSong(*f.module, *original));
    test::redoAll(f.edit);
    EXPECT_TRUE(sameSong(*f.module, *edited));
}

TEST(UndoList, EntriesCarryTheViewOfTheirMoment)
{
    Fixture f;
    // The view is set before the change, since the entry copies it while recording.
    f.view.pattern = 0;
    f.view.cursorColumn = 27;
    f.view.centreLine = 9;
    f.view.cursorRow = 14;
    f.view.position = 0;
    f.edit.ChangeTracks(0, 9, true, 4, 27, 1, false);
    const TUndoEntry& e = f.edit.undo.entry(0);
    EXPECT_EQ(e.Kind, UndoKind::EnvelopeType);
    EXPECT_EQ(e.CursorColumn, 27);
    EXPECT_EQ(e.Before.CentreLine, 9);
    EXPECT_EQ(e.Before.CursorRow, 14);
    EXPECT_EQ(e.Position, 0);
    EXPECT_EQ(e.Line, 9);
    EXPECT_EQ(e.Channel, 1);
    // Locked stops only the recording: the edit still reaches the module, but undo cannot take it
    // back.
    f.edit.undo.Locked = true;
    f.edit.ChangeNote(0, 1, 3, 0);
    EXPECT_EQ(f.edit.undo.count(), 1u); // locked: changed, not recorded
    EXPECT_EQ(f.line(1).Channel[0].Note, 3);
}

} // namespace
} // namespace zk
