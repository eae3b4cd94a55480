/*
 * Maps cursor columns to the fields of a pattern line and, on top of that mapping, reads, merges
 * and writes single values; it also turns note keys into notes, moves lines, and computes envelope
 * periods and slides. A typed digit needs the order fieldValue, mergeDigit, setFieldValue, because
 * mergeDigit works on the old whole value and setFieldValue stores a whole value. Nothing here
 * takes the module data lock, so a caller that changes a module the playback thread reads must
 * hold it around the call.
 */
#include "core/pattern_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/note_tables.h"

namespace zk {

// A ratio scales the envelope period against the tone: a tone period of 1600 gives 1600 / 16 = 100
// with { 1, 1 } and 50 with { 1, 2 }.
const Ratio StandardRatios[8]
    = { { 1, 1 }, { 3, 4 }, { 1, 2 }, { 1, 4 }, { 3, 1 }, { 5, 2 }, { 2, 1 }, { 3, 2 } };

CellField fieldOfColumn(int column)
{
    if (column >= 0 && column <= 3)
        return CellField::Envelope;
    if (column == 5 || column == 6)
        return CellField::Noise;
    // Catches the separators 4 and 7 as well as negative columns, so the modulo below never sees a
    // negative number.
    if (column < 8 || column > LastCursorColumn)
        return CellField::None;
    // The three channel blocks repeat every 14 columns: column 36 gives 28 % 14 = 0, a note, and
    // column 48 gives 40 % 14 = 12, the low parameter digit.
    switch ((column - 8) % 14) {
    case 0:
        return CellField::Note;
    case 4:
        return CellField::Sample;
    case 5:
        return CellField::EnvelopeType;
    case 6:
        return CellField::Ornament;
    case 7:
        return CellField::Volume;
    case 9:
        return CellField::Command;
    case 10:
        return CellField::Delay;
    case 11:
        return CellField::ParameterHigh;
    case 12:
        return CellField::ParameterLow;
    default:
        return CellField::None;
    }
}

int displayColumnOf(int column)
{
    // Separators inside a block count as part of it: column 21 gives 0, column 22 gives 1. The
    // result is a place on screen, which pasteItem still maps to a channel.
    return column >= 8 && column <= LastCursorColumn ? (column - 8) / 14 : -1;
}

UndoKind undoKindOfField(CellField f)
{
    switch (f) {
    case CellField::Envelope:
        return UndoKind::Envelope;
    case CellField::Noise:
        return UndoKind::Noise;
    case CellField::Sample:
        return UndoKind::Sample;
    case CellField::EnvelopeType:
        return UndoKind::EnvelopeType;
    case CellField::Ornament:
        return UndoKind::Ornament;
    case CellField::Volume:
        return UndoKind::Volume;
    case CellField::Command:
        return UndoKind::Command;
    case CellField::Delay:
        return UndoKind::Delay;
    case CellField::ParameterHigh:
    case CellField::ParameterLow:
        return UndoKind::Parameter;
    // CellField::None ends up here too, so a separator column reports the note kind.
    default:
        return UndoKind::Note;
    }
}

int maxDigitOfColumn(int column, bool decBaseNoise)
{
    // Noise has five bits, at most 0x1F or decimal 31, hence a high digit of 1 or 3. Column 6 gets
    // the general 15 even with decimal noise; mergeDigit then reduces the digit.
    if (column == 5)
        return decBaseNoise ? 3 : 1;
    if (fieldOfColumn(column) == CellField::Sample)
        return 31;
    return 15;
}

int digitOfKey(int vk)
{
    if (vk >= '0' && vk <= '9')
        return vk - '0';
    if (vk >= 'A' && vk <= 'Z')
        return vk - 'A' + 10;
    return -1;
}

int fieldValue(const TPatternLine& line, int column, int channel)
{
    // Takes a channel, not a display column; one outside 0..2 falls back to the nearest valid
    // channel.
    const TChannelCell& c = line.Channel[static_cast<size_t>(std::clamp(channel, 0, 2))];
    switch (fieldOfColumn(column)) {
    case CellField::Envelope:
        return line.Envelope;
    case CellField::Noise:
        return line.Noise;
    case CellField::Note:
        return c.Note;
    case CellField::Sample:
        return c.Sample;
    case CellField::EnvelopeType:
        return c.EnvelopeType;
    case CellField::Ornament:
        return c.Ornament;
    case CellField::Volume:
        return c.Volume;
    case CellField::Command:
        return c.Command;
    case CellField::Delay:
        return c.Delay;
    case CellField::ParameterHigh:
    case CellField::ParameterLow:
        return c.Parameter;
    default:
        return 0;
    }
}

int mergeDigit(int old, int column, int d, bool decBaseNoise)
{
    switch (fieldOfColumn(column)) {
    case CellField::Envelope: {
        // Column 0 is the highest digit, shifted by 12 bits. Typing A in column 1 over 0x1234
        // shifts by 8 and gives 0x1A34.
        const int shift = (3 - column) * 4;
        return (old & ~(0xF << shift)) | ((d & 0xF) << shift);
    }
    case CellField::Noise:
        if (decBaseNoise) {
            // The old value as two decimal digits; the typed digit's first
            // decimal digit replaces the one at the cursor.
            int tens = (old / 10) % 10, units = old % 10;
            int first = d;
            while (first >= 10)
                first /= 10;
            (column == 5 ? tens : units) = first;
            // Old value 17 with 3 typed in column 5 makes 37, which is capped at 31.
            return std::min(tens * 10 + units, 31);
        }
        return column == 5 ? (old & 0x0F) | ((d & 0xF) << 4) : (old & 0xF0) | (d & 0xF);
    case CellField::ParameterHigh:
        return (old & 0x0F) | ((d & 0xF) << 4);
    case CellField::ParameterLow:
        return (old & 0xF0) | (d & 0xF);
    default:
        return d;
    }
}

void setFieldValue(TPatternLine& line, int column, int channel, int value)
{
    TChannelCell& c = line.Channel[static_cast<size_t>(std::clamp(channel, 0, 2))];
    // Values are cut to the field's width, not clamped: sample 32 would become 0. Notes keep the
    // full byte, because release (254) and empty (255) need it.
    const auto byte = static_cast<uint8_t>(value);
    switch (fieldOfColumn(column)) {
    case CellField::Envelope:
        line.Envelope = static_cast<uint16_t>(value);
        break;
    case CellField::Noise:
        // The noise generator has five bits; a typed high digit cannot pass them.
        line.Noise = static_cast<uint8_t>(value & 0x1F);
        break;
    case CellField::Note:
        c.Note = byte;
        break;
    case CellField::Sample:
        c.Sample = static_cast<uint8_t>(value & 0x1F);
        break;
    case CellField::EnvelopeType:
        c.EnvelopeType = static_cast<uint8_t>(value & 0xF);
        break;
    case CellField::Ornament:
        c.Ornament = static_cast<uint8_t>(value & 0xF);
        break;
    case CellField::Volume:
        c.Volume = static_cast<uint8_t>(value & 0xF);
        break;
    case CellField::Command:
        c.Command = static_cast<uint8_t>(value & 0xF);
        break;
    case CellField::Delay:
        c.Delay = static_cast<uint8_t>(value & 0xF);
        break;
    case CellField::ParameterHigh:
    case CellField::ParameterLow:
        c.Parameter = byte;
        break;
    default:
        break;
    }
}

NoteKey noteOfKey(int v, int octave, bool shift, bool ctrl, bool alt)
{
    if (v >= 33 && v <= 40)
        return { NoteKey::Octave, v - 32 };
    if (v == NoteRelease || v == NoteEmpty)
        return { NoteKey::Note, v };
    if (v < 0 || v > 31)
        return {};
    // Key value 0 in octave 4 gives 36, "C-4"; Shift makes it 48 and Ctrl+Shift 24. Other modifier
    // combinations leave it alone. Value 31 in octave 8 gives 115, past the last note, so the key
    // then means nothing.
    int note = v + 12 * (octave - 1);
    if (shift && !ctrl && !alt)
        note += 12;
    else if (shift && ctrl && !alt)
        note -= 12;
    if (note < 0 || note >= NoteCount)
        return {};
    return { NoteKey::Note, note };
}

int envelopeOfNote(int noteTable, int note, int toneRatio, int envelopeRatio)
{
    const double product = static_cast<double>(NotePeriod(noteTable, note)) * toneRatio;
    // Rounding happens once, at the end, so the ratio loses no precision on the way. envelopeRatio
    // must not be 0, since the quotient has to fit an int.
    return static_cast<int>(std::nearbyint(product / envelopeRatio / 16.0));
}

std::optional<int> autoEnvelope(int noteTable, const TChannelCell& cell, int toneRatio, int envelopeRatio)
{
    if (cell.Note >= NoteCount)
        return std::nullopt;
    double factor;
    // Shapes 10 and 14 run up and down, so one full wave takes two envelope periods and the
    // divisor doubles. A tone period of 1600 at ratio 1:1 gives 100 for shape 8 and 50 for shape
    // 10.
    if (cell.EnvelopeType == 8 || cell.EnvelopeType == 12)
        factor = 1.0 / 16;
    else if (cell.EnvelopeType == 10 || cell.EnvelopeType == 14)
        factor = 1.0 / 32;
    else
        return std::nullopt;
    const double product = static_cast<double>(NotePeriod(noteTable, cell.Note)) * toneRatio;
    return static_cast<int>(std::nearbyint(product / envelopeRatio * factor));
}

LineScope scopeOfColumn(int column)
{
    if (column <= 3)
        return LineScope::Envelope;
    // The separators 4 and 7 belong to the noise group here, although fieldOfColumn gives them no
    // field.
    if (column <= 7)
        return LineScope::Noise;
    return LineScope::Channel;
}

namespace {

// Moves line `from` to line `to` within the scope.
void moveInScope(TPattern& p, int from, int to, LineScope scope, int channel)
{
    TPatternLine& dst = p.Lines[static_cast<size_t>(to)];
    const TPatternLine& src = p.Lines[static_cast<size_t>(from)];
    switch (scope) {
    case LineScope::WholeLine:
        dst = src;
        break;
    case LineScope::Envelope:
        dst.Envelope = src.Envelope;
        break;
    case LineScope::Noise:
        dst.Noise = src.Noise;
        break;
    case LineScope::Channel:
        dst.Channel[static_cast<size_t>(channel)] = src.Channel[static_cast<size_t>(channel)];
        break;
    }
}

bool validLine(int line)
{
    // The bound is the storage size, not the pattern's own length, so lines past p.Length can be
    // edited too.
    return line >= 0 && line < MaxPatternLength;
}

} // namespace

void clearLine(TPattern& p, int line, LineScope scope, int channel)
{
    // The channel is checked for every scope, so a caller must pass 0..2 even for the envelope or
    // the noise.
    if (!validLine(line) || channel < 0 || channel > 2)
        return;
    TPatternLine& l = p.Lines[static_cast<size_t>(line)];
    switch (scope) {
    case LineScope::WholeLine:
        l = TPatternLine {};
        break;
    case LineScope::Envelope:
        l.Envelope = 0;
        break;
    case LineScope::Noise:
        l.Noise = 0;
        break;
    case LineScope::Channel:
        l.Channel[static_cast<size_t>(channel)] = TChannelCell {};
        break;
    }
}

void insertLine(TPattern& p, int line, LineScope scope, int channel)
{
    if (!validLine(line) || channel < 0 || channel > 2)
        return;
    // Runs from the bottom up, so each line is read before it is overwritten; the other direction
    // would spread one line over all those below. What the last stored line held in this scope is
    // lost.
    for (int i = MaxPatternLength - 1; i > line; --i)
        moveInScope(p, i - 1, i, scope, channel);
    clearLine(p, line, scope, channel);
}

void deleteLine(TPattern& p, int line, LineScope scope, int channel)
{
    if (!validLine(line) || channel < 0 || channel > 2)
        return;
    // Runs from the top down for the same reason. The move covers the whole storage, so the last
    // line inside the pattern receives what was stored just after it.
    for (int i = line; i < MaxPatternLength - 1; ++i)
        moveInScope(p, i + 1, i, scope, channel);
    clearLine(p, MaxPatternLength - 1, scope, channel);
}

std::optional<Slide> slideToNextNote(const TPattern& p, int line, int channel, int noteTable, int speed)
{
    if (!validLine(line) || channel < 0 || channel > 2)
        return std::nullopt;
    const uint8_t from = p.Lines[static_cast<size_t>(line)].Channel[static_cast<size_t>(channel)].Note;
    if (from >= NoteCount)
        return std::nullopt;
    const int last = std::min(p.Length, MaxPatternLength) - 1;
    for (int i = line + 1; i <= last; ++i) {
        const uint8_t to = p.Lines[static_cast<size_t>(i)].Channel[static_cast<size_t>(channel)].Note;
        // Empty lines and releases are passed over, so the slide aims at the next real note.
        if (to >= NoteCount)
            continue;
        if (to == from)
            return std::nullopt;
        const int e = NotePeriod(noteTable, from), f = NotePeriod(noteTable, to);
        const int distance = i - line;
        // Spreads the period difference over the ticks between the notes. From 800 to 500 across 3
        // lines at speed 6 that is 300 / 18 = 16, rounded down. A zero step would not move at all,
        // hence the minimum of 1.
        int step = std::abs(f - e) / (distance * std::max(1, speed));
        if (step == 0)
            step = 1;
        // A larger period is a lower pitch, so a growing period slides down.
        return Slide { e < f ? CmdToneSlideDown : CmdToneSlideUp, 1, static_cast<uint8_t>(step) };
    }
    return std::nullopt;
}

std::vector<EnvelopeChange> convertEnvelopesToTable(TModule& m, int a, int b)
{
    std::vector<EnvelopeChange> changed;
    for (int n = TestPattern; n <= MaxPattern; ++n) {
        TPattern* p = m.pattern(n);
        if (!p)
            continue;
        for (int l = 0; l < p->Length && l < MaxPatternLength; ++l) {
            const int e = p->Lines[static_cast<size_t>(l)].Envelope;
            int note = 0;
            // Different notes can round to the same envelope period, and the lowest one wins. Note
            // 0 doubles as "no match"; both cases take the scaling branch below.
            for (int k = 0; k < NoteCount; ++k) {
                if (std::nearbyint(NotePeriod(a, k) / 16.0) == e) {
                    note = k;
                    break;
                }
            }
            double out;
            if (note >= 1)
                out = std::nearbyint(NotePeriod(b, note) / 16.0);
            else
                out = std::nearbyint(e / (static_cast<double>(NotePeriod(a, 0)) / NotePeriod(b, 0)));
            // Clamped before the cast, because scaling could push a large period past 16 bits.
            const auto now = static_cast<uint16_t>(std::clamp(out, 0.0, 65535.0));
            // Unchanged lines are left out, so an empty result means the module is as it was.
            if (now != e)
                changed.push_back(
                    { static_cast<int16_t>(n), static_cast<uint8_t>(l), static_cast<uint16_t>(e), now });
            p->Lines[static_cast<size_t>(l)].Envelope = now;
        }
    }
    return changed;
}

} // namespace zk
