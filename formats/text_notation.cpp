// Text notation of pattern lines, sample ticks and ornaments.
#include "formats/text_notation.h"

#include <cstdio>
#include <cstdlib>

#include "core/note_tables.h"

namespace zk {

namespace {

// Converts pattern lines, sample ticks and ornaments between their in-memory values and text, in
// both directions. The line writers join small field writers that pad each value to a set width,
// which lets the pattern reader find its fields by column offset alone. Sample lines are instead
// read by a scanner that only moves forward, and ornaments by a loop over characters. Nothing is
// kept between calls: display settings, noise base and note table come in as arguments, and text
// reads back to the same values only when the reader gets the noise base and note table the writer
// used.
constexpr char HexDigits[] = "0123456789ABCDEF";
// Both placeholders must stay character for character what PatternLineBody builds for a line with
// empty notes and zero fields: 4 + 1 + 2 characters, then three times a separator and a
// 13-character cell, 49 in all.
constexpr const char* EmptyBody = "....|..|--- .... ....|--- .... ....|--- .... ....";
constexpr const char* EmptyBodyNoSeparators = ".... .. --- .... .... --- .... .... --- .... ....";

// Hex digits of `value` with at least `width` of them.
std::string hex(unsigned value, int width)
{
    std::string s;
    // The test comes after the first digit so that 0 still yields "0". Width is only a minimum:
    // 0x123 with width 2 gives "123", not a cut number.
    do {
        s.insert(s.begin(), HexDigits[value & 15]);
        value >>= 4;
    } while (value != 0);
    while (static_cast<int>(s.size()) < width)
        s.insert(s.begin(), '0');
    return s;
}

char separator(const NotationSettings& s)
{
    return s.DisableSeparators ? ' ' : '|';
}

// Value of one pattern-field character: "." 0, "0".."9", "A".."V" (either case) 10..31.
int fieldDigit(char c)
{
    if (c == '.')
        return 0;
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    // Letters run to V because a sample number up to 31 sits in one column. Fields with a smaller
    // range rely on the maximum passed to readField to turn the extra letters away.
    if (c >= 'A' && c <= 'V')
        return c - 'A' + 10;
    return -1;
}

// A pattern field read digit by digit in base 16 (digits up to V), capped at max.
bool readField(std::string_view text, int maximum, int& value)
{
    value = 0;
    for (char c : text) {
        int d = fieldDigit(c);
        if (d < 0)
            return false;
        value = value * 16 + d;
        // Testing after each digit, not once at the end, keeps the running value at or below the
        // maximum before the next multiplication, so a long text cannot overflow the int.
        if (value > maximum)
            return false;
    }
    return true;
}

// A "." counts as 0 in either place, so ".7" gives 7 and ".." gives 0; "31" is the highest
// accepted and "32" fails. On failure `value` holds a partial number and must not be used.
bool readDecimalNoise(std::string_view text, int& value)
{
    value = 0;
    for (char c : text) {
        if (c == '.')
            c = '0';
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        if (value > 31)
            return false;
    }
    return true;
}

bool isHexChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Expects a character that isHexChar accepts; whatever is neither a digit nor a lower-case letter
// is treated as upper case without a check.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// Sample-line scanner: a position in the text that only moves forward.
struct Scanner {
    std::string_view text;
    size_t pos = 0;

    bool atEnd() const { return pos >= text.size(); }
    // Moves to the first character in `set` and returns it (0 at the end).
    char skipTo(std::string_view set)
    {
        // The position stays on the character found, not behind it. Callers step over it
        // themselves before looking for the next column.
        while (pos < text.size() && set.find(text[pos]) == std::string_view::npos)
            ++pos;
        return pos < text.size() ? text[pos] : 0;
    }
    // Skips to a sign or digit, then reads an optional sign and digits.
    // The value wraps modulo 2^32; callers keep only the low bits.
    std::optional<uint32_t> number(bool decimal)
    {
        while (pos < text.size()) {
            char c = text[pos];
            if (c == '+' || c == '-' || (decimal ? (c >= '0' && c <= '9') : isHexChar(c)))
                break;
            ++pos;
        }
        if (pos >= text.size())
            return std::nullopt;
        bool negative = false;
        if (text[pos] == '+' || text[pos] == '-') {
            negative = text[pos] == '-';
            ++pos;
        }
        // Unsigned arithmetic makes the wrap well defined. A sign with no digits after it gives 0,
        // not an empty result; empty means that no sign or digit was left in the text.
        uint32_t v = 0;
        while (pos < text.size()) {
            char c = text[pos];
            if (decimal ? (c >= '0' && c <= '9') : isHexChar(c))
                v = v * (decimal ? 10u : 16u) + static_cast<uint32_t>(hexValue(c));
            else
                break;
            ++pos;
        }
        // "-5" becomes 0xFFFFFFFB, whose low 16 bits read as a signed number are again -5, so
        // callers can cut the value to their width without handling the sign.
        return negative ? 0u - v : v;
    }
};

} // namespace

// ---- Field texts ------------------------------------------------------------

std::string NoteText(uint8_t note)
{
    return NoteName(note);
}

char DigitText(uint8_t value)
{
    return value == 0 ? '.' : HexDigits[value & 15];
}

char SampleNumberText(uint8_t sample)
{
    sample &= 31;
    if (sample == 0)
        return '.';
    // 55 is 'A' - 10, so the letters carry on past F: 16 + 55 is 'G' and 31 + 55 is 'V'.
    return sample < 16 ? HexDigits[sample] : static_cast<char>(sample + 55);
}

std::string EnvelopeNumberText(uint16_t period)
{
    if (period == 0)
        return "....";
    std::string s = hex(period, 1);
    // A 16-bit period has at most four hexadecimal digits, so the subtraction cannot go below
    // zero; 0x2A gives "..2A".
    return std::string(4 - s.size(), '.') + s;
}

std::string EnvelopeText(uint16_t period, int noteTable, const NotationSettings& settings)
{
    if (settings.EnvelopeAsNote && period != 0) {
        // Without a matching note up to 60 ("C-6"), the period falls through to the number form,
        // so no value is lost. The blank before the three-character name keeps the column four
        // wide and is also what tells ParsePatternLine that a name follows.
        std::optional<int> n = NoteOfEnvelope(noteTable, period);
        if (n && *n <= 60)
            return " " + NoteText(static_cast<uint8_t>(*n));
    }
    return EnvelopeNumberText(period);
}

std::string NoiseText(uint8_t noise, bool decimal)
{
    if (noise == 0)
        return "..";
    if (decimal) {
        if (noise < 10)
            return std::string(".") + static_cast<char>('0' + noise);
        // Two characters hold only below 100; the line writers mask the noise to 0..31 before
        // calling.
        return std::to_string(noise);
    }
    return ParameterText(noise);
}

std::string ParameterText(uint8_t parameter)
{
    if (parameter == 0)
        return "..";
    if (parameter < 16)
        return std::string(".") + HexDigits[parameter];
    return hex(parameter, 2);
}

std::string TwoDigitDecimal(int value)
{
    std::string s = std::to_string(value);
    return value >= 0 && value < 10 ? "0" + s : s;
}

std::string LineNumberText(int line, const NotationSettings& settings)
{
    char buf[16];
    if (settings.DecBaseLines)
        std::snprintf(buf, sizeof buf, "%.3d|", line);
    else
        std::snprintf(buf, sizeof buf, "%s|", hex(static_cast<unsigned>(line) & 0xFF, 2).c_str());
    return buf;
}

int LineNumberWidth(const NotationSettings& settings)
{
    return settings.DecBaseLines ? 4 : 3;
}

// ---- Whole lines ------------------------------------------------------------

std::string ChannelCellText(const TChannelCell& c)
{
    std::string s = NoteText(c.Note);
    s += ' ';
    s += SampleNumberText(c.Sample);
    s += DigitText(c.EnvelopeType);
    s += DigitText(c.Ornament);
    s += DigitText(c.Volume);
    s += ' ';
    s += DigitText(c.Command);
    s += DigitText(c.Delay);
    s += ParameterText(c.Parameter);
    return s;
}

std::string PatternLineBody(
    const TPatternLine& line, int noteTable, const NotationSettings& settings, const ChannelOrder& order)
{
    const char sep = separator(settings);
    std::string s = EnvelopeText(line.Envelope, noteTable, settings);
    s += sep;
    s += NoiseText(static_cast<uint8_t>(line.Noise & 31), settings.DecBaseNoise);
    for (int column = 0; column < 3; ++column) {
        s += sep;
        // An entry outside 0..2 in the order falls back to the column's own number, so a bad order
        // cannot index past the three channels.
        int ch = order[static_cast<size_t>(column)];
        s += ChannelCellText(line.Channel[static_cast<size_t>(ch >= 0 && ch < 3 ? ch : column)]);
    }
    return s;
}

std::string PatternLineText(const TPattern* pattern, int line, const ChannelOrder& order, int noteTable,
    const NotationSettings& settings)
{
    std::string s = LineNumberText(line, settings);
    // A line number outside the pattern gets the placeholder too, which keeps the index into Lines
    // valid. The prefix still shows the number asked for.
    if (pattern == nullptr || line < 0 || line >= MaxPatternLength)
        s += settings.DisableSeparators ? EmptyBodyNoSeparators : EmptyBody;
    else
        s += PatternLineBody(pattern->Lines[static_cast<size_t>(line)], noteTable, settings, order);
    return s;
}

std::string OutsideRowText(const NotationSettings& settings)
{
    return std::string(static_cast<size_t>(PatternLineBodyWidth + LineNumberWidth(settings)), ' ');
}

std::string TestLineText(const TPatternLine& line, int noteTable, const NotationSettings& settings)
{
    std::string s = EnvelopeText(line.Envelope, noteTable, settings);
    s += '|';
    s += NoiseText(static_cast<uint8_t>(line.Noise & 31), false);
    s += '|';
    s += ChannelCellText(line.Channel[0]);
    return s;
}

std::string SampleTickText(const TSampleTick& t, bool decimalNoise, bool absoluteNoise, bool volumeBar)
{
    std::string s;
    s += t.ToneOn ? 'T' : '.';
    s += t.NoiseOn ? 'N' : '.';
    s += t.EnvelopeOn ? 'E' : '.';
    s += ' ';
    s += t.ToneOffset < 0 ? '-' : '+';
    // Widened to int before the sign is dropped, since -32768 has no positive counterpart in 16
    // bits. Three digits are the minimum, so -5 prints as "-005" and 0x1234 as "+1234".
    int tone = t.ToneOffset;
    s += hex(static_cast<unsigned>(tone < 0 ? -tone : tone), 3);
    s += t.ToneAccumulate ? '^' : '_';
    s += ' ';
    int extra = t.ExtraOffset;
    s += extra < 0 ? '-' : '+';
    unsigned magnitude = static_cast<unsigned>(extra < 0 ? -extra : extra);
    char buf[16];
    if (decimalNoise) {
        std::snprintf(buf, sizeof buf, "%.2u", magnitude);
        s += buf;
    } else {
        s += hex(magnitude, 2);
    }
    if (absoluteNoise) {
        // Masking the signed offset gives its 5-bit two's complement form: -3 becomes 29, shown as
        // "(1D)" or, in decimal, "(29)".
        unsigned low = static_cast<unsigned>(extra) & 31;
        s += '(';
        if (decimalNoise) {
            std::snprintf(buf, sizeof buf, "%.2u", low);
            s += buf;
        } else {
            s += hex(low, 2);
        }
        s += ')';
    }
    s += t.ExtraAccumulate ? '^' : '_';
    s += ' ';
    s += HexDigits[t.Amplitude & 15];
    // The direction shows only while the slide is on; AmplitudeSlideUp is lost in the text when
    // AmplitudeSlide is off.
    s += !t.AmplitudeSlide ? '_' : (t.AmplitudeSlideUp ? '+' : '-');
    if (volumeBar) {
        s += ' ';
        for (int i = 1; i <= 15; ++i)
            s += i <= (t.Amplitude & 15) ? '\x95' : ' ';
    }
    return s;
}

std::string OrnamentText(const TOrnament& o)
{
    std::string s;
    // Clamped so that a bad Length neither reads past Steps nor yields an empty text, which
    // ParseOrnamentLine would refuse.
    int length = o.Length < 1 ? 1 : (o.Length > MaxOrnamentLength ? MaxOrnamentLength : o.Length);
    for (int i = 0; i < length; ++i) {
        if (i > 0)
            s += ',';
        // A Loop outside the written steps leaves no "L" in the text, and ParseOrnamentLine then
        // takes 0 as the loop.
        if (i == o.Loop)
            s += 'L';
        s += std::to_string(o.Steps[static_cast<size_t>(i)]);
    }
    return s;
}

// ---- Parsing ----------------------------------------------------------------

std::optional<int> NoteOfEnvelope(int noteTable, uint16_t period)
{
    // Searches upward and stops at the first hit, so when several notes share a period the lowest
    // one is returned.
    for (int n = 0; n < NoteCount; ++n)
        if (EnvelopePeriodFromNote(noteTable, n) == period)
            return n;
    return std::nullopt;
}

std::optional<uint8_t> ParseNoteText(std::string_view t)
{
    if (t.size() != 3)
        return std::nullopt;
    if (t == "---")
        return NoteEmpty;
    if ((t[0] == 'R' || t[0] == 'r') && t[1] == '-' && t[2] == '-')
        return NoteRelease;
    static constexpr int Semitones[7] = { 9, 11, 0, 2, 4, 5, 7 }; // A..G
    char letter = t[0];
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'G')
        return std::nullopt;
    // Semitones count from C, which is why A starts at 9. "A#4" gives 9 + 1 + 12 * 3 = 46.
    int note = Semitones[letter - 'A'];
    // A sharp is taken after any letter and may cross the octave: "B#3" gives 12 + 24 = 36, the
    // same as "C-4".
    if (t[1] == '#')
        ++note;
    else if (t[1] != '-')
        return std::nullopt;
    if (t[2] < '1' || t[2] > '8')
        return std::nullopt;
    note += 12 * (t[2] - '1');
    // Only "B#8" gets this far with too high a value: 12 + 84 = 96, one above "B-8" at 95.
    if (note >= NoteCount)
        return std::nullopt;
    return static_cast<uint8_t>(note);
}

std::optional<TPatternLine> ParsePatternLine(std::string_view text, bool decimalNoise, int noteTable)
{
    TPatternLine line;
    int v = 0;
    // Lives at function level because `text` may be made a view of it below and is read until the
    // end.
    std::string padded;
    if (text.size() == 49 && readField(text.substr(0, 4), 65535, v)) {
        line.Envelope = static_cast<uint16_t>(v);
    } else {
        // A note name in the envelope column: 48 characters once the blank
        // before it is trimmed, 49 with it.
        std::string_view noteText;
        if (text.size() == 48)
            noteText = text.substr(0, 3);
        else if (text.size() == 49 && text[0] == ' ')
            noteText = text.substr(1, 3);
        else
            return std::nullopt;
        // ParseNoteText also accepts "---" and "R--", whose codes 255 and 254 have no envelope
        // period; the range test refuses them here.
        std::optional<uint8_t> note = ParseNoteText(noteText);
        if (!note || *note >= NoteCount)
            return std::nullopt;
        line.Envelope = static_cast<uint16_t>(EnvelopePeriodFromNote(noteTable, *note));
        if (text.size() == 48) {
            // Puts the trimmed blank back so that the column offsets below hold for both lengths.
            padded = " ";
            padded += text;
            text = padded;
        }
    }
    if (decimalNoise ? !readDecimalNoise(text.substr(5, 2), v) : !readField(text.substr(5, 2), 31, v))
        return std::nullopt;
    line.Noise = static_cast<uint8_t>(v);
    for (size_t c = 0; c < 3; ++c) {
        // A cell takes 13 characters and its separator one, so the notes of the three channels
        // start at columns 8, 22 and 36.
        const size_t k = 14 * c;
        TChannelCell& cell = line.Channel[c];
        std::optional<uint8_t> note = ParseNoteText(text.substr(8 + k, 3));
        if (!note)
            return std::nullopt;
        cell.Note = *note;
        struct Field {
            size_t column, width;
            int maximum;
            uint8_t* target;
        };
        // Columns are those of the first channel, with k added for the others. Each maximum fits
        // in a byte, so the cast after readField loses nothing.
        const Field fields[] = {
            { 12, 1, 31, &cell.Sample },
            { 13, 1, 15, &cell.EnvelopeType },
            { 14, 1, 15, &cell.Ornament },
            { 15, 1, 15, &cell.Volume },
            { 17, 1, 15, &cell.Command },
            { 18, 1, 15, &cell.Delay },
            { 19, 2, 255, &cell.Parameter },
        };
        for (const Field& f : fields) {
            if (!readField(text.substr(f.column + k, f.width), f.maximum, v))
                return std::nullopt;
            *f.target = static_cast<uint8_t>(v);
        }
    }
    return line;
}

ParsedSampleLine ParseSampleLine(std::string_view text, bool decimalNoise)
{
    ParsedSampleLine r;
    TSampleTick& t = r.tick;
    Scanner s { text };
    // Only the upper-case letter sets a flag; a "." or a lower-case letter ends the column.
    t.ToneOn = s.skipTo(".Tt") == 'T';
    if (s.atEnd())
        return r;
    // Steps over the flag just read. Without this the same "." would also satisfy the search for
    // the next column.
    ++s.pos;
    t.NoiseOn = s.skipTo(".Nn") == 'N';
    if (s.atEnd())
        return r;
    ++s.pos;
    t.EnvelopeOn = s.skipTo(".Ee") == 'E';
    if (s.atEnd())
        return r;
    ++s.pos;
    std::optional<uint32_t> n = s.number(false);
    if (!n)
        return r;
    // The tone offset is hexadecimal whatever the noise base. Only the low 16 bits are kept, so
    // "-005" arrives as 0xFFFB and is stored as -5.
    t.ToneOffset = static_cast<int16_t>(static_cast<uint16_t>(*n));
    char c = s.skipTo("^_");
    if (c == 0)
        return r;
    t.ToneAccumulate = c == '^';
    ++s.pos;
    n = s.number(decimalNoise);
    if (!n)
        return r;
    // Five bits are read as a signed number from -16 to 15: "-03" leaves 29 and becomes -3, while
    // "+1F" leaves 31 and becomes -1.
    int low = static_cast<int>(*n & 31);
    t.ExtraOffset = static_cast<int8_t>(low >= 16 ? low - 32 : low);
    // This search also passes over the "(1D)" that SampleTickText can put between the extra offset
    // and its mark.
    c = s.skipTo("^_");
    if (c == 0)
        return r;
    t.ExtraAccumulate = c == '^';
    ++s.pos;
    n = s.number(false);
    if (!n)
        return r;
    t.Amplitude = static_cast<uint8_t>(*n & 15);
    c = s.skipTo("+-_");
    if (c == 0)
        return r;
    t.AmplitudeSlide = c != '_';
    t.AmplitudeSlideUp = c == '+';
    ++s.pos;
    // Anything after the slide mark is skipped, a volume bar included, until an "L" in either case
    // turns up.
    r.loop = s.skipTo("Ll") != 0;
    return r;
}

std::optional<TOrnament> ParseOrnamentLine(std::string_view text)
{
    TOrnament o;
    int count = 0;
    int loop = 0;
    size_t i = 0;
    // Text beyond the last step that fits is ignored, not refused.
    while (i < text.size() && count < MaxOrnamentLength) {
        char c = text[i];
        if (c == 'L') {
            // Holds the index the next value will get; with several marks the last one wins. A
            // lower-case "l" is no mark and is skipped like a separator.
            loop = count;
            ++i;
        } else if (c == '+' || c == '-' || (c >= '0' && c <= '9')) {
            bool negative = c == '-';
            size_t start = (c == '+' || c == '-') ? i + 1 : i;
            size_t end = start;
            int64_t v = 0;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
                v = v * 10 + (text[end] - '0');
                // Checked per digit so that v cannot overflow. One more than the largest positive
                // int passes here because it is valid after a "-"; the test below the loop refuses
                // it without one.
                if (v > 2147483648LL)
                    return std::nullopt; // beyond a whole number
                ++end;
            }
            if (end == start || (!negative && v > 2147483647LL))
                return std::nullopt;
            if (negative)
                v = -v;
            // 200 is 0xC8 and is stored as -56; -12 is 0xF4 and stays -12.
            o.Steps[static_cast<size_t>(count++)] = static_cast<int8_t>(static_cast<uint8_t>(v & 0xFF));
            // Goes on right behind the digits, so a sign alone can separate values: "1-2" gives
            // the steps 1 and -2.
            i = end;
        } else {
            ++i;
        }
    }
    if (count == 0)
        return std::nullopt;
    o.Length = count;
    // For "1,2L" the mark holds 2 with only two values stored, so the loop becomes index 1.
    o.Loop = loop < count ? loop : count - 1;
    return o;
}

} // namespace zk
