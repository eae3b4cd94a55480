/*
 * Writes a rectangle of a pattern as fixed-width text and turns such text back into a block of
 * items. Both directions depend on one column layout: the writer blanks the characters outside the
 * rectangle, and the reader takes a blank as an absent item, which is how the block's width
 * survives the trip. The reader gives up at the first mismatch in header, line length or
 * characters and returns no partial block.
 */
#include "formats/pattern_clipboard.h"

#include <algorithm>

#include "core/pattern_edit.h"

namespace zk {

std::string PatternClipboardText(const TPattern* pattern, int l0, int l1, int c0, int c1, int noteTable,
    NotationSettings settings, const ChannelOrder& order)
{
    // parseLine takes notes only in the three channel fields, so an envelope written as a note
    // could not be read back.
    settings.EnvelopeAsNote = false;
    l0 = std::clamp(l0, 0, MaxPatternLength - 1);
    l1 = std::clamp(l1, 0, MaxPatternLength - 1);
    c0 = std::clamp(c0, 0, LastCursorColumn);
    c1 = std::clamp(c1, 0, LastCursorColumn);
    if (l0 > l1)
        std::swap(l0, l1);
    if (c0 > c1)
        std::swap(c0, c1);
    // A note's cell is three characters wide.
    const int lastChar = fieldOfColumn(c1) == CellField::Note ? c1 + 2 : c1;
    const TPatternLine empty;
    std::string out(PatternClipboardHeader);
    out += "\r\n";
    for (int l = l0; l <= l1; ++l) {
        const TPatternLine& line = pattern ? pattern->Lines[static_cast<size_t>(l)] : empty;
        std::string body = PatternLineBody(line, noteTable, settings, order);
        // The exact width matters: ParsePatternClipboard refuses lines of another length.
        body.resize(PatternLineBodyWidth, ' ');
        for (int i = 0; i < PatternLineBodyWidth; ++i)
            if (i < c0 || i > lastChar)
                body[static_cast<size_t>(i)] = ' ';
        out += body;
        out += "\r\n";
    }
    return out;
}

namespace {

// A hexadecimal digit ("." is 0, letters in either case), or -1.
int hexDigit(char c)
{
    if (c == '.')
        return 0;
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A sample number: ".", 0..9, A..V in either case (0..31), or -1.
int sampleDigit(char c)
{
    if (c == '.')
        return 0;
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'V')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'v')
        return c - 'a' + 10;
    return -1;
}

// One digit item: absent for a blank, false when the character is not taken.
bool digitItem(char c, int max, bool sample, BlockItem& item)
{
    // The item is left untouched, which means absent only because parseLine clears all items
    // first. A dot is different: it is a present digit 0.
    if (c == ' ')
        return true;
    const int v = sample ? sampleDigit(c) : hexDigit(c);
    if (v < 0 || v > max)
        return false;
    item = { BlockItem::Digit, static_cast<uint8_t>(v) };
    return true;
}

// Needs 49 characters in `t`, which the caller checks. Channels start at columns 8, 22 and 36 and
// fill nine items each from 6, 15 and 24; the last digit sits at 36 + 12 = 48. Separator columns
// are not examined.
bool parseLine(std::string_view t, bool dec, BlockLine& items)
{
    items.fill({});
    for (int i = 0; i < 4; ++i)
        if (!digitItem(t[static_cast<size_t>(i)], 15, false, items[static_cast<size_t>(i)]))
            return false;
    // The limits depend on the notation: a decimal first digit goes up to 3, a hexadecimal one up
    // to 1, so 1F (31) is the highest hexadecimal value.
    if (!digitItem(t[5], dec ? 3 : 1, false, items[4]) || !digitItem(t[6], dec ? 9 : 15, false, items[5]))
        return false;
    for (int k = 0; k < 3; ++k) {
        const size_t b = static_cast<size_t>(8 + 14 * k);
        BlockItem* it = &items[static_cast<size_t>(6 + 9 * k)];
        if (t[b] != ' ') {
            const auto note = ParseNoteText(t.substr(b, 3));
            if (!note)
                return false;
            it[0] = { BlockItem::Note, *note };
        }
        if (!digitItem(t[b + 4], 31, true, it[1]))
            return false;
        const size_t hexAt[7] = { 5, 6, 7, 9, 10, 11, 12 };
        for (int j = 0; j < 7; ++j)
            if (!digitItem(t[b + hexAt[j]], 15, false, it[2 + j]))
                return false;
    }
    return true;
}

} // namespace

std::optional<PatternBlock> ParsePatternClipboard(std::string_view text, bool decBaseNoise)
{
    text = text.substr(0, text.find('\0'));
    const size_t headerEnd = PatternClipboardHeader.size();
    if (text.size() < headerEnd + 2 || text.substr(0, headerEnd) != PatternClipboardHeader
        || text.substr(headerEnd, 2) != "\r\n")
        return std::nullopt;
    PatternBlock block;
    size_t at = headerEnd + 2;
    // `at` cannot pass the end of the text, so the subtraction does not wrap. One or two
    // characters left over are ignored, as is text after the last line a pattern can hold.
    while (text.size() - at > 2 && block.lines.size() < MaxPatternLength) {
        const size_t cr = text.find('\r', at);
        if (cr == std::string_view::npos)
            return std::nullopt;
        const std::string_view line = text.substr(at, cr - at);
        at = cr + 1;
        if (at < text.size() && text[at] == '\n')
            ++at;
        if (line.size() != static_cast<size_t>(PatternLineBodyWidth))
            return std::nullopt;
        BlockLine items;
        if (!parseLine(line, decBaseNoise, items))
            return std::nullopt;
        block.lines.push_back(items);
    }
    if (block.lines.empty())
        return std::nullopt;
    // The first line alone sets the item range; later lines are not compared with it. If it holds
    // only items 6 and 7, the range is 6 to 7.
    const BlockLine& first = block.lines.front();
    block.firstItem = -1;
    for (int i = 0; i < BlockItemCount; ++i) {
        if (first[static_cast<size_t>(i)].kind == BlockItem::Absent)
            continue;
        if (block.firstItem < 0)
            block.firstItem = i;
        block.lastItem = i;
    }
    if (block.firstItem < 0)
        return std::nullopt;
    return block;
}

} // namespace zk
