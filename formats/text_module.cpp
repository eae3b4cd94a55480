// Reader and writer of the text module format.
#include "formats/text_module.h"

#include <algorithm>

namespace zk {

namespace {

// In bytes; longer titles and authors are cut, not refused.
constexpr size_t MaxNameLength = 32;
constexpr int DefaultEnvelopeNoteTable = 2;
// The chip clocks the emulator accepts; it ignores any other, so such a
// "ChipFreq" leaves the clock an earlier key set.
constexpr int32_t MinChipFreq = 1000000;
constexpr int32_t MaxChipFreq = 3546800;

// Space and the control characters, DEL included.
bool isBlank(char c)
{
    // Compared as unsigned, because with a signed char the bytes from 0x80 up would be negative
    // and count as blanks.
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' || u == 0x7F;
}

// The trimming functions return views into the same bytes and copy nothing; ReadPatternFile relies
// on this to find a line's offset in the file.
std::string_view trimLeft(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view trimRight(std::string_view s)
{
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view trim(std::string_view s)
{
    return trimRight(trimLeft(s));
}

// Folds ASCII letters only, whatever the locale; other bytes pass unchanged.
std::string upper(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return u;
}

// `prefix` must be given in upper case, as only the line is folded.
bool startsWithUpper(std::string_view line, std::string_view prefix)
{
    return line.size() >= prefix.size() && upper(line.substr(0, prefix.size())) == prefix;
}

// An optionally signed decimal integer that fits 32 bits, nothing around it.
std::optional<int32_t> wholeNumber(std::string_view s)
{
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // An empty text or a sign alone is not a number.
    if (i >= s.size())
        return std::nullopt;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return std::nullopt;
        v = v * 10 + (s[i] - '0');
        // Checked after each digit, so `v` cannot overflow however long the text is. The limit is
        // one above the largest int32_t to let "-2147483648" through; the test after the sign is
        // applied refuses the same digits without a minus.
        if (v > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        return std::nullopt;
    return static_cast<int32_t>(v);
}

// Physical lines of the file, each trimmed; counts every line it reads.
class LineSource {
public:
    // Keeps only a view: the bytes must outlive this object and the lines it hands out.
    explicit LineSource(std::string_view bytes)
        : bytes_(bytes)
    {
    }

    // The next line that is not blank, or an empty view at the end.
    std::string_view nextNonBlank()
    {
        // Blank lines are skipped but still counted, so after a return count() is the file's line
        // number, from 1, of the line returned.
        while (pos_ < bytes_.size()) {
            size_t end = pos_;
            while (end < bytes_.size() && bytes_[end] != '\n' && bytes_[end] != '\r')
                ++end;
            std::string_view line = bytes_.substr(pos_, end - pos_);
            // CR LF, LF and a lone CR each end a line.
            pos_ = end;
            // CR is tested before LF so that a CR LF pair is taken as one line end and counted
            // once.
            if (pos_ < bytes_.size() && bytes_[pos_] == '\r')
                ++pos_;
            if (pos_ < bytes_.size() && bytes_[pos_] == '\n')
                ++pos_;
            ++count_;
            line = trim(line);
            if (!line.empty())
                return line;
        }
        // Blank lines are not returned, so an empty view can only mean the end of the bytes.
        return {};
    }
    int count() const { return count_; }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
    int count_ = 0;
};

// Reads one module from a LineSource that the caller may go on using. Each section method gets the
// section's heading in `line` and on success leaves there the first line it did not use, so read()
// can go on from it without losing a line. On an error the module stays partly filled.
class ModuleReader {
public:
    ModuleReader(LineSource& src, TModule& m, TextModuleValues& values)
        : src_(src)
        , m_(m)
        , values_(values)
    {
    }

    // Reads header and sections. `current` gets the line that ended the
    // module: empty at the end of the file, else a "[Module]" line.
    TextModuleError read(std::string_view& current)
    {
        std::string_view line;
        for (;;) {
            // The header ends at the first line that starts with "[", so keys such as Noise and
            // NoteTable are known before any sample or pattern is parsed.
            line = src_.nextNonBlank();
            if (line.empty() || line.front() == '[')
                break;
            // The condition takes any nonzero code as an error and so counts on TextModuleOk being
            // zero.
            if (TextModuleError e = headerLine(line))
                return e;
        }
        // Each round handles one section or drops one line. Lines that open no known section are
        // dropped here, among them the body of an unknown section and the surplus lines of a
        // sample or pattern that is already full.
        for (;;) {
            if (line.empty() || upper(line) == "[MODULE]") {
                current = line;
                return TextModuleOk;
            }
            TextModuleError e = TextModuleOk;
            // The length test sends a bare "[Ornament" to the skipping branch, while "[Ornament]"
            // goes on to sectionNumber and fails there for want of a number.
            if (startsWithUpper(line, "[ORNAMENT") && line.size() > 9)
                e = ornamentSection(line);
            else if (startsWithUpper(line, "[SAMPLE") && line.size() > 7)
                e = sampleSection(line);
            else if (startsWithUpper(line, "[PATTERN") && line.size() > 8)
                e = patternSection(line);
            else
                line = src_.nextNonBlank();
            if (e != TextModuleOk)
                return e;
        }
    }

private:
    TextModuleError headerLine(std::string_view line)
    {
        size_t eq = line.find('=');
        // Without "=" or with nothing before it the line is an error, but a key that no branch
        // below knows is accepted and ignored.
        if (eq == std::string_view::npos || eq == 0)
            return TextModuleSyntaxError;
        const std::string key = upper(trimRight(line.substr(0, eq)));
        const std::string_view value = trimLeft(line.substr(eq + 1));
        if (key == "ZELVIKTRACKERII") {
            if (value.empty())
                return TextModuleSyntaxError;
            m_.ZelvikTrackerII = value != "0";
        } else if (key == "VERSION") {
            if (value.empty())
                return TextModuleSyntaxError;
            // Any version other than 3.5 and 3.7 is read as level 1. WriteTextModule does the
            // reverse and writes "3." followed by the level plus 5.
            m_.FeaturesLevel = value == "3.5" ? 0 : value == "3.7" ? 2 : 1;
        } else if (key == "TITLE") {
            m_.Title = std::string(value.substr(0, MaxNameLength));
        } else if (key == "AUTHOR") {
            m_.Author = std::string(value.substr(0, MaxNameLength));
        } else if (key == "NOTETABLE") {
            std::optional<int32_t> n = wholeNumber(value);
            if (!n)
                return TextModuleSyntaxError;
            if (*n < 0 || *n > 4)
                return TextModuleOutOfRange;
            m_.NoteTable = static_cast<uint8_t>(*n);
            // Kept for patternSection, which passes it to ParsePatternLine.
            envelopeNoteTable_ = *n;
        } else if (key == "CHIPFREQ") {
            // Only the first ten characters are looked at; what follows them is ignored.
            std::optional<int32_t> n = wholeNumber(value.substr(0, 10));
            if (!n)
                return TextModuleSyntaxError;
            if (*n >= MinChipFreq && *n <= MaxChipFreq)
                values_.ChipFreq = *n;
        } else if (key == "NOISE") {
            // Only DEC has an effect: a later "Noise=HEX" does not switch it back.
            if (upper(value) == "DEC")
                values_.DecimalNoise = true;
        } else if (key == "SPEED") {
            std::optional<int32_t> n = wholeNumber(value);
            if (!n)
                return TextModuleSyntaxError;
            if (*n < 1 || *n > 255)
                return TextModuleOutOfRange;
            m_.Speed = static_cast<uint8_t>(*n);
        } else if (key == "PLAYORDER") {
            return playOrder(value);
        } else if (key == "COLORS") {
            return colors(value);
        }
        return TextModuleOk;
    }

    TextModuleError playOrder(std::string_view value)
    {
        // An empty value leaves the position list as NewModule made it.
        if (value.empty())
            return TextModuleOk;
        TPositionList& p = m_.Positions;
        p.Loop = 0;
        p.Length = 0;
        std::string text(value);
        // The added comma gives the last item an end like the others, so find() below always
        // succeeds. It also turns a trailing comma in the file into an empty item, which is
        // refused.
        text += ',';
        std::string_view rest = text;
        while (!rest.empty()) {
            size_t comma = rest.find(',');
            // `rest` has no leading blanks at this point, so an item is empty only when the comma
            // comes first; past this test item.front() has a character to read.
            if (comma == 0)
                return TextModuleSyntaxError;
            std::string_view item = trimRight(rest.substr(0, comma));
            bool loop = false;
            std::optional<int32_t> n = wholeNumber(item);
            // "L3" or "L 3" is pattern 3 with the loop mark. If several items carry the mark, the
            // last one sets the loop.
            if (!n && (item.front() == 'L' || item.front() == 'l')) {
                n = wholeNumber(trimLeft(item.substr(1)));
                loop = true;
            }
            if (!n)
                return TextModuleSyntaxError;
            // The length is tested before the item is stored, which keeps the index below within
            // the array.
            if (*n < 0 || *n > MaxPattern || p.Length >= MaxPositions)
                return TextModuleOutOfRange;
            // Length is still the index of this item here: "0,L1,2" ends with Loop = 1 and Length
            // = 3.
            if (loop)
                p.Loop = p.Length;
            p.Pattern[static_cast<size_t>(p.Length++)] = *n;
            rest = trimLeft(rest.substr(comma + 1));
        }
        return TextModuleOk;
    }

    TextModuleError colors(std::string_view value)
    {
        if (value.empty())
            return TextModuleOk;
        size_t index = 0;
        for (;;) {
            size_t comma = value.find(',');
            // For the last piece `comma` is npos, and substr then takes all that is left. A
            // trailing comma leaves an empty piece, which is a syntax error.
            std::optional<int32_t> n = wholeNumber(trim(value.substr(0, comma)));
            if (!n)
                return TextModuleSyntaxError;
            // Only 256 positions exist; surplus pieces are checked but dropped.
            if (index < MaxPositions)
                m_.Positions.Color[index] = *n;
            ++index;
            if (comma == std::string_view::npos)
                return TextModuleOk;
            value.remove_prefix(comma + 1);
        }
    }

    // Section number of "[Kind n]": `line` without its first `kindLength` characters.
    TextModuleError sectionNumber(std::string_view line, size_t kindLength, int low, int high, int& n)
    {
        // `kindLength` includes the opening bracket: "[Ornament 12]" with 9 leaves " 12]", which
        // gives 12. The range is checked here because callers use `n` as an index.
        std::string_view tail = line.substr(kindLength);
        if (tail.empty() || tail.back() != ']')
            return TextModuleSyntaxError;
        std::optional<int32_t> v = wholeNumber(trim(tail.substr(0, tail.size() - 1)));
        if (!v)
            return TextModuleSyntaxError;
        if (*v < low || *v > high)
            return TextModuleOutOfRange;
        n = *v;
        return TextModuleOk;
    }

    TextModuleError ornamentSection(std::string_view& line)
    {
        int n = 0;
        if (TextModuleError e = sectionNumber(line, 9, 1, MaxOrnament, n))
            return e;
        std::string_view body = src_.nextNonBlank();
        if (body.empty())
            return TextModuleUnexpectedEnd;
        // A section line is no ornament: its digits would be taken as steps.
        if (body.front() == '[')
            return TextModuleSyntaxError;
        std::optional<TOrnament> o = ParseOrnamentLine(body);
        if (!o)
            return TextModuleSyntaxError;
        m_.Ornaments[static_cast<size_t>(n)] = std::make_unique<TOrnament>(*o);
        // An ornament has one body line; any more before the next section are dropped by read().
        line = src_.nextNonBlank();
        return TextModuleOk;
    }

    TextModuleError sampleSection(std::string_view& line)
    {
        int n = 0;
        if (TextModuleError e = sectionNumber(line, 7, 1, MaxSample, n))
            return e;
        auto s = std::make_unique<TSample>();
        int count = 0;
        for (;;) {
            // The next line is read before the length test, so when the sample is full the surplus
            // line stays in `line` for read() to deal with.
            line = src_.nextNonBlank();
            if (line.empty() || line.front() == '[' || count == MaxSampleLength)
                break;
            ParsedSampleLine p = ParseSampleLine(line, values_.DecimalNoise);
            s->Ticks[static_cast<size_t>(count)] = p.tick;
            // With several loop marks the last one counts; with none, Loop stays as TSample sets
            // it.
            if (p.loop)
                s->Loop = static_cast<uint8_t>(count);
            ++count;
        }
        // A heading with no tick under it is refused, so a stored sample has at least one.
        if (count == 0)
            return TextModuleBadSample;
        s->Length = static_cast<uint8_t>(count);
        // Stored only once complete; a second section with the same number replaces the first.
        m_.Samples[static_cast<size_t>(n)] = std::move(s);
        return TextModuleOk;
    }

    TextModuleError patternSection(std::string_view& line)
    {
        int n = 0;
        if (TextModuleError e = sectionNumber(line, 8, 0, MaxPattern, n))
            return e;
        auto p = std::make_unique<TPattern>();
        int count = 0;
        for (;;) {
            line = src_.nextNonBlank();
            if (line.empty() || line.front() == '[' || count == MaxPatternLength)
                break;
            // Unlike a sample tick, a pattern line can be refused, and then the whole pattern is
            // dropped with the error.
            std::optional<TPatternLine> l = ParsePatternLine(line, values_.DecimalNoise, envelopeNoteTable_);
            if (!l)
                return TextModuleBadPattern;
            p->Lines[static_cast<size_t>(count++)] = *l;
        }
        if (count == 0)
            return TextModuleBadPattern;
        p->Length = count;
        // Pattern numbers start at 0, whereas samples and ornaments start at 1.
        m_.patternSlot(n) = std::move(p);
        return TextModuleOk;
    }

    LineSource& src_;
    TModule& m_;
    TextModuleValues& values_;
    // Begins at the default for each reader, so a second module does not take over the table of
    // the first. It follows the NoteTable key alone, not what m_.NoteTable held before.
    int envelopeNoteTable_ = DefaultEnvelopeNoteTable;
};

void line(std::string& out, std::string_view text)
{
    out += text;
    out += "\r\n";
}

// Header values stay on their own line whatever bytes they hold.
std::string headerValue(std::string_view s)
{
    // Blanks are replaced one for one, so a CR LF in a title becomes two spaces and cannot start a
    // line that reads as another key.
    std::string v(s);
    for (char& c : v)
        if (isBlank(c))
            c = ' ';
    return v;
}

} // namespace

const char* TextModuleErrorText(int code)
{
    switch (code) {
    case TextModuleOk:
        return "success";
    case TextModuleNotFound:
        return "Module not found";
    case TextModuleSyntaxError:
        return "Syntax error";
    case TextModuleOutOfRange:
        return "Parameter out of range";
    case TextModuleUnexpectedEnd:
        return "Unexpected end of file";
    case TextModuleBadSample:
        return "Bad sample structure";
    case TextModuleBadPattern:
        return "Bad pattern structure";
    default:
        return "Unknown error";
    }
}

std::optional<int32_t> TextModuleResult::chipFreq() const
{
    // The second module's clock comes first, but only if that module was read and its header gave
    // an accepted clock.
    if (Second && SecondValues.ChipFreq)
        return SecondValues.ChipFreq;
    return Values.ChipFreq;
}

Status TextModuleResult::status() const
{
    if (ok())
        return {};
    return Status::Failure(TextModuleErrorText(Error), Line);
}

TextModuleResult ReadTextModule(std::string_view bytes, const ModuleDefaults& defaults)
{
    TextModuleResult r;
    LineSource src(bytes);
    std::string_view first = src.nextNonBlank();
    // Nothing but blank lines may stand before "[Module]"; in that case no module is created.
    if (first.empty() || upper(first) != "[MODULE]") {
        r.Error = TextModuleNotFound;
        r.Line = src.count();
        return r;
    }
    r.Module = NewModule(defaults);
    std::string_view current;
    // Stops at the end of the bytes or at another "[Module]" line, which `current` then holds.
    r.Error = ModuleReader(src, *r.Module, r.Values).read(current);
    // That "[Module]" line is already consumed, so the second reader starts at its header. If it
    // fails, the first module stays in the result beside the error, and the second one's values
    // are cleared. A third "[Module]" ends the reading: `after` is not looked at.
    if (r.Error == TextModuleOk && !current.empty()) {
        auto second = NewModule(defaults);
        std::string_view after;
        r.Error = ModuleReader(src, *second, r.SecondValues).read(after);
        if (r.Error == TextModuleOk)
            r.Second = std::move(second);
        else
            r.SecondValues = {};
    }
    // The line last read, which is where the reader stopped.
    if (r.Error != TextModuleOk)
        r.Line = src.count();
    return r;
}

void WriteTextModule(std::string& out, const TModule& m, const TextWriteSettings& settings)
{
    const NotationSettings& ns = settings.notation;
    line(out, "[Module]");
    line(out, m.ZelvikTrackerII ? "ZelvikTrackerII=1" : "ZelvikTrackerII=0");
    // Level 0 becomes "3.5", 1 becomes "3.6" and 2 becomes "3.7"; the clamp keeps other levels
    // within these.
    line(out, "Version=3." + std::to_string(std::clamp(m.FeaturesLevel, 0, 2) + 5));
    line(out, "Title=" + headerValue(m.Title));
    line(out, "Author=" + headerValue(m.Author));
    line(out, "NoteTable=" + std::to_string(m.NoteTable));
    line(out, "ChipFreq=" + std::to_string(settings.chipFrequency));
    line(out, "Speed=" + std::to_string(m.Speed));
    line(out, ns.DecBaseNoise ? "Noise=DEC" : "Noise=HEX");

    const TPositionList& p = m.Positions;
    const int positions = std::clamp(p.Length, 0, MaxPositions);
    std::string order = "PlayOrder=";
    for (int i = 0; i < positions; ++i) {
        if (i > 0)
            order += ',';
        // A loop outside the list gets no mark, and playOrder then reads it back as 0.
        if (i == p.Loop)
            order += 'L';
        order += std::to_string(p.Pattern[static_cast<size_t>(i)]);
    }
    line(out, order);
    // The line is left out when the whole array is zero. The test looks at every entry, but only
    // those of positions in use are written.
    if (std::any_of(p.Color.begin(), p.Color.end(), [](int32_t c) { return c != 0; })) {
        std::string colors = "Colors=";
        for (int i = 0; i < positions; ++i) {
            if (i > 0)
                colors += ',';
            colors += std::to_string(p.Color[static_cast<size_t>(i)]);
        }
        line(out, colors);
    }
    line(out, "");
    line(out, "");

    // All ornaments and samples are written, missing ones as placeholders, while missing patterns
    // are left out. A missing ornament therefore reads back as whatever "L0" parses to.
    for (int n = 1; n <= MaxOrnament; ++n) {
        line(out, "[Ornament" + std::to_string(n) + "]");
        const TOrnament* o = m.ornament(n);
        line(out, o ? OrnamentText(*o) : "L0");
        line(out, "");
    }
    for (int n = 1; n <= MaxSample; ++n) {
        line(out, "[Sample" + std::to_string(n) + "]");
        if (const TSample* s = m.sample(n)) {
            // At least one line is written, because sampleSection refuses a sample without any.
            const int length = std::clamp<int>(s->Length, 1, MaxSampleLength);
            for (int i = 0; i < length; ++i) {
                std::string text = SampleTickText(s->Ticks[static_cast<size_t>(i)], ns.DecBaseNoise);
                if (i == s->Loop)
                    text += " L";
                line(out, text);
            }
        } else {
            // Reads back as a silent one-tick sample: it sounds as the missing
            // one does, though a channel on it shows tone and noise off.
            line(out, "... +000_ +00_ 0_ L");
        }
        line(out, "");
    }
    for (int n = 0; n <= MaxPattern; ++n) {
        const TPattern* pat = m.pattern(n);
        if (!pat)
            continue;
        line(out, "[Pattern" + std::to_string(n) + "]");
        // Again at least one line, as patternSection needs. The lines use m.NoteTable, the number
        // given in the header above, so the reader parses them with the same table.
        const int length = std::clamp(pat->Length, 1, MaxPatternLength);
        for (int i = 0; i < length; ++i)
            line(out, PatternLineBody(pat->Lines[static_cast<size_t>(i)], m.NoteTable, ns));
        line(out, "");
    }
}

std::string TextModuleFileText(
    const TModule& module, const TModule* second, const TextWriteSettings& settings)
{
    // The second module follows directly; its "[Module]" line is what ends the first for the
    // reader.
    std::string out;
    WriteTextModule(out, module, settings);
    if (second)
        WriteTextModule(out, *second, settings);
    return out;
}

std::unique_ptr<TSample> ParseSampleLines(const std::vector<std::string_view>& lines, bool decimalNoise)
{
    // No lines give null and not an empty sample; callers report that as an error.
    if (lines.empty())
        return nullptr;
    auto s = std::make_unique<TSample>();
    // Lines beyond the maximum are ignored, not refused.
    const size_t count = std::min<size_t>(lines.size(), MaxSampleLength);
    for (size_t i = 0; i < count; ++i) {
        ParsedSampleLine p = ParseSampleLine(lines[i], decimalNoise);
        s->Ticks[i] = p.tick;
        if (p.loop)
            s->Loop = static_cast<uint8_t>(i);
    }
    s->Length = static_cast<uint8_t>(count);
    return s;
}

std::unique_ptr<TPattern> ParsePatternLines(
    const std::vector<std::string_view>& lines, bool decimalNoise, int noteTable, int* badLine)
{
    // Set before anything can fail, so a null result with -1 means that there were no lines, and
    // any other value is the index of the refused one.
    if (badLine)
        *badLine = -1;
    if (lines.empty())
        return nullptr;
    auto p = std::make_unique<TPattern>();
    const size_t count = std::min<size_t>(lines.size(), MaxPatternLength);
    for (size_t i = 0; i < count; ++i) {
        std::optional<TPatternLine> l = ParsePatternLine(lines[i], decimalNoise, noteTable);
        if (!l) {
            // The index counts entries of `lines`, not lines of the file; ReadPatternFile converts
            // it.
            if (badLine)
                *badLine = static_cast<int>(i);
            return nullptr;
        }
        p->Lines[i] = *l;
    }
    p->Length = static_cast<int32_t>(count);
    return p;
}

// ---- Editor text files ------------------------------------------------------

namespace {

// Reads up to the first line that, trimmed and in upper case, is `header`.
bool findHeader(LineSource& src, std::string_view header)
{
    // Everything before the header is skipped, so it may stand anywhere in the file. `src` is left
    // just behind it, ready for the body.
    for (;;) {
        std::string_view l = src.nextNonBlank();
        if (l.empty())
            return false;
        if (upper(l) == header)
            return true;
    }
}

// Body lines up to `maximum`, ending before a line that begins with "[".
// The line (from 1) of the byte at `offset`: CR LF, LF and a lone CR each end a line.
int lineNumberAt(std::string_view bytes, size_t offset)
{
    int line = 1;
    for (size_t i = 0; i < offset && i < bytes.size(); ++i)
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')))
            ++line;
    return line;
}

std::vector<std::string_view> bodyLines(LineSource& src, size_t maximum)
{
    std::vector<std::string_view> lines;
    // Tested before reading, so no line beyond the maximum is consumed. A line starting with "["
    // that ends the body is consumed and not returned.
    while (lines.size() < maximum) {
        std::string_view l = src.nextNonBlank();
        if (l.empty() || l.front() == '[')
            break;
        lines.push_back(l);
    }
    return lines;
}

} // namespace

std::string SampleFileText(const TSample* sample, bool decimalNoise)
{
    std::string out;
    line(out, "[Sample]");
    // Without a sample the file gets the same silent tick that WriteTextModule writes for a
    // missing one.
    if (!sample) {
        line(out, "... +000_ +00_ 0_ L");
        return out;
    }
    const int length = std::clamp<int>(sample->Length, 1, MaxSampleLength);
    for (int i = 0; i < length; ++i) {
        std::string text = SampleTickText(sample->Ticks[static_cast<size_t>(i)], decimalNoise);
        if (i == sample->Loop)
            text += " L";
        line(out, text);
    }
    return out;
}

SampleFileResult ReadSampleFile(std::string_view bytes, bool decimalNoise)
{
    LineSource src(bytes);
    if (!findHeader(src, "[SAMPLE]"))
        return Status::Failure("Sample data not found");
    // The file does not say in which base its noise is, so the caller must pass the setting it was
    // written with.
    std::unique_ptr<TSample> sample = ParseSampleLines(bodyLines(src, MaxSampleLength), decimalNoise);
    if (!sample)
        return Status::Failure(TextModuleErrorText(TextModuleBadSample));
    return sample;
}

std::string OrnamentFileText(const TOrnament* ornament)
{
    std::string out;
    line(out, "[Ornament]");
    line(out, ornament ? OrnamentText(*ornament) : "L0");
    return out;
}

OrnamentFileResult ReadOrnamentFile(std::string_view bytes)
{
    LineSource src(bytes);
    if (!findHeader(src, "[ORNAMENT]"))
        return Status::Failure("Ornament data not found");
    std::string_view l = src.nextNonBlank();
    std::optional<TOrnament> o;
    // A missing body and a section line both leave `o` empty and end in the same error.
    if (!l.empty() && l.front() != '[')
        o = ParseOrnamentLine(l);
    if (!o)
        return Status::Failure("Bad file structure");
    return std::make_unique<TOrnament>(*o);
}

std::string PatternFileText(const TPattern* pattern, int noteTable, const NotationSettings& settings)
{
    std::string out;
    line(out, "[Pattern]");
    // ReadPatternFile needs this line to learn the noise base and refuses a file without it.
    line(out, settings.DecBaseNoise ? "DecNoise" : "HexNoise");
    // Stands in for a missing pattern, so that the file still has at least one pattern line to
    // read back.
    const TPattern empty;
    const TPattern& p = pattern ? *pattern : empty;
    const int length = std::clamp(p.Length, 1, MaxPatternLength);
    for (int i = 0; i < length; ++i)
        line(out, PatternLineBody(p.Lines[static_cast<size_t>(i)], noteTable, settings));
    return out;
}

PatternFileResult ReadPatternFile(std::string_view bytes, int noteTable)
{
    LineSource src(bytes);
    if (!findHeader(src, "[PATTERN]"))
        return Status::Failure("Pattern data not found");
    bool decimal = false;
    bool marked = false;
    // Lines between the header and the mark are skipped. If no mark comes, the loop runs to the
    // end of the file and no line is parsed.
    for (std::string_view l = src.nextNonBlank(); !l.empty(); l = src.nextNonBlank()) {
        const std::string u = upper(l);
        if (u == "DECNOISE" || u == "HEXNOISE") {
            decimal = u == "DECNOISE";
            marked = true;
            break;
        }
    }
    int bad = -1;
    std::vector<std::string_view> lines;
    std::unique_ptr<TPattern> pattern;
    if (marked) {
        lines = bodyLines(src, MaxPatternLength);
        pattern = ParsePatternLines(lines, decimal, noteTable, &bad);
    }
    // `bad` indexes only the non-blank body lines, so it is not a file line number. The views in
    // `lines` point into `bytes`, and the pointer difference gives the offset from which
    // lineNumberAt counts.
    if (!pattern) {
        // The failing line, else the last line read (no mark, or no pattern line).
        return Status::Failure("Bad file structure",
            bad >= 0 ? lineNumberAt(
                bytes, static_cast<size_t>(lines[static_cast<size_t>(bad)].data() - bytes.data()))
                     : std::max(src.count(), 1));
    }
    return pattern;
}

} // namespace zk
