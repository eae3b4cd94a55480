/*
 * Edits samples and ornaments in place for an editor whose sample rows have columns 0 to 20. The
 * column functions move the caret and map clicks; the key functions use the same column numbers to
 * choose which field of a tick changes. Others insert, delete, paste or cut rows and adjust Length
 * and Loop together, so that the loop stays on its row or inside the new length. Editing functions
 * that return bool answer false when the column, row or value does not apply, and then leave the
 * instrument as it was. Multi-digit entry keeps its state in `typed`, which the caller holds
 * between keys.
 */
#include "core/instrument_edit.h"

#include <algorithm>
#include <cmath>

namespace zk {

namespace {

// Where the caret may stand: a field of several digits appears once, by its first column, as 5
// does for 5 to 7. Both tables must stay ascending for the searches below.
constexpr int Stops[] = { 0, 1, 2, 4, 5, 8, 10, 11, 14, 17, 19, 20 };
constexpr int GroupStarts[] = { 0, 4, 10, 19 };

bool inRange(int c, int lo, int hi)
{
    return c >= lo && c <= hi;
}

// Zero counts as positive, so an offset of 0 carries no sign into the next typed digit.
int sign(int v)
{
    return v < 0 ? -1 : 1;
}

// The first of `stops` (ascending) right of `column`, else the last column.
template <size_t N> int stopRightOf(const int (&stops)[N], int column)
{
    // From 5 the next stop is 8; from 20 no stop is greater and the caret goes to the last column.
    for (int s : stops)
        if (s > column)
            return s;
    return SampleLastColumn;
}

// The last of `stops` (ascending) left of `column`, else column 0.
template <size_t N> int stopLeftOf(const int (&stops)[N], int column)
{
    int result = 0;
    // Every smaller stop overwrites the result, so the nearest one remains. Among the group
    // starts, 12 goes to 10, the start of its own group, and 10 goes to 4.
    for (int s : stops)
        if (s < column)
            result = s;
    return result;
}

} // namespace

int sampleColumnRight(int column)
{
    return stopRightOf(Stops, column);
}

int sampleColumnLeft(int column)
{
    return stopLeftOf(Stops, column);
}

int sampleGroupRight(int column)
{
    return stopRightOf(GroupStarts, column);
}

int sampleGroupLeft(int column)
{
    return stopLeftOf(GroupStarts, column);
}

// Maps a click inside a field to the column where the caret stands for it, so 6 gives 5, and both
// 13 and 16 give 14. The gaps at 3, 9 and 18 and anything outside the row give -1.
int sampleColumnOfClick(int c)
{
    if (inRange(c, 0, 2) || c == 4 || c == 8 || c == 10 || c == 17 || c == 19 || c == 20)
        return c;
    if (inRange(c, 5, 7))
        return 5;
    if (inRange(c, 11, 12))
        return 11;
    if (inRange(c, 13, 16))
        return 14;
    return -1;
}

int sampleCaretWidth(int column)
{
    if (column == 5)
        return 3;
    if (column == 11 || column == 14)
        return 2;
    return 1;
}

std::string sampleColumnHelp(int c)
{
    switch (c) {
    case 0:
        return "Tone mask. T - on, . - off. Space key for toggle.";
    case 1:
        return "Noise mask. N - on, . - off. Space key for toggle.";
    case 2:
        return "Envelope mask. E - on, . - off. Space key for toggle.";
    case 4:
        return "+/- Tone shift sign.";
    case 5:
    case 6:
    case 7:
        return "000 - Tone shift value 000-FFF.";
    case 8:
        return "^_ - Accumulation of tone shift on/off. ^ on, _ off.";
    case 10:
        return "+/- Sign for noise frequency shift (envelope on/off). + frequency up, - frequency down.";
    case 11:
    case 12:
        return "00 - Value for noise frequency shift (envelope frequency).";
    case 14:
    case 15:
        return "(00) - Absolute noise frequency value (envelope frequency).";
    case 17:
        return "^_ - Accumulation of noise shift. ^ on, _ off.";
    case 19:
        return "0-F volume.";
    case 20:
        return "+ Volume up, - Volume down, _ without volume shift.";
    default:
        return {};
    }
}

// Reads the low five bits as two's complement: 15 stays 15, 16 becomes -16, and 31 becomes (31 ^
// 16) - 16 = -1.
int fiveBitSigned(int v)
{
    return ((v & 31) ^ 16) - 16;
}

int extraOffsetOf(int v)
{
    return std::clamp(v, MinExtraOffset, MaxExtraOffset);
}

// A tick is heard if the envelope is on, whatever its amplitude, or if tone or noise is on with
// some volume. An upward slide counts as volume, since it can raise an amplitude of 0. A null
// sample is silent.
bool sampleIsSilent(const TSample* s)
{
    if (!s)
        return true;
    // The second bound keeps the reads inside Ticks even if Length is larger than the array.
    for (int i = 0; i < s->Length && i < MaxSampleLength; ++i) {
        const TSampleTick& t = s->Ticks[static_cast<size_t>(i)];
        const bool rises = t.AmplitudeSlide && t.AmplitudeSlideUp;
        if (t.EnvelopeOn || ((t.ToneOn || t.NoiseOn) && (t.Amplitude > 0 || rises)))
            return false;
    }
    return true;
}

// Searches upward from `line` for the nearest sample number set in the channel; 0 in a line means
// none is given there. Sample 1 is the answer when nothing is found, when the channel is not 0 to
// 2, or when the line is negative.
int sampleOfNote(const TPattern& p, int line, int channel)
{
    if (channel < 0 || channel > 2)
        return 1;
    for (int l = std::min(line, MaxPatternLength - 1); l >= 0; --l)
        if (const int n = p.Lines[static_cast<size_t>(l)].Channel[static_cast<size_t>(channel)].Sample; n > 0)
            return n;
    return 1;
}

// Switches flags over and negates offsets. Negating a noise offset of -16 gives 16, which
// extraOffsetOf brings back to 15, so pressing twice does not restore -16.
bool sampleSpace(TSampleTick& t, int c)
{
    if (c == 0)
        t.ToneOn = !t.ToneOn;
    else if (c == 1)
        t.NoiseOn = !t.NoiseOn;
    else if (c == 2)
        t.EnvelopeOn = !t.EnvelopeOn;
    else if (inRange(c, 4, 7))
        t.ToneOffset = static_cast<int16_t>(-t.ToneOffset);
    else if (c == 8)
        t.ToneAccumulate = !t.ToneAccumulate;
    else if (inRange(c, 10, 15))
        t.ExtraOffset = static_cast<int8_t>(extraOffsetOf(-t.ExtraOffset));
    else if (c == 17)
        t.ExtraAccumulate = !t.ExtraAccumulate;
    else if (inRange(c, 19, 20)) {
        // Three states in a ring: no slide, down, up, and back to no slide.
        if (!t.AmplitudeSlide) {
            t.AmplitudeSlide = true;
            t.AmplitudeSlideUp = false;
        } else if (!t.AmplitudeSlideUp) {
            t.AmplitudeSlideUp = true;
        } else {
            t.AmplitudeSlide = false;
            t.AmplitudeSlideUp = false;
        }
    } else
        return false;
    return true;
}

void sampleToggleMask(TSampleTick& t, int mask)
{
    if (mask == 0)
        t.ToneOn = !t.ToneOn;
    else if (mask == 1)
        t.NoiseOn = !t.NoiseOn;
    else if (mask == 2)
        t.EnvelopeOn = !t.EnvelopeOn;
}

// Sets the sign instead of flipping it, so repeating the key changes nothing more. On the volume
// columns it also turns the slide on, with the sign as its direction.
bool sampleSign(TSampleTick& t, int c, bool positive)
{
    if (inRange(c, 4, 7)) {
        const int m = std::abs(t.ToneOffset);
        t.ToneOffset = static_cast<int16_t>(positive ? m : -m);
    } else if (inRange(c, 10, 15)) {
        const int m = std::abs(static_cast<int>(t.ExtraOffset));
        t.ExtraOffset = static_cast<int8_t>(extraOffsetOf(positive ? m : -m));
    } else if (inRange(c, 19, 20)) {
        t.AmplitudeSlide = true;
        t.AmplitudeSlideUp = positive;
    } else
        return false;
    return true;
}

// The volume columns take only "off", which clears the slide and its direction; "on" is refused
// there, as it would not say which way to slide.
bool sampleAccumulation(TSampleTick& t, int c, bool on)
{
    if (inRange(c, 4, 8))
        t.ToneAccumulate = on;
    else if (inRange(c, 10, 17))
        t.ExtraAccumulate = on;
    else if (!on && inRange(c, 19, 20))
        t.AmplitudeSlide = t.AmplitudeSlideUp = false;
    else
        return false;
    return true;
}

// Adds one digit to the number being typed. `typed` must be negative to start a new number and
// afterwards holds its magnitude without the sign. Digits are hexadecimal, except in the noise
// columns when `decimalNoise` is set, where 10 to 15 are refused.
bool sampleDigit(TSampleTick& t, int c, int d, int& typed, bool decimalNoise, bool* clamped)
{
    if (clamped)
        *clamped = false;
    if (d < 0 || d > 15)
        return false;
    const bool noiseField = inRange(c, 10, 17);
    if (noiseField && decimalNoise && d > 9)
        return false;
    const int base = noiseField && decimalNoise ? 10 : 16;
    auto accumulate = [&](int max) {
        // A value over the limit starts again from the new digit. In the tone field 1, 2, 3 give
        // 0x123; a 4 would make 0x1234, above 4095, so the number becomes 4.
        const int v = typed < 0 ? d : typed * base + d;
        typed = v > max ? d : v;
        return typed;
    };
    if (inRange(c, 4, 7)) {
        const int s = sign(t.ToneOffset);
        t.ToneOffset = static_cast<int16_t>(s * accumulate(4095));
    } else if (inRange(c, 10, 12)) {
        // -16 fits the 5-bit field, +16 does not: it stays positive as +15.
        const int v = sign(t.ExtraOffset) * accumulate(16);
        // True only for a positive 16, the one value that had to be lowered; `clamped` may be
        // null.
        if (clamped)
            *clamped = v > MaxExtraOffset;
        t.ExtraOffset = static_cast<int8_t>(extraOffsetOf(v));
    } else if (inRange(c, 14, 15)) {
        // This field is typed without a sign as 0 to 31 and stored as five signed bits: 31 is kept
        // as -1, 16 as -16.
        t.ExtraOffset = static_cast<int8_t>(fiveBitSigned(accumulate(31)));
    } else if (c == 19) {
        t.Amplitude = static_cast<uint8_t>(accumulate(15));
    } else
        return false;
    return true;
}

void sampleSetVolume(TSampleTick& t, int volume)
{
    t.Amplitude = static_cast<uint8_t>(std::clamp(volume, 0, 15));
}

bool sampleSetFromPeriods(TSampleTick& t, int c, int difference)
{
    if (inRange(c, 4, 8)) {
        t.ToneOffset = static_cast<int16_t>(std::clamp(difference, -4095, 4095));
    } else if (inRange(c, 10, 18)) {
        // One noise step stands for 16 units of difference: 100 / 16 = 6.25 gives 6. A result
        // beyond 15 either way becomes 0 and is not held at the limit, as the tone offset is: 260
        // gives 16 and so 0.
        const int v = static_cast<int>(std::nearbyint(difference / 16.0));
        t.ExtraOffset = static_cast<int8_t>(v >= -15 && v <= 15 ? v : 0);
    } else
        return false;
    return true;
}

// Makes room by doubling the tick at `row`. In a full sample the last tick drops off and Length
// and Loop stay.
bool insertSampleTick(TSample& s, int row)
{
    if (row < 0 || row >= s.Length)
        return false;
    // Runs from the end down, so that each tick is copied before it is overwritten.
    for (int i = MaxSampleLength - 1; i > row; --i)
        s.Ticks[static_cast<size_t>(i)] = s.Ticks[static_cast<size_t>(i - 1)];
    if (s.Length < MaxSampleLength) {
        ++s.Length;
        // The loop follows its tick: with length 5 and loop 2, an insert at row 2 gives length 6
        // and loop 3.
        if (s.Loop >= row)
            s.Loop = static_cast<uint8_t>(std::min<int>(s.Loop + 1, s.Length - 1));
    }
    return true;
}

// The last tick in use cannot be deleted, so Length never falls below 1. A loop after `row` moves
// up with its tick; a loop on `row` stays and now starts at the tick that followed.
bool deleteSampleTick(TSample& s, int row)
{
    if (row < 0 || row >= s.Length - 1)
        return false;
    for (int i = row; i < MaxSampleLength - 1; ++i)
        s.Ticks[static_cast<size_t>(i)] = s.Ticks[static_cast<size_t>(i + 1)];
    s.Ticks[MaxSampleLength - 1] = TSampleTick {};
    --s.Length;
    if (s.Loop > row)
        --s.Loop;
    return true;
}

// Overwrites ticks without shifting any, and drops those that would pass the maximum length.
// Length only grows: 3 ticks pasted at row 2 of a sample of length 4 make it 5. With `row` past
// the end, the ticks between become part of the sample.
bool pasteSampleTicks(TSample& s, int row, const std::vector<TSampleTick>& ticks)
{
    if (row < 0 || row >= MaxSampleLength || ticks.empty())
        return false;
    const int n = std::min<int>(static_cast<int>(ticks.size()), MaxSampleLength - row);
    for (int i = 0; i < n; ++i)
        s.Ticks[static_cast<size_t>(row + i)] = ticks[static_cast<size_t>(i)];
    s.Length = static_cast<uint8_t>(std::max<int>(s.Length, row + n));
    return true;
}

// Makes `row` the last tick, which may shorten or lengthen the sample. Ticks after it keep their
// data, so a later, longer end brings them back.
bool sampleEndAtRow(TSample& s, int row)
{
    if (row < 0 || row >= MaxSampleLength)
        return false;
    s.Length = static_cast<uint8_t>(row + 1);
    if (s.Loop >= s.Length)
        s.Loop = static_cast<uint8_t>(row);
    return true;
}

// Writes the looped part out `count` more times, or up to the maximum length when `count` is 0,
// and moves the loop to the last copy. Length 6 with loop 4 and count 2 places copies at 6 and 8,
// giving length 10 and loop 8.
bool unloopSample(TSample& s, int count)
{
    const int loop = s.Loop, length = s.Length;
    // A loop at or past the length would leave nothing to copy, and with count 0 the loop below
    // would never end.
    if (length >= MaxSampleLength || loop >= length || count < 0)
        return false;
    const int part = length - loop;
    int end = length, lastCopy = loop;
    for (int k = 0; (count == 0 || k < count) && end < MaxSampleLength; ++k) {
        lastCopy = end;
        for (int i = 0; i < part && end < MaxSampleLength; ++i)
            s.Ticks[static_cast<size_t>(end++)] = s.Ticks[static_cast<size_t>(loop + i)];
    }
    // At the limit the last copy may be cut short, so only the final tick is repeated.
    if (end >= MaxSampleLength) {
        s.Length = MaxSampleLength;
        s.Loop = MaxSampleLength - 1;
    } else {
        s.Length = static_cast<uint8_t>(end);
        s.Loop = static_cast<uint8_t>(lastCopy);
    }
    return true;
}

// Decimal entry up to 96: 9 then 6 gives 96, but 9 then 7 starts again at 7. `typed` stays without
// a sign; the result takes the sign of the current step.
int ornamentDigit(int step, int digit, int& typed)
{
    const int v = typed < 0 ? digit : typed * 10 + digit;
    typed = v > 96 ? digit : v;
    return step < 0 ? -typed : typed;
}

// Unlike insertSampleTick, refuses when the ornament is full, so no step is lost off the end.
bool insertOrnamentStep(TOrnament& o, int step)
{
    if (o.Length >= MaxOrnamentLength || step < 0 || step >= o.Length)
        return false;
    for (int i = MaxOrnamentLength - 1; i > step; --i)
        o.Steps[static_cast<size_t>(i)] = o.Steps[static_cast<size_t>(i - 1)];
    ++o.Length;
    if (o.Loop >= step)
        o.Loop = std::min(o.Loop + 1, o.Length - 1);
    return true;
}

// Keeps at least one step, and moves the loop as deleteSampleTick does.
bool deleteOrnamentStep(TOrnament& o, int step)
{
    if (step < 0 || step >= o.Length - 1)
        return false;
    for (int i = step; i < MaxOrnamentLength - 1; ++i)
        o.Steps[static_cast<size_t>(i)] = o.Steps[static_cast<size_t>(i + 1)];
    o.Steps[MaxOrnamentLength - 1] = 0;
    --o.Length;
    if (o.Loop > step)
        --o.Loop;
    return true;
}

// Overwrites from `step` and cuts at the maximum length; Length grows if needed but never shrinks.
bool pasteOrnamentSteps(TOrnament& o, int step, const std::vector<int8_t>& steps)
{
    if (step < 0 || step >= MaxOrnamentLength || steps.empty())
        return false;
    const int n = std::min<int>(static_cast<int>(steps.size()), MaxOrnamentLength - step);
    for (int i = 0; i < n; ++i)
        o.Steps[static_cast<size_t>(step + i)] = steps[static_cast<size_t>(i)];
    o.Length = std::max(o.Length, step + n);
    return true;
}

bool ornamentEndAtStep(TOrnament& o, int step)
{
    if (step < 0 || step >= MaxOrnamentLength)
        return false;
    o.Length = step + 1;
    if (o.Loop >= o.Length)
        o.Loop = step;
    return true;
}

// Lists the marked notes upward as distances from the lowest: marks at 3, 7 and 10 give steps 0,
// 4, 7 with length 3, looped from the start. With no marks the length is still 1.
TOrnament chordOrnament(const ChordMarks& marks)
{
    TOrnament o;
    int lowest = -1, n = 0;
    for (int note = 0; note < static_cast<int>(marks.size()); ++note) {
        if (!marks[static_cast<size_t>(note)])
            continue;
        if (lowest < 0)
            lowest = note;
        o.Steps[static_cast<size_t>(n++)] = static_cast<int8_t>(note - lowest);
    }
    o.Length = std::max(1, n);
    o.Loop = 0;
    return o;
}

} // namespace zk
