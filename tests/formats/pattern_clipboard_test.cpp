// The clipboard text of pattern blocks: built for each column group and
// compared with hand-written text, parsed back, pasted and merged, and
// refused whole when it is not ours or malformed.
#include <gtest/gtest.h>

#include <random>

#include "core/pattern_edit.h"
#include "formats/pattern_clipboard.h"

namespace zk {
namespace {

const std::string Header = "Zelvik Tracker II v2.0 Pattern\r\n";

TPattern samplePattern()
{
    TPattern p;
    TPatternLine& l = p.Lines[4];
    l.Envelope = 0x1A2B;
    l.Noise = 0x13;
    l.Channel[0]
        = { 36, 1, 2, 15, 15, CmdToneSlideDown, 2, 0x3F }; // C-4, sample 1, ornament 2, volume F, envelope F
    l.Channel[1].Note = NoteRelease;
    l.Channel[2] = { 94, 31, 0, 0, 0, CmdSetSpeed, 0, 0x05 };
    return p;
}

// "1A2B|13|C-4 1F2F 123F|R-- .... ....|A#8 V... B..5"
std::string blank(int n)
{
    return std::string(static_cast<size_t>(n), ' ');
}

TEST(PatternClipboard, TextOfEachColumnGroup)
{
    const TPattern p = samplePattern();
    struct Case {
        const char* what;
        int c0, c1;
        ChannelOrder order;
        std::string line;
    } cases[] = {
        { "whole line", 0, 48, NaturalChannelOrder, "1A2B|13|C-4 1F2F 123F|R-- .... ....|A#8 V... B..5" },
        { "envelope", 0, 3, NaturalChannelOrder, "1A2B" + blank(45) },
        { "one envelope digit", 2, 2, NaturalChannelOrder, blank(2) + "2" + blank(46) },
        { "noise", 5, 6, NaturalChannelOrder, blank(5) + "13" + blank(42) },
        { "a note", 8, 8, NaturalChannelOrder, blank(8) + "C-4" + blank(38) },
        { "sample and envelope type", 12, 13, NaturalChannelOrder, blank(12) + "1F" + blank(35) },
        { "effects of the last column", 45, 48, NaturalChannelOrder, blank(45) + "B..5" },
        { "note to volume across a separator", 15, 22, NaturalChannelOrder,
            blank(15) + "F 123F|R--" + blank(24) },
        { "middle column shows channel C", 22, 34, ChannelOrder { 0, 2, 1 },
            blank(22) + "A#8 V... B..5" + blank(14) },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PatternClipboardText(&p, 4, 4, c.c0, c.c1, 2, {}, c.order), Header + c.line + "\r\n")
            << c.what;
        // The anchor may lie right of or below the cursor.
        EXPECT_EQ(PatternClipboardText(&p, 4, 4, c.c1, c.c0, 2, {}, c.order), Header + c.line + "\r\n")
            << c.what;
    }
    NotationSettings asNote;
    asNote.EnvelopeAsNote = true; // envelope periods are copied as numbers
    asNote.DecBaseNoise = true;
    EXPECT_EQ(PatternClipboardText(&p, 4, 4, 0, 6, 2, asNote), Header + "1A2B|19" + blank(42) + "\r\n");
    EXPECT_EQ(PatternClipboardText(nullptr, 0, 1, 8, 8, 2, {}),
        Header + blank(8) + "---" + blank(38) + "\r\n" + blank(8) + "---" + blank(38) + "\r\n");
}

TEST(PatternClipboard, ParsedItems)
{
    const TPattern p = samplePattern();
    const auto block = ParsePatternClipboard(PatternClipboardText(&p, 3, 4, 12, 21, 2, {}), false);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->lines.size(), 2u);
    EXPECT_EQ(block->firstItem, 7); // the sample of display column 0
    EXPECT_EQ(block->lastItem, 14); // its parameter's low digit
    const BlockLine& l = block->lines[1];
    EXPECT_EQ(l[7], (BlockItem { BlockItem::Digit, 1 }));
    EXPECT_EQ(l[8], (BlockItem { BlockItem::Digit, 15 }));
    EXPECT_EQ(l[13], (BlockItem { BlockItem::Digit, 3 }));
    EXPECT_EQ(l[6].kind, BlockItem::Absent); // the note is outside the block
    EXPECT_EQ(l[15].kind, BlockItem::Absent);
    const auto notes
        = ParsePatternClipboard(Header + blank(8) + "r--" + blank(11) + "c#2" + blank(24) + "\r\n", false);
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->lines[0][6], (BlockItem { BlockItem::Note, NoteRelease }));
    EXPECT_EQ(notes->lines[0][15], (BlockItem { BlockItem::Note, 13 }));
}

TEST(PatternClipboard, ForeignOrBrokenTextIsRefused)
{
    const std::string good = blank(8) + "C-4" + blank(38);
    ASSERT_TRUE(ParsePatternClipboard(Header + good + "\r\n", false));
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        { "empty", "" },
        { "another program's text", "Hello world\r\n" + good + "\r\n" },
        { "header in another letter case", "ZELVIK TRACKER II v2.0 Pattern\r\n" + good + "\r\n" },
        { "header without CR LF", "Zelvik Tracker II v2.0 Pattern\n" + good + "\n" },
        { "no body", Header },
        { "a line without its CR", Header + good },
        { "LF line ends", Header + good + "\n" + good + "\n" },
        { "48 characters", Header + good.substr(1) + "\r\n" },
        { "50 characters", Header + good + " \r\n" },
        { "a stray character", Header + blank(8) + "C-4 x" + blank(36) + "\r\n" },
        { "a note that is none", Header + blank(8) + "H-4" + blank(38) + "\r\n" },
        { "a note beyond B-8", Header + blank(8) + "C-9" + blank(38) + "\r\n" },
        { "a noise digit out of range", Header + blank(5) + "2" + blank(43) + "\r\n" },
        { "a sample letter beyond V", Header + blank(12) + "W" + blank(36) + "\r\n" },
        { "a bad second line", Header + good + "\r\n" + blank(49) + "!\r\n" },
        { "first line gives nothing", Header + blank(49) + "\r\n" + good + "\r\n" },
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ParsePatternClipboard(c.text, false)) << c.what;
    // Decimal noise takes 3 as its high digit, hexadecimal does not.
    const std::string noise = Header + blank(5) + "31" + blank(42) + "\r\n";
    EXPECT_TRUE(ParsePatternClipboard(noise, true));
    EXPECT_FALSE(ParsePatternClipboard(noise, false));
    // A zero byte ends the text; more than 256 lines: the first 256 count.
    EXPECT_TRUE(ParsePatternClipboard(Header + good + "\r\n" + std::string(1, '\0') + "junk", false));
    std::string many = Header;
    for (int i = 0; i < 300; ++i)
        many += good + "\r\n";
    many += "junk without an end";
    const auto block = ParsePatternClipboard(many, false);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->lines.size(), 256u);
    // Two characters left over after the last line are not a line.
    EXPECT_TRUE(ParsePatternClipboard(Header + good + "\r\n\r\n", false));
}

TEST(PatternClipboard, PasteAndMergeOfCopiedText)
{
    const TPattern src = samplePattern();
    TPattern dst;
    TPatternLine& d = dst.Lines[10];
    d.Channel[0] = { 60, 5, 6, 7, 8, CmdPortamento, 4, 0x99 };
    d.Envelope = 0x4444;
    TPattern merged = dst, pasted = dst;
    // Line 3 (empty) and line 4, channel A's cell only.
    const auto block = ParsePatternClipboard(PatternClipboardText(&src, 3, 4, 8, 20, 2, {}), false);
    ASSERT_TRUE(block);
    PasteBlockLines(pasted, *block, { 9, 255, 8, 48 }, false, { 0, 1, 2 }, false);
    PasteBlockLines(merged, *block, { 9, 255, 8, 48 }, true, { 0, 1, 2 }, false);
    EXPECT_EQ(pasted.Lines[9].Channel[0], TChannelCell {});
    EXPECT_EQ(pasted.Lines[10].Channel[0], src.Lines[4].Channel[0]);
    EXPECT_EQ(pasted.Lines[10].Envelope, 0x4444); // not in the block
    EXPECT_EQ(merged.Lines[9], dst.Lines[9]);
    EXPECT_EQ(merged.Lines[10].Channel[0], src.Lines[4].Channel[0]); // every field given and non-zero
    // Merging an empty cell changes nothing, pasting it empties.
    const auto empty = ParsePatternClipboard(PatternClipboardText(&src, 0, 0, 8, 20, 2, {}), false);
    TPattern m2 = dst, p2 = dst;
    PasteBlockLines(m2, *empty, { 10, 10, 8, 20 }, true, { 0, 1, 2 }, false);
    PasteBlockLines(p2, *empty, { 10, 10, 8, 20 }, false, { 0, 1, 2 }, false);
    EXPECT_EQ(m2, dst);
    EXPECT_EQ(p2.Lines[10].Channel[0], TChannelCell {});
    // A single note cell pasted into another channel's note column.
    const auto one = ParsePatternClipboard(PatternClipboardText(&src, 4, 4, 8, 8, 2, {}), false);
    TPattern n = dst;
    PasteBlockLines(n, *one, { 0, 63, 36, 48 }, false, { 0, 1, 2 }, false);
    EXPECT_EQ(n.Lines[0].Channel[2].Note, 36);
    EXPECT_EQ(n.Lines[0].Channel[2].Sample, 0);
}

// The digit (or whole field) a cursor column shows: a note, a digit of the
// envelope, noise (hexadecimal or decimal) or parameter, or a field's value.
int shownValue(const TPatternLine& l, int column, const ChannelOrder& order, bool dec)
{
    const int d = displayColumnOf(column);
    const int ch = d < 0 ? 0 : order[static_cast<size_t>(d)];
    const int v = fieldValue(l, column, ch);
    switch (fieldOfColumn(column)) {
    case CellField::Envelope:
        return (v >> (4 * (3 - column))) & 15;
    case CellField::Noise:
        return dec ? (column == 5 ? v / 10 : v % 10) : (column == 5 ? v >> 4 : v & 15);
    case CellField::ParameterHigh:
        return v >> 4;
    case CellField::ParameterLow:
        return v & 15;
    default:
        return v;
    }
}

// Random blocks of random patterns: the copied text pasted at the same
// place of another pattern gives the same values there, and nothing outside
// the block changes.
TEST(PatternClipboard, CopyPasteRoundTrip)
{
    std::mt19937 rng(4711);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto randomPattern = [&] {
        TPattern p;
        for (TPatternLine& l : p.Lines) {
            l.Envelope = static_cast<uint16_t>(pick(0, 3) ? pick(0, 0xFFFF) : 0);
            l.Noise = static_cast<uint8_t>(pick(0, 31));
            for (TChannelCell& c : l.Channel) {
                const int n = pick(0, 99);
                c.Note = static_cast<uint8_t>(n < 96 ? n : n < 98 ? NoteEmpty : NoteRelease);
                c.Sample = static_cast<uint8_t>(pick(0, 31));
                c.Ornament = static_cast<uint8_t>(pick(0, 15));
                c.Volume = static_cast<uint8_t>(pick(0, 15));
                c.EnvelopeType = static_cast<uint8_t>(pick(0, 15));
                c.Command = static_cast<uint8_t>(pick(0, 15));
                c.Delay = static_cast<uint8_t>(pick(0, 15));
                c.Parameter = static_cast<uint8_t>(pick(0, 255));
            }
        }
        return p;
    };
    for (int round = 0; round < 150; ++round) {
        const bool dec = round % 3 == 0;
        NotationSettings ns;
        ns.DecBaseNoise = dec;
        const ChannelOrder order = round % 2 ? ChannelOrder { 2, 0, 1 } : NaturalChannelOrder;
        const TPattern src = randomPattern();
        const TPattern before = randomPattern();
        int c0 = pick(0, 48), c1 = pick(0, 48);
        while (fieldOfColumn(c0) == CellField::None || fieldOfColumn(c1) == CellField::None)
            c0 = pick(0, 48), c1 = pick(0, 48);
        if (c0 > c1)
            std::swap(c0, c1);
        // Decimal noise digits carry into each other: the whole noise goes together.
        if (dec && (c0 == 6 || c1 == 5))
            continue;
        const int l0 = pick(0, 255), l1 = std::min(255, l0 + pick(0, 40));
        const std::string text = PatternClipboardText(&src, l0, l1, c0, c1, 2, ns, order);
        const auto block = ParsePatternClipboard(text, dec);
        ASSERT_TRUE(block) << text;
        TPattern dst = before;
        EXPECT_EQ(PasteBlockLines(dst, *block, { l0, 255, c0, 48 }, false, order, dec), l1 - l0 + 1);
        for (int l = 0; l < MaxPatternLength; ++l)
            for (int c = 0; c <= LastCursorColumn; ++c) {
                if (fieldOfColumn(c) == CellField::None)
                    continue;
                const bool inside = l >= l0 && l <= l1 && c >= c0 && c <= c1;
                const TPattern& expected = inside ? src : before;
                ASSERT_EQ(shownValue(dst.Lines[static_cast<size_t>(l)], c, order, dec),
                    shownValue(expected.Lines[static_cast<size_t>(l)], c, order, dec))
                    << "round " << round << " line " << l << " column " << c << (inside ? " inside" : "");
            }
    }
}

} // namespace
} // namespace zk
