// Block and song tools: transposition of notes, volumes and envelope
// periods, pattern doubling and halving, position insertion and deletion,
// renumbering, filling, the tracks manager's operations and block pastes.
#include <gtest/gtest.h>

#include <cmath>

#include "core/module_edit.h"
#include "core/note_tables.h"
#include "core/pattern_tools.h"

namespace zk {
namespace {

// Only the named lines get a note; every other line and channel keeps what a default TPattern
// holds, so a test lists just the cells it cares about.
TPattern patternWithNotes(std::initializer_list<std::pair<int, int>> lineNotes, int channel = 0)
{
    TPattern p;
    for (auto [line, note] : lineNotes)
        p.Lines[static_cast<size_t>(line)].Channel[static_cast<size_t>(channel)].Note
            = static_cast<uint8_t>(note);
    return p;
}

// Each note is judged on its own: one that would leave 0 to 95 keeps its value while the others
// still move, and the release and empty markers are never shifted.
TEST(Transpose, NotesStayInsideTheTable)
{
    TPattern p = patternWithNotes({ { 0, 90 }, { 1, 10 }, { 2, NoteRelease }, { 3, NoteEmpty }, { 4, 0 } });
    ASSERT_TRUE(TransposeLines(p, 12, 0, 4, { true, false, false }, false, -1, 2));
    // 90 + 12 = 102 is past note 95, so 90 stays, while 10 becomes 22 and 0 becomes 12.
    const int expected[] = { 90, 22, NoteRelease, NoteEmpty, 12 };
    for (int l = 0; l < 5; ++l)
        EXPECT_EQ(p.Lines[static_cast<size_t>(l)].Channel[0].Note, expected[l]) << l;
    TransposeLines(p, -13, 0, 4, { true, false, false }, false, -1, 2);
    EXPECT_EQ(p.Lines[4].Channel[0].Note, 12); // 12 - 13 leaves the table
    EXPECT_EQ(p.Lines[1].Channel[0].Note, 9);
}

// A false result means that the pattern was not touched. The editing layer needs that distinction
// so that refused calls leave no undo step.
TEST(Transpose, RefusedWithoutWork)
{
    TPattern p = patternWithNotes({ { 0, 40 } });
    const TPattern before = p;
    // Three separate reasons to refuse: a shift of zero, no channel and no envelope chosen, and a
    // range that starts beyond the last line.
    EXPECT_FALSE(TransposeLines(p, 0, 0, 10, { true, true, true }, true, -1, 2));
    EXPECT_FALSE(TransposeLines(p, 1, 0, 10, { false, false, false }, false, -1, 2));
    EXPECT_FALSE(TransposeLines(p, 1, 300, 400, { true, false, false }, false, -1, 2));
    EXPECT_EQ(p, before);
    EXPECT_TRUE(TransposeLines(p, 1, 0, 999, { true, false, false }, false, -1, 2)); // cut at line 255
}

TEST(Transpose, EnvelopePeriods)
{
    // The module's own table, in which a matched note looks up its new period. It is separate from
    // the lookup table of each case, which only serves to recognise the note.
    const int table = 2;
    const int low = EnvelopePeriodFromNote(2, 40);
    // The search returns the first note with a matching period, so this makes sure that no lower
    // note shares the period of note 40. Otherwise the cases built on 40 + 12 and 40 - 41 would
    // start from another note.
    ASSERT_EQ(NoteFromEnvelopePeriod(2, low), 40);
    const int high = EnvelopePeriodFromNote(2, 90);
    // High notes have small periods, and dividing by 16 makes neighbours equal, so this can be
    // lower than 90. The case below uses 96 - highNote to land exactly one past the last note.
    const int highNote = NoteFromEnvelopePeriod(2, high); // the first note with that period
    ASSERT_GT(highNote, 0);
    struct Case {
        const char* what;
        // A lookup of -1 means that no table is used to recognise notes, so the period is scaled
        // by 2^(-semitones/12): 1000 up 12 semitones gives 500.
        int period, semitones, lookup;
        // No value means that the period must be left as it is, which differs from a result of 0.
        // For example 40000 down an octave would be 80000, which does not fit in 16 bits.
        std::optional<int> expected;
    } cases[] = {
        { "matched note moves in the module's table", low, 12, 2, EnvelopePeriodFromNote(2, 52) },
        { "matched in the lookup table, moved in the module's", EnvelopePeriodFromNote(1, 40), 1, 1,
            EnvelopePeriodFromNote(2, 41) },
        { "no table prepared: scaled", 1000, 12, -1, 500 },
        { "no match: scaled", 12345, -12, 2, 24690 },
        { "scaled by a semitone, rounded", 100, 1, -1,
            static_cast<int>(std::nearbyint(100 / std::pow(2.0, 1 / 12.0))) },
        { "matched near the top and moved past it: kept", high, 96 - highNote, 2, std::nullopt },
        { "matched and moved below note 0: kept", low, -41, 2, std::nullopt },
        { "scaled past 65535: kept", 40000, -12, -1, std::nullopt },
        { "zero stays zero", 0, 5, -1, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransposedEnvelope(c.period, c.semitones, c.lookup, table), c.expected) << c.what;
}

// A shift of one changes every non-empty volume by one, while a shift of twelve changes only every
// second non-empty one. Zeros are neither changed nor counted.
TEST(Transpose, VolumesByOneAndByTwelve)
{
    TPattern p;
    // 15 tests the upper limit, 1 the lower limit, and the two zeros show that empty entries do
    // not disturb the counting.
    const int volumes[] = { 15, 0, 1, 7, 0, 14, 2, 3 };
    for (int l = 0; l < 8; ++l)
        p.Lines[static_cast<size_t>(l)].Channel[1].Volume = static_cast<uint8_t>(volumes[l]);
    // Three copies, so that each call starts from the same volumes and not from the result of the
    // one before.
    TPattern up = p, up12 = p, down12 = p;
    TransposeVolumes(up, 1, 0, 7, 1);
    TransposeVolumes(up12, 12, 0, 7, 1);
    TransposeVolumes(down12, -12, 0, 7, 1);
    const int eUp[] = { 15, 0, 2, 8, 0, 15, 3, 4 };
    // Every second non-empty volume: the 2nd (1), 4th (14) and 6th (3).
    const int eUp12[] = { 15, 0, 2, 7, 0, 15, 2, 4 };
    // The same 2nd, 4th and 6th non-empty volumes are picked: 14 becomes 13 and 3 becomes 2, but 1
    // stays 1, because 0 would make it an empty entry.
    const int eDown12[] = { 15, 0, 1, 7, 0, 13, 2, 2 };
    for (int l = 0; l < 8; ++l) {
        EXPECT_EQ(up.Lines[static_cast<size_t>(l)].Channel[1].Volume, eUp[l]) << l;
        EXPECT_EQ(up12.Lines[static_cast<size_t>(l)].Channel[1].Volume, eUp12[l]) << l;
        EXPECT_EQ(down12.Lines[static_cast<size_t>(l)].Channel[1].Volume, eDown12[l]) << l;
    }
}

TEST(PatternSize, ExpandAndCompressLines)
{
    TPattern p;
    // Noise starts at 1, so that a line that was moved can be told from an empty line, whose noise
    // is 0.
    for (int l = 0; l < 5; ++l)
        p.Lines[static_cast<size_t>(l)].Noise = static_cast<uint8_t>(l + 1);
    TPattern e = p;
    ExpandLines(e, 5);
    for (int l = 0; l < 10; ++l)
        EXPECT_EQ(e.Lines[static_cast<size_t>(l)].Noise, l % 2 ? 0 : l / 2 + 1) << l;
    TPattern c = p;
    CompressLines(c, 5);
    EXPECT_EQ(c.Lines[0].Noise, 1);
    EXPECT_EQ(c.Lines[1].Noise, 3); // old line 2
    EXPECT_EQ(c.Lines[2], TPatternLine {});
}

// The loop index has to follow its position when entries shift, and it must remain inside the
// list. Both functions also have to refuse an index outside the list.
TEST(Positions, InsertAndDelete)
{
    TPositionList pl;
    const int song[] = { 4, 5, 6, 7 };
    for (int q = 0; q < 4; ++q)
        pl.Pattern[static_cast<size_t>(q)] = song[q];
    pl.Length = 4;
    pl.Loop = 2;
    pl.Color[2] = 3;
    TPositionList ins = pl;
    ASSERT_TRUE(InsertPositionAt(ins, 2)); // at the loop: the loop moves on
    EXPECT_EQ(ins.Length, 5);
    EXPECT_EQ(ins.Loop, 3);
    // The new position repeats the pattern of the one it pushes aside, so 6 appears twice.
    const int afterInsert[] = { 4, 5, 6, 6, 7 };
    for (int q = 0; q < 5; ++q)
        EXPECT_EQ(ins.Pattern[static_cast<size_t>(q)], afterInsert[q]);
    EXPECT_EQ(ins.Color[2], 3);
    EXPECT_EQ(ins.Color[3], 0); // colours stay where they were
    // An insertion behind the loop leaves the loop index alone. The list is then five long, so
    // index 5 is the first one refused below.
    TPositionList after = pl;
    ASSERT_TRUE(InsertPositionAt(after, 3));
    EXPECT_EQ(after.Loop, 2);
    EXPECT_FALSE(InsertPositionAt(after, 5)); // past the end
    // The index 0 is valid here; the call is refused only because the list already has its 256
    // entries.
    TPositionList full = pl;
    full.Length = 256;
    EXPECT_FALSE(InsertPositionAt(full, 0));

    struct Case {
        // The value selected is what DeletePositionAt returns: the position to select afterwards.
        // It is r itself, or r - 1 when the last position was removed.
        int r, length, loop, selected;
        std::vector<int> patterns;
    } cases[] = {
        { 0, 3, 1, 0, { 5, 6, 7 } }, // before the loop: it moves back
        { 2, 3, 2, 2, { 4, 5, 7 } }, // the loop itself stays at its index
        { 3, 3, 2, 2, { 4, 5, 6 } }, // the last: selection one left
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, since a deletion changes the length and the loop that the
        // next case relies on.
        TPositionList d = pl;
        EXPECT_EQ(DeletePositionAt(d, c.r), c.selected) << c.r;
        EXPECT_EQ(d.Length, c.length) << c.r;
        EXPECT_EQ(d.Loop, c.loop) << c.r;
        for (size_t q = 0; q < c.patterns.size(); ++q)
            EXPECT_EQ(d.Pattern[q], c.patterns[q]) << c.r;
    }
    // With the loop on the last position, its index 3 would lie outside the shortened list of
    // three, so it drops to 2.
    TPositionList loopAtEnd = pl;
    loopAtEnd.Loop = 3;
    DeletePositionAt(loopAtEnd, 3);
    EXPECT_EQ(loopAtEnd.Loop, 2); // the loop stays inside the list
    // Index 3 existed before the deletion above, but the list now ends at 2, so the call is
    // refused with -1.
    EXPECT_EQ(DeletePositionAt(loopAtEnd, 3), -1);
}

// Pattern 5 occurs twice but is listed once, at its first use.
TEST(Positions, RenumberOrderOfFirstUse)
{
    TPositionList pl;
    const int song[] = { 5, 3, 5, 7 };
    for (int q = 0; q < 4; ++q)
        pl.Pattern[static_cast<size_t>(q)] = song[q];
    pl.Length = 4;
    pl.Pattern[10] = 80; // past the end: not a use
    EXPECT_EQ(RenumberOrder(pl), (std::vector<int> { 5, 3, 7 }));
    // Unlike the renumbering order, the highest entry is taken from the whole array, including
    // what lies past Length. New numbers can then avoid entries that are left over there.
    EXPECT_EQ(HighestPatternEntry(pl), 80);
}

struct TrackCase {
    const char* what;
    TrackOp op;
    TrackPlace from, to;
    int lines;
    bool samePattern, envelope;
};

TEST(Tracks, CopyMoveSwap)
{
    // Envelope and note depend on base, so a line shows which pattern it came from. The step of 30
    // keeps the three channels of a line different, and l % 32 keeps the noise within 0 to 31.
    auto filled = [](int base) {
        TPattern p;
        for (int l = 0; l < MaxPatternLength; ++l) {
            TPatternLine& line = p.Lines[static_cast<size_t>(l)];
            line.Envelope = static_cast<uint16_t>(base + l);
            line.Noise = static_cast<uint8_t>(l % 32);
            for (int c = 0; c < 3; ++c)
                line.Channel[static_cast<size_t>(c)].Note = static_cast<uint8_t>((base + l + 30 * c) % 96);
        }
        return p;
    };
    {
        TPattern a = filled(0), b = filled(1000);
        EXPECT_EQ(TracksOperation(a, { 200, 0 }, TrackOp::Copy, b, { 10, 1 }, 256, false, false), 56);
        EXPECT_EQ(b.Lines[10].Channel[1], a.Lines[200].Channel[0]);
        EXPECT_EQ(b.Lines[65].Channel[1], a.Lines[255].Channel[0]);
        EXPECT_EQ(b.Lines[66].Channel[1], filled(1000).Lines[66].Channel[1]);
        EXPECT_EQ(b.Lines[10].Envelope, 1010); // not asked for
    }
    {
        TPattern a = filled(0);
        const TPattern before = a;
        // Both places share the same lines, so exchanging the envelope swaps each value with
        // itself and must leave it unchanged.
        EXPECT_EQ(TracksOperation(a, { 0, 0 }, TrackOp::Swap, a, { 0, 2 }, 256, true, false), 256);
        for (int l = 0; l < MaxPatternLength; ++l) {
            EXPECT_EQ(
                a.Lines[static_cast<size_t>(l)].Channel[0], before.Lines[static_cast<size_t>(l)].Channel[2]);
            EXPECT_EQ(
                a.Lines[static_cast<size_t>(l)].Channel[2], before.Lines[static_cast<size_t>(l)].Channel[0]);
            EXPECT_EQ(
                a.Lines[static_cast<size_t>(l)].Envelope, before.Lines[static_cast<size_t>(l)].Envelope);
        }
    }
    {
        TPattern a = filled(0);
        // Kept before the call, because the copy overlaps its own source and spreads this cell
        // downwards.
        const TChannelCell first = a.Lines[0].Channel[0];
        EXPECT_EQ(TracksOperation(a, { 0, 0 }, TrackOp::Copy, a, { 1, 0 }, 8, false, false), 8);
        for (int l = 0; l <= 8; ++l)
            EXPECT_EQ(a.Lines[static_cast<size_t>(l)].Channel[0], first)
                << l; // each line read after the last write
    }
    {
        TPattern a = filled(0), b = filled(500);
        EXPECT_EQ(TracksOperation(a, { 4, 1 }, TrackOp::Move, b, { 0, 1 }, 2, true, true), 2);
        EXPECT_EQ(b.Lines[0].Channel[1], filled(0).Lines[4].Channel[1]);
        EXPECT_EQ(b.Lines[1].Envelope, 5);
        EXPECT_EQ(a.Lines[4].Channel[1], TChannelCell {});
        EXPECT_EQ(a.Lines[5].Envelope, 0);
        EXPECT_EQ(a.Lines[5].Noise, 0);
        EXPECT_EQ(a.Lines[6].Envelope, 6);
    }
    {
        TPattern a = filled(0);
        const TPattern before = a;
        // Clearing the source after writing would wipe the cells just written, so a move onto its
        // own place must still report its 4 lines and change nothing.
        EXPECT_EQ(TracksOperation(a, { 3, 2 }, TrackOp::Move, a, { 3, 2 }, 4, true, true), 4);
        EXPECT_EQ(a, before); // onto itself: nothing is lost
    }
}

// A block line with given items at cursor columns.
BlockLine blockLine(std::initializer_list<std::pair<int, BlockItem>> items)
{
    // Items that are not listed keep their default value. A column at which no item starts matches
    // nothing and is dropped without an error, so a wrong number in a test just gives a missing
    // item.
    BlockLine l {};
    for (auto [column, item] : items)
        for (int i = 0; i < BlockItemCount; ++i)
            if (ItemColumn(i) == column)
                l[static_cast<size_t>(i)] = item;
    return l;
}

// The item range is taken from the first line alone, so there must be at least one line, and the
// other lines should fill the same items.
PatternBlock blockOf(std::vector<BlockLine> lines)
{
    PatternBlock b;
    b.lines = std::move(lines);
    // -1 marks that no item has been seen yet; the first one present sets firstItem, and each one
    // present moves lastItem on.
    b.firstItem = -1;
    for (int i = 0; i < BlockItemCount; ++i)
        if (b.lines[0][static_cast<size_t>(i)].kind != BlockItem::Absent) {
            if (b.firstItem < 0)
                b.firstItem = i;
            b.lastItem = i;
        }
    return b;
}

// The value is not limited to one written digit, which lets the tests offer 20 to an ornament or
// 12 to a decimal noise digit.
constexpr BlockItem digit(int v)
{
    return { BlockItem::Digit, static_cast<uint8_t>(v) };
}
constexpr BlockItem note(int v)
{
    return { BlockItem::Note, static_cast<uint8_t>(v) };
}

// A paste lines up the first item of the block with the left column of the destination, and the
// following items go to the following columns. The channel order turns a display column into a
// chip channel.
TEST(PasteBlock, ItemsFollowTheDestinationColumns)
{
    TPattern p;
    // Channel 1 is filled beforehand to show that the paste goes to channel 2, which the order {
    // 0, 2, 1 } puts at the middle display column.
    p.Lines[0].Channel[1].Note = 50;
    p.Lines[0].Channel[1].Sample = 4;
    // A note and its sample pasted at display column 1: chip channel C with order A C B.
    PatternBlock b = blockOf({ blockLine({ { 8, note(30) }, { 12, digit(7) } }) });
    EXPECT_EQ(PasteBlockLines(p, b, { 0, 0, 22, LastCursorColumn }, false, { 0, 2, 1 }, false), 1);
    EXPECT_EQ(p.Lines[0].Channel[2].Note, 30);
    EXPECT_EQ(p.Lines[0].Channel[2].Sample, 7);
    EXPECT_EQ(p.Lines[0].Channel[1].Note, 50);
    // A sample item pasted into an ornament column lands there when it fits.
    PatternBlock s = blockOf({ blockLine({ { 12, digit(9) } }) });
    PasteBlockLines(p, s, { 0, 0, 14, 14 }, false, { 0, 1, 2 }, false);
    EXPECT_EQ(p.Lines[0].Channel[0].Ornament, 9);
    PatternBlock big = blockOf({ blockLine({ { 12, digit(20) } }) });
    PasteBlockLines(p, big, { 0, 0, 14, 14 }, false, { 0, 1, 2 }, false);
    EXPECT_EQ(p.Lines[0].Channel[0].Ornament, 9); // 20 does not fit an ornament
}

// What found no place is counted, so that the window can say so.
TEST(PasteBlock, ItemsWithoutAPlaceAreCounted)
{
    // Two lines of two items each, so that a count of 4 means nothing landed and 2 means that one
    // item per line was dropped.
    const PatternBlock noteAndSample = blockOf({ blockLine({ { 8, note(30) }, { 12, digit(7) } }),
        blockLine({ { 8, note(31) }, { 12, digit(8) } }) });
    struct Case {
        const char* what;
        int left;
        int leftOut;
    } cases[] = {
        { "on a note column everything lands", 8, 0 },
        { "on the envelope column the notes find digits (the samples land as envelope)", 0, 2 },
        { "on channel C's note it lands", 36, 0 },
        { "on the last column the sample has no column after it", LastCursorColumn, 4 },
    };
    for (const Case& c : cases) {
        TPattern p;
        // Starts at a value that no count can have, so that an expected 0 proves the function
        // wrote it.
        int leftOut = -1;
        PasteBlockLines(
            p, noteAndSample, { 0, 1, c.left, LastCursorColumn }, false, { 0, 1, 2 }, false, &leftOut);
        EXPECT_EQ(leftOut, c.leftOut) << c.what;
    }
}

// The same block of empty items is pasted twice: merging treats an empty item as nothing given and
// keeps the old value, while a plain paste writes it and clears the cell.
TEST(PasteBlock, MergeKeepsWhatIsNotGiven)
{
    TPattern base;
    TPatternLine& l = base.Lines[3];
    l.Envelope = 0x1234;
    l.Noise = 5;
    // The whole cell is filled, so that any field lost by the merge or left over by the plain
    // paste shows up in the comparisons.
    l.Channel[0] = { 40, 3, 2, 9, 8, CmdToneSlideDown, 2, 0x34 };
    // "--- .... ...." over the whole cell, envelope "...." and noise "..".
    BlockLine empty
        = blockLine({ { 0, digit(0) }, { 1, digit(0) }, { 2, digit(0) }, { 3, digit(0) }, { 5, digit(0) },
            { 6, digit(0) }, { 8, note(NoteEmpty) }, { 12, digit(0) }, { 13, digit(0) }, { 14, digit(0) },
            { 15, digit(0) }, { 17, digit(0) }, { 18, digit(0) }, { 19, digit(0) }, { 20, digit(0) } });
    const PatternBlock b = blockOf({ empty });
    TPattern merged = base, pasted = base;
    PasteBlockLines(merged, b, { 3, 3, 0, LastCursorColumn }, true, { 0, 1, 2 }, false);
    EXPECT_EQ(merged, base);
    PasteBlockLines(pasted, b, { 3, 3, 0, LastCursorColumn }, false, { 0, 1, 2 }, false);
    EXPECT_EQ(pasted.Lines[3].Envelope, 0);
    EXPECT_EQ(pasted.Lines[3].Noise, 0);
    EXPECT_EQ(pasted.Lines[3].Channel[0], TChannelCell {});
    EXPECT_EQ(pasted.Lines[3].Channel[1], base.Lines[3].Channel[1]); // outside the items
}

// The number of lines written is the smaller of the block's height and the destination's: ten
// lines into 61 to 63 give 3, and into 250 to 255 give 6.
TEST(PasteBlock, LinesStopAtTheDestination)
{
    std::vector<BlockLine> ten(10, blockLine({ { 8, note(12) } }));
    const PatternBlock b = blockOf(ten);
    TPattern p;
    EXPECT_EQ(PasteBlockLines(p, b, { 61, 63, 8, 48 }, false, { 0, 1, 2 }, false), 3);
    EXPECT_EQ(p.Lines[63].Channel[0].Note, 12);
    EXPECT_EQ(p.Lines[64].Channel[0].Note, NoteEmpty);
    EXPECT_EQ(PasteBlockLines(p, b, { 0, 1, 8, 48 }, false, { 0, 1, 2 }, false), 2);
    EXPECT_EQ(p.Lines[2].Channel[0].Note, NoteEmpty);
    EXPECT_EQ(PasteBlockLines(p, b, { 250, 255, 8, 48 }, false, { 0, 1, 2 }, false), 6);
}

// With decimal noise a digit replaces only its own place: a 3 in the tens of 19 gives 39, which is
// then limited to the highest noise, 31.
TEST(PasteBlock, DecimalNoiseDigits)
{
    TPattern p;
    p.Lines[0].Noise = 19;
    PatternBlock b = blockOf({ blockLine({ { 5, digit(3) } }) });
    PasteBlockLines(p, b, { 0, 0, 5, 5 }, false, { 0, 1, 2 }, true);
    EXPECT_EQ(p.Lines[0].Noise, 31); // 39 limited to 31
    PatternBlock low = blockOf({ blockLine({ { 6, digit(12) } }) });
    PasteBlockLines(p, low, { 0, 0, 6, 6 }, false, { 0, 1, 2 }, true);
    EXPECT_EQ(p.Lines[0].Noise, 31); // 12 is no decimal digit
}

// The tools through the editing layer: refusals change nothing and record
// nothing; each operation is one step.
struct Tools {
    // Declared before edit, because members are initialised in order of declaration and the editor
    // is built from this pointer.
    std::unique_ptr<TModule> module = NewModule();
    ModuleEditor edit { module };
    Tools()
    {
        module->ensurePattern(0);
        module->Positions.Length = 1;
    }
    // Creates the pattern if it is absent and bypasses the editor, so it leaves no undo step. A
    // test for absence has to ask module->pattern(), which returns null, because this call would
    // make the pattern.
    TPattern& pattern(int n) { return module->ensurePattern(n); }
    // Sets the positions directly, without an undo step, and creates each pattern named. Entries
    // past the new length are not cleared.
    void setSong(std::initializer_list<int> patterns)
    {
        int q = 0;
        for (int n : patterns) {
            module->Positions.Pattern[static_cast<size_t>(q++)] = n;
            module->ensurePattern(n);
        }
        module->Positions.Length = q;
    }
};

// Doubling is refused when the result would exceed 256 lines (129 would give 258), and halving
// when nothing would remain (1 / 2 = 0).
TEST(ModuleTools, PatternSizeLimits)
{
    Tools t;
    t.pattern(1).Length = 128;
    t.pattern(1).Lines[127].Noise = 3;
    ASSERT_TRUE(t.edit.ExpandPattern(1));
    EXPECT_EQ(t.pattern(1).Length, 256);
    EXPECT_EQ(t.pattern(1).Lines[254].Noise, 3);
    t.pattern(2).Length = 129;
    t.pattern(3).Length = 1;
    // Taken after the successful expansion, so that only a step recorded by the two refused calls
    // could change it.
    const size_t steps = t.edit.undo.count();
    EXPECT_FALSE(t.edit.ExpandPattern(2));
    EXPECT_FALSE(t.edit.CompressPattern(3));
    EXPECT_EQ(t.pattern(2).Length, 129);
    EXPECT_EQ(t.pattern(3).Length, 1);
    EXPECT_EQ(t.edit.undo.count(), steps);
    t.pattern(4).Length = 5;
    for (int l = 0; l < 5; ++l)
        t.pattern(4).Lines[static_cast<size_t>(l)].Envelope = static_cast<uint16_t>(100 + l);
    ASSERT_TRUE(t.edit.CompressPattern(4));
    EXPECT_EQ(t.pattern(4).Length, 2);
    EXPECT_EQ(t.pattern(4).Lines[0].Envelope, 100);
    EXPECT_EQ(t.pattern(4).Lines[1].Envelope, 102);
    EXPECT_TRUE(t.edit.ExpandPattern(60)); // absent: counts as 64 lines
    EXPECT_EQ(t.module->pattern(60)->Length, 128);
}

TEST(ModuleTools, PositionCommands)
{
    Tools t;
    t.setSong({ 5, 3, 5, 7 });
    t.pattern(5).Lines[0].Noise = 5;
    t.pattern(3).Lines[0].Noise = 3;
    t.pattern(7).Lines[0].Noise = 7;
    t.pattern(20).Lines[0].Noise = 20; // used by no position
    t.module->Positions.Loop = 1;
    // Inserting at the loop moves it from 1 to 2, and deleting the same position brings it back to
    // 1, so renumbering starts from 5, 3, 5, 7 again. The shift also leaves a 7 in entry 4, past
    // the end, which counts in the fills below.
    ASSERT_TRUE(t.edit.InsertPosition(1));
    EXPECT_EQ(t.module->Positions.Loop, 2);
    EXPECT_EQ(t.edit.DeletePosition(1), 1);
    ASSERT_TRUE(t.edit.RenumberPatterns());
    // A reference, so the checks after the undo and the fills look at the current list and not at
    // a copy.
    const TPositionList& pl = t.module->Positions;
    const int expected[] = { 0, 1, 0, 2 };
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(pl.Pattern[static_cast<size_t>(q)], expected[q]);
    // The contents must travel with the numbers: 5 becomes 0, 3 becomes 1 and 7 becomes 2. The
    // pattern 0 that existed before was used by no position and is replaced.
    EXPECT_EQ(t.module->pattern(0)->Lines[0].Noise, 5);
    EXPECT_EQ(t.module->pattern(1)->Lines[0].Noise, 3);
    EXPECT_EQ(t.module->pattern(2)->Lines[0].Noise, 7);
    // The old numbers 3, 5 and 7 are free after the move, and 20 is removed because no position
    // uses it.
    for (int p : { 3, 5, 7, 20 })
        EXPECT_EQ(t.module->pattern(p), nullptr) << p;
    // One undo brings the numbers and the patterns back.
    t.edit.replay(*t.edit.undo.stepBack(), true);
    EXPECT_EQ(pl.Pattern[0], 5);
    EXPECT_EQ(t.module->pattern(20)->Lines[0].Noise, 20);

    EXPECT_EQ(t.edit.FillEmptyPositions(2), 0); // inside the list
    EXPECT_EQ(t.edit.FillEmptyPositions(6), 3); // 8, 9, 10: above 7, which stays past the end
    // Filling up to position 6 includes it, so positions 4, 5 and 6 are new and the length becomes
    // 7.
    EXPECT_EQ(pl.Length, 7);
    EXPECT_EQ(pl.Pattern[4], 8);
    EXPECT_EQ(pl.Pattern[6], 10);
    EXPECT_NE(t.module->pattern(10), nullptr);
    // An entry far past the end still counts as used, so 84, the highest number, leaves nothing to
    // hand out.
    t.module->Positions.Pattern[200] = 84;
    EXPECT_EQ(t.edit.FillEmptyPositions(9), 0); // no number left above 84
    t.module->Positions.Pattern[200] = 82;
    EXPECT_EQ(t.edit.FillEmptyPositions(20), 2); // 83 and 84, then it stops

    t.module->Positions.Length = 256;
    const size_t steps = t.edit.undo.count();
    EXPECT_FALSE(t.edit.InsertPosition(3));
    EXPECT_EQ(t.edit.undo.count(), steps);
}

// A selection is given by two columns and two lines. A channel takes part only if its note column
// is inside, and the envelope only if its columns are.
TEST(ModuleTools, SelectionsChooseChannelsByDisplayColumn)
{
    Tools t;
    TPattern& p = t.pattern(0);
    for (int c = 0; c < 3; ++c)
        p.Lines[2].Channel[static_cast<size_t>(c)].Note = 30;
    p.Lines[2].Envelope = 1000;
    // Column order A, C, B: the middle display column shows channel C.
    ASSERT_TRUE(t.edit.TransposeSelection(0, 1, 22, 34, 0, 5, { 0, 2, 1 }, -1));
    EXPECT_EQ(p.Lines[2].Channel[2].Note, 31);
    EXPECT_EQ(p.Lines[2].Channel[1].Note, 30);
    EXPECT_EQ(p.Lines[2].Channel[0].Note, 30);
    EXPECT_EQ(p.Lines[2].Envelope, 1000);
    // Only the envelope columns: periods change, notes do not.
    ASSERT_TRUE(t.edit.TransposeSelection(0, 12, 3, 0, 5, 0, { 0, 1, 2 }, -1));
    EXPECT_EQ(p.Lines[2].Envelope, 500);
    EXPECT_EQ(p.Lines[2].Channel[0].Note, 30);
    // A sample column alone holds no note column: nothing to transpose.
    EXPECT_FALSE(t.edit.TransposeSelection(0, 1, 12, 12, 0, 5, { 0, 1, 2 }, -1));
    EXPECT_FALSE(t.edit.TransposeSelection(30, 1, 0, 48, 0, 5, { 0, 1, 2 }, -1)); // absent pattern
    // Two calls succeeded and two were refused, and only the former are recorded.
    EXPECT_EQ(t.edit.undo.count(), 2u);
    const TUndoEntry& e = t.edit.undo.entry(0);
    EXPECT_EQ(e.Kind, UndoKind::Transposition);
    EXPECT_EQ(e.Number, 0);
}

// A move or swap between patterns and a transposition of the whole module cannot be undone. They
// therefore ask first, do nothing when refused, and empty the undo history when carried out.
TEST(ModuleTools, IrreversibleOperationsAskFirst)
{
    Tools t;
    // 84 and 83 sit on either side of the limit for 12 semitones: 84 + 12 = 96 is outside the
    // table, and 83 + 12 = 95 is the last note.
    t.pattern(0).Lines[0].Channel[0].Note = 84;
    t.pattern(0).Lines[1].Channel[0].Note = 83;
    t.pattern(0).Lines[2].Channel[1].Note = NoteRelease;
    t.pattern(2).Lines[0].Channel[2].Note = 10;
    // Puts one step in the history, so the test can see that a refusal keeps it and a confirmed
    // operation removes it.
    t.edit.ChangeNote(0, 5, 40, 0);
    // Counts the questions, which shows both that one was asked and that none was asked when there
    // was nothing to do.
    int asked = 0;
    auto no = [&] {
        ++asked;
        return false;
    };
    auto yes = [&] {
        ++asked;
        return true;
    };
    const auto before = CloneModule(*t.module);
    EXPECT_EQ(t.edit.TracksOp(0, { 0, 0 }, TrackOp::Move, 1, { 0, 0 }, 10, false, false, no), -1);
    EXPECT_FALSE(t.edit.TransposeModule(12, { true, true, true }, true, -1, no));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(t.edit.undo.count(), 1u);
    EXPECT_EQ(*t.module->pattern(0), *before->pattern(0));
    // Neither pattern exists: nothing, and no question.
    EXPECT_EQ(t.edit.TracksOp(40, { 0, 0 }, TrackOp::Swap, 41, { 0, 0 }, 10, false, false, yes), -1);
    EXPECT_EQ(asked, 2);

    ASSERT_TRUE(t.edit.TransposeModule(12, { true, true, true }, false, -1, yes));
    EXPECT_EQ(t.edit.undo.count(), 0u); // the history goes
    EXPECT_EQ(t.pattern(0).Lines[0].Channel[0].Note, 84); // above 83: stays
    EXPECT_EQ(t.pattern(0).Lines[1].Channel[0].Note, 95);
    EXPECT_EQ(t.pattern(0).Lines[2].Channel[1].Note, NoteRelease);
    EXPECT_EQ(t.pattern(2).Lines[0].Channel[2].Note, 22);
    EXPECT_EQ(t.module->pattern(3), nullptr); // absent patterns are skipped

    // The history is empty at this point, so a new step is needed to show that the swap clears it
    // too.
    t.edit.ChangeNote(0, 6, 41, 0);
    EXPECT_EQ(t.edit.TracksOp(0, { 0, 0 }, TrackOp::Swap, 2, { 0, 2 }, 1, false, false, yes), 1);
    EXPECT_EQ(t.edit.undo.count(), 0u);
    // The transposed note 22 of pattern 2 and the unmoved 84 of pattern 0 have changed places.
    EXPECT_EQ(t.pattern(0).Lines[0].Channel[0].Note, 22);
    EXPECT_EQ(t.pattern(2).Lines[0].Channel[2].Note, 84);
    // A copy is one step on the destination pattern.
    EXPECT_EQ(t.edit.TracksOp(0, { 0, 0 }, TrackOp::Copy, 5, { 0, 1 }, 3, true, true, nullptr), 3);
    // The copy was given no question function and still ran, because it can be undone and so never
    // asks.
    ASSERT_EQ(t.edit.undo.count(), 1u);
    EXPECT_EQ(t.edit.undo.entry(0).Kind, UndoKind::TracksManager);
    EXPECT_EQ(t.edit.undo.entry(0).Number, 5);
}

TEST(ModuleTools, PasteAtTheEndCutsAtTheLength)
{
    Tools t;
    t.pattern(0).Length = 16;
    PatternBlock b;
    BlockLine l {};
    // Item 6 is the note of the first channel: four envelope digits and two noise digits come
    // before it, and it stands at cursor column 8.
    l[6] = { BlockItem::Note, 50 };
    b.lines.assign(10, l);
    b.firstItem = b.lastItem = 6;
    ASSERT_TRUE(t.edit.PasteBlock(0, b, { 13, 13, 8, 8 }, false, { 0, 1, 2 }, false));
    EXPECT_EQ(t.pattern(0).Lines[15].Channel[0].Note, 50);
    EXPECT_EQ(t.pattern(0).Lines[16].Channel[0].Note, NoteEmpty);
    EXPECT_EQ(t.pattern(0).Lines[12].Channel[0].Note, NoteEmpty);
    PatternBlock none;
    EXPECT_EQ(t.edit.PasteBlock(0, none, { 0, 0, 8, 8 }, false, { 0, 1, 2 }, false), nullptr);
    // Only the first paste is recorded; the empty block returned null and added no step.
    EXPECT_EQ(t.edit.undo.count(), 1u);
}

} // namespace
} // namespace zk
