/*
 * Transposes, stretches, moves and pastes pattern lines and edits the position list, working in
 * place on what the caller passes in. TransposeLines applies the cell and envelope rules line by
 * line; volumes have their own pass. A paste walks the cursor columns with NextCursorColumn,
 * merges digits into a PasteLine, and writes envelope, noise and effects back once the walk of
 * that line is done. Nothing here takes the module data lock or records undo, so both are up to
 * the caller.
 */
#include "core/pattern_tools.h"

#include <algorithm>
#include <cmath>

#include "core/note_tables.h"
#include "core/pattern_edit.h"

namespace zk {

void TransposeCell(TChannelCell& cell, int semitones)
{
    if (cell.Note >= 128)
        return; // empty and release
    // A note that would leave the range stays put instead of being clamped, so a transposition
    // cannot always be undone by its opposite: 90 up 12 stays 90, and then down 12 gives 78.
    const int n = cell.Note + semitones;
    if (n >= 0 && n < NoteCount)
        cell.Note = static_cast<uint8_t>(n);
}

std::optional<int> TransposedEnvelope(int period, int semitones, int lookupTable, int noteTable)
{
    // A negative lookupTable turns the lookup off. Result 0 means either no match or note 0, and
    // both are scaled by the semitone ratio instead: period 100 up 12 gives 50, down 12 gives 200.
    const int n = lookupTable < 0 ? 0 : NoteFromEnvelopePeriod(lookupTable, period);
    long v;
    if (n == 0) {
        v = std::lrint(period * std::pow(2.0, -semitones / 12.0));
    } else {
        const int target = n + semitones;
        if (target < 0 || target >= NoteCount)
            return std::nullopt;
        // The new period comes from noteTable, which may differ from the table the note was looked
        // up in.
        v = EnvelopePeriodFromNote(noteTable, target);
    }
    if (v < 0 || v > 0xFFFF)
        return std::nullopt;
    return static_cast<int>(v);
}

bool TransposeLines(TPattern& p, int semitones, int first, int last, const ChannelSet& channels,
    bool envelope, int lookupTable, int noteTable)
{
    first = std::max(first, 0);
    last = std::min(last, MaxPatternLength - 1);
    // Tested after the range is clamped. True therefore means that lines were processed, not that
    // a value changed: each note may have been at its limit.
    if (semitones == 0 || (!channels[0] && !channels[1] && !channels[2] && !envelope) || first > last)
        return false;
    for (int l = first; l <= last; ++l) {
        TPatternLine& line = p.Lines[static_cast<size_t>(l)];
        for (int c = 0; c < 3; ++c)
            if (channels[static_cast<size_t>(c)])
                TransposeCell(line.Channel[static_cast<size_t>(c)], semitones);
        if (envelope)
            if (const auto v = TransposedEnvelope(line.Envelope, semitones, lookupTable, noteTable))
                line.Envelope = static_cast<uint16_t>(*v);
    }
    return true;
}

void TransposeVolumes(TPattern& p, int semitones, int first, int last, int channel)
{
    first = std::max(first, 0);
    last = std::min(last, MaxPatternLength - 1);
    if (channel < 0 || channel > 2)
        return;
    // Counts the nonzero volumes met so far. A step of 12 changes every second one by 1: 8, 0, 8,
    // 8, 8 up becomes 8, 0, 9, 8, 9. Steps other than 1 and 12, up or down, change nothing.
    int met = 0;
    for (int l = first; l <= last; ++l) {
        uint8_t& m = p.Lines[static_cast<size_t>(l)].Channel[static_cast<size_t>(channel)].Volume;
        if (m == 0)
            continue;
        if (semitones == 1 || semitones == -1) {
            // Stops at 1, because 0 stands for no volume in the cell and would be skipped by later
            // passes.
            if (m + semitones >= 1 && m + semitones <= 15)
                m = static_cast<uint8_t>(m + semitones);
        } else if (++met % 2 == 0) {
            if (semitones == 12 && m <= 14)
                ++m;
            else if (semitones == -12 && m >= 2)
                --m;
        }
    }
}

void ExpandLines(TPattern& p, int length)
{
    length = std::clamp(length, 0, MaxPatternLength / 2);
    for (int i = length - 1; i >= 0; --i) {
        p.Lines[static_cast<size_t>(2 * i + 1)] = TPatternLine {};
        p.Lines[static_cast<size_t>(2 * i)] = p.Lines[static_cast<size_t>(i)];
    }
}

void CompressLines(TPattern& p, int length)
{
    const int n = std::clamp(length, 0, MaxPatternLength) / 2;
    for (int i = 1; i < n; ++i)
        p.Lines[static_cast<size_t>(i)] = p.Lines[static_cast<size_t>(2 * i)];
    for (int i = n; i < MaxPatternLength; ++i)
        p.Lines[static_cast<size_t>(i)] = TPatternLine {};
}

bool InsertPositionAt(TPositionList& pl, int i)
{
    // Only an existing position qualifies, so this cannot append at the end. Afterwards i and i +
    // 1 hold the same pattern number.
    if (i < 0 || i >= pl.Length || pl.Length >= MaxPositions)
        return false;
    for (int q = pl.Length; q > i; --q)
        pl.Pattern[static_cast<size_t>(q)] = pl.Pattern[static_cast<size_t>(q - 1)];
    ++pl.Length;
    // The loop follows its entry: with the loop at 2, an insertion at 2 moves it to 3.
    if (pl.Loop >= i)
        ++pl.Loop;
    return true;
}

int DeletePositionAt(TPositionList& pl, int r)
{
    if (r < 0 || r >= pl.Length)
        return -1;
    const bool last = r == pl.Length - 1;
    --pl.Length;
    // When the loop position itself is deleted, the loop keeps its number and falls on the entry
    // that moves up.
    if (r < pl.Loop)
        --pl.Loop;
    if (!last) {
        for (int q = r; q < pl.Length; ++q)
            pl.Pattern[static_cast<size_t>(q)] = pl.Pattern[static_cast<size_t>(q + 1)];
        return r;
    }
    // The loop sat on the removed last entry. Length 4 with loop 3 becomes length 3 with loop 2,
    // so the loop stays inside the list.
    if (pl.Loop > 0 && pl.Loop == pl.Length)
        --pl.Loop;
    // The return value is a position to go to next; after the last entry is deleted, that is the
    // one before it.
    return r > 0 ? r - 1 : r;
}

int HighestPatternEntry(const TPositionList& pl)
{
    // Looks at the whole array, including entries past pl.Length, which the deletion above does
    // not reset.
    return *std::max_element(pl.Pattern.begin(), pl.Pattern.end());
}

std::vector<int> RenumberOrder(const TPositionList& pl)
{
    std::vector<int> order;
    for (int q = 0; q < std::clamp(pl.Length, 0, MaxPositions); ++q) {
        const int n = pl.Pattern[static_cast<size_t>(q)];
        // Keeps the first appearance of each number: 5, 2, 5, 7 gives 5, 2, 7.
        if (n >= 0 && n <= MaxPattern && std::find(order.begin(), order.end(), n) == order.end())
            order.push_back(n);
    }
    return order;
}

int TracksOperation(TPattern& src, TrackPlace from, TrackOp op, TPattern& dst, TrackPlace to, int lines,
    bool envelope, bool noise)
{
    if (from.channel < 0 || from.channel > 2 || to.channel < 0 || to.channel > 2 || from.line < 0
        || to.line < 0)
        return 0;
    int k = 0;
    // Ends at the storage end of whichever side comes first; the count returned tells how many
    // lines were really handled.
    for (; k < lines && from.line + k < MaxPatternLength && to.line + k < MaxPatternLength; ++k) {
        TPatternLine& s = src.Lines[static_cast<size_t>(from.line + k)];
        TPatternLine& d = dst.Lines[static_cast<size_t>(to.line + k)];
        TChannelCell& sc = s.Channel[static_cast<size_t>(from.channel)];
        TChannelCell& dc = d.Channel[static_cast<size_t>(to.channel)];
        switch (op) {
        case TrackOp::Copy:
        case TrackOp::Move:
            // Envelope and noise belong to the line, not to a channel, so they travel only on
            // request.
            if (envelope)
                d.Envelope = s.Envelope;
            if (noise)
                d.Noise = s.Noise;
            dc = sc;
            if (op == TrackOp::Move) {
                // The same line of the same pattern is both: it keeps what it had.
                if (envelope && &s != &d)
                    s.Envelope = 0;
                if (noise && &s != &d)
                    s.Noise = 0;
                if (&sc != &dc)
                    sc = TChannelCell {};
            }
            break;
        case TrackOp::Swap:
            if (envelope)
                std::swap(s.Envelope, d.Envelope);
            if (noise)
                std::swap(s.Noise, d.Noise);
            std::swap(sc, dc);
            break;
        }
    }
    return k;
}

int ItemColumn(int item)
{
    if (item < 4)
        return item;
    if (item < 6)
        return item + 1;
    static const int offsets[9] = { 0, 4, 5, 6, 7, 9, 10, 11, 12 };
    // Each channel has nine items: item 16 gives k = 1, j = 1 and so column 8 + 14 + 4 = 26, the
    // second block's sample.
    const int k = (item - 6) / 9, j = (item - 6) % 9;
    return 8 + 14 * k + offsets[j];
}

int NextCursorColumn(int c)
{
    // A note is three characters wide and followed by a separator, so the next field is four
    // columns on. From the last column the result is 49, which callers must treat as the end.
    if (fieldOfColumn(c) == CellField::Note)
        return c + 4;
    ++c;
    while (c <= LastCursorColumn && fieldOfColumn(c) == CellField::None)
        ++c;
    return c;
}

namespace {

// What one line's paste works on: the line, with its envelope, noise and
// effects held aside until the walk is done.
struct PasteLine {
    TPatternLine& line;
    int envelope, noise;
    std::array<int, 3> command, delay, parameter;

    // Starts from the line's present values, so digits the paste does not reach keep what they
    // were.
    explicit PasteLine(TPatternLine& l)
        : line(l)
        , envelope(l.Envelope)
        , noise(l.Noise)
    {
        for (size_t c = 0; c < 3; ++c) {
            command[c] = l.Channel[c].Command;
            delay[c] = l.Channel[c].Delay;
            parameter[c] = l.Channel[c].Parameter;
        }
    }
};

int maxPasteDigit(int column, bool decBaseNoise)
{
    // Stricter than typing: mergeDigit would cut a decimal 12 down to 1, so such an item is
    // refused instead.
    if (column == 6)
        return decBaseNoise ? 9 : 15;
    return maxDigitOfColumn(column, decBaseNoise);
}

// False when the item does not fit the column's kind (or range).
bool pasteItem(
    PasteLine& w, int column, const BlockItem& item, bool merge, const std::array<int, 3>& order, bool dec)
{
    const CellField f = fieldOfColumn(column);
    const int d = displayColumnOf(column);
    // order names the channel shown in each display column. Envelope and noise columns have none,
    // and their 0 is not used.
    const size_t ch = d < 0 ? 0 : static_cast<size_t>(std::clamp(order[static_cast<size_t>(d)], 0, 2));
    if (f == CellField::Note) {
        if (item.kind != BlockItem::Note)
            return false;
        // A merged empty note leaves the old one but still counts as placed.
        if (!(merge && item.value == NoteEmpty))
            w.line.Channel[ch].Note = item.value;
        return true;
    }
    if (item.kind != BlockItem::Digit || item.value > maxPasteDigit(column, dec))
        return false;
    const int v = item.value;
    switch (f) {
    case CellField::Envelope:
        w.envelope = mergeDigit(w.envelope, column, v, false);
        break;
    case CellField::Noise:
        w.noise = mergeDigit(w.noise, column, v, dec);
        break;
    case CellField::Sample:
    case CellField::EnvelopeType:
    case CellField::Ornament:
    case CellField::Volume:
        // These fields take one column each, so they can be written at once; in a merge, 0 means
        // leave the old value.
        if (!(merge && v == 0))
            setFieldValue(w.line, column, static_cast<int>(ch), v);
        break;
    case CellField::Command:
        w.command[ch] = v;
        break;
    case CellField::Delay:
        w.delay[ch] = v;
        break;
    case CellField::ParameterHigh:
    case CellField::ParameterLow:
        w.parameter[ch] = mergeDigit(w.parameter[ch], column, v, false);
        break;
    default:
        break;
    }
    return true;
}

} // namespace

int PasteBlockLines(TPattern& p, const PatternBlock& block, const BlockRect& dest, bool merge,
    const std::array<int, 3>& order, bool decBaseNoise, int* leftOut)
{
    if (leftOut)
        *leftOut = 0;
    const int first = std::max(block.firstItem, 0), last = std::min(block.lastItem, BlockItemCount - 1);
    if (first > last || dest.top < 0 || dest.left < 0)
        return 0;
    const int rows = std::min(
        { static_cast<int>(block.lines.size()), dest.bottom - dest.top + 1, MaxPatternLength - dest.top });
    for (int i = 0; i < rows; ++i) {
        PasteLine w(p.Lines[static_cast<size_t>(dest.top + i)]);
        const BlockLine& items = block.lines[static_cast<size_t>(i)];
        int column = dest.left;
        for (int it = first; it <= last; ++it) {
            // Absent items are not pasted but still advance the column, which keeps the later
            // items aligned.
            const bool given = items[static_cast<size_t>(it)].kind != BlockItem::Absent;
            if (given && !pasteItem(w, column, items[static_cast<size_t>(it)], merge, order, decBaseNoise)
                && leftOut)
                ++*leftOut;
            if (column >= LastCursorColumn) {
                // Past the last column: what the block still holds has no place.
                for (int rest = it + 1; leftOut && rest <= last; ++rest)
                    *leftOut += items[static_cast<size_t>(rest)].kind != BlockItem::Absent;
                break;
            }
            column = NextCursorColumn(column);
            // Items cut off by the right edge of the destination are not added to leftOut, unlike
            // those past the last column.
            if (column > dest.right)
                break;
        }
        // Judged on the whole merged value, since a single 0 digit may belong to a nonzero period
        // such as 0x0120.
        if (!(merge && w.envelope == 0))
            w.line.Envelope = static_cast<uint16_t>(w.envelope);
        if (!(merge && w.noise == 0))
            w.line.Noise = static_cast<uint8_t>(std::min(w.noise, 31));
        for (size_t c = 0; c < 3; ++c) {
            // Command, delay and parameter go together: without a command, a merge leaves all
            // three alone.
            if (merge && w.command[c] == 0)
                continue;
            TChannelCell& cell = w.line.Channel[c];
            cell.Command = static_cast<uint8_t>(w.command[c]);
            cell.Delay = static_cast<uint8_t>(w.delay[c]);
            cell.Parameter = static_cast<uint8_t>(w.parameter[c]);
        }
    }
    return std::max(rows, 0);
}

} // namespace zk
