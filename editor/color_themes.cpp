// Built-in colour themes, the ColorThemes string and theme files.
#include "editor/color_themes.h"

#include <algorithm>
#include <charconv>

#include "editor/cp1252.h"
#include "formats/file_io.h"
#include "formats/ini_file.h"

namespace zk {

namespace {

constexpr char EntrySeparator = '\xb6';
constexpr char NameSeparator = '\xb4';
// Written by composeThemeFile and required by parseThemeFile, so changing it makes theme files
// saved earlier unreadable.
constexpr const char* ThemeSection = "Zelvik Tracker 2.0 Theme";
// A theme file is ten short lines; anything far bigger is something else.
constexpr size_t MaxThemeFileBytes = 64 * 1024;

std::string trimmed(const std::string& s)
{
    // Text of nothing but blanks becomes empty here, which also guarantees that the search from
    // the end finds something.
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> split(const std::string& s, char sep)
{
    // Empty parts are kept, so n separators give n + 1 parts: "a,,b" yields "a", "" and "b", and
    // an empty string yields one empty part. The callers rely on this when they check the number
    // of parts.
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        size_t at = s.find(sep, from);
        out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return out;
        from = at + 1;
    }
}

// A colour as stored: a decimal integer, surrounding blanks allowed. A number
// outside 0..0xFFFFFF is refused, or with `clamp` brought into that range.
bool parseColor(const std::string& text, WinColor& out, bool clamp = false)
{
    const std::string t = trimmed(text);
    if (t.empty())
        return false;
    const char* first = t.data();
    const char* last = t.data() + t.size();
    // std::from_chars accepts a minus but no plus, so a plus is skipped by hand. A lone "+" leaves
    // nothing to read and is refused.
    if (*first == '+')
        ++first;
    long long v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v);
    // The whole text must be used up, so "12a" fails. A number too long for long long fails here
    // too, even with clamp, because it never reaches the range check.
    if (ec != std::errc() || ptr != last)
        return false;
    // With clamp, 16777216 becomes 16777215 and -1 becomes 0.
    if (v < 0 || v > 0xffffff) {
        if (!clamp)
            return false;
        v = std::clamp<long long>(v, 0, 0xffffff);
    }
    out = static_cast<WinColor>(v);
    return true;
}

TColorTheme fixedTheme(
    const char* name, WinColor bk, WinColor txt, WinColor hl, WinColor selBk, WinColor selTxt)
{
    TColorTheme t;
    t.name = name;
    t.TrkClBk = bk;
    t.TrkClTxt = txt;
    t.TrkClHlBk = hl;
    t.TrkClSelBk = selBk;
    t.TrkClSelTxt = selTxt;
    t.fixed = true;
    // Has to come after the five colours are set, since the outside colours are computed from
    // them.
    deriveOutsideColors(t);
    return t;
}

} // namespace

// The order must match colors() and setColors(), because the theme file pairs key i with colour i.
// It differs from fixedTheme's parameters, where the highlight comes before the selection.
const std::array<const char*, 8> ThemeColorKeys = { "TrkClBk", "TrkClTxt", "TrkClSelBk", "TrkClSelTxt",
    "TrkClHlBk", "AltTrkClBk", "AltTrkClTxt", "AltTrkClHlBk" };

QColor fromWinColor(WinColor c)
{
    // 0x2d2319 gives red 0x19, green 0x23 and blue 0x2d, the reverse of the usual RRGGBB reading.
    return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
}

WinColor toWinColor(const QColor& c)
{
    // Alpha is not stored, so a translucent colour comes back opaque.
    return static_cast<WinColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

std::array<WinColor, 8> TColorTheme::colors() const
{
    return { TrkClBk, TrkClTxt, TrkClSelBk, TrkClSelTxt, TrkClHlBk, AltTrkClBk, AltTrkClTxt, AltTrkClHlBk };
}

void TColorTheme::setColors(const std::array<WinColor, 8>& c)
{
    // The indexes are the stored order, so saved strings depend on them: swapping two here without
    // colors() would exchange colours at each load.
    TrkClBk = c[0], TrkClTxt = c[1], TrkClSelBk = c[2], TrkClSelTxt = c[3], TrkClHlBk = c[4];
    AltTrkClBk = c[5], AltTrkClTxt = c[6], AltTrkClHlBk = c[7];
}

TrackColors TColorTheme::trackColors() const
{
    TrackColors c;
    c.TrkClBk = fromWinColor(TrkClBk);
    c.TrkClTxt = fromWinColor(TrkClTxt);
    c.TrkClHlBk = fromWinColor(TrkClHlBk);
    c.TrkClSelBk = fromWinColor(TrkClSelBk);
    c.TrkClSelTxt = fromWinColor(TrkClSelTxt);
    c.AltTrkClBk = fromWinColor(AltTrkClBk);
    c.AltTrkClTxt = fromWinColor(AltTrkClTxt);
    c.AltTrkClHlBk = fromWinColor(AltTrkClHlBk);
    return c;
}

void deriveOutsideColors(TColorTheme& t)
{
    // Whole colour values as signed integers, no per-channel arithmetic: the
    // greys of "Default" come out as 189, 107 and 166.
    long alt = static_cast<long>(t.TrkClBk) - 3355443;
    // A dark background ends at black: 0x0a0a0a less 0x333333 is negative and becomes 0.
    if (alt < 0)
        alt = 0;
    // Text moves away from the outside background in the direction it has inside: up when its
    // value is above the background's, otherwise down. Whole values are compared, so the blue byte
    // weighs most.
    long altTxt = t.TrkClBk < t.TrkClTxt ? alt + 5395026 : alt - 5395026;
    if (altTxt < 0)
        altTxt = 0;
    long altHl;
    if (t.TrkClBk < t.TrkClHlBk) {
        altHl = alt + 1513239;
    } else {
        altHl = alt - 1513239;
        // A highlight that would fall below black goes lighter instead of stopping at 0, which
        // keeps it apart from the outside background. For "Redux" alt is 0x0f130c, less than
        // 0x171717, so the highlight becomes 0x262a23.
        if (altHl < 0)
            altHl = alt + 1513239;
    }
    t.AltTrkClBk = static_cast<WinColor>(alt);
    t.AltTrkClTxt = static_cast<WinColor>(altTxt);
    t.AltTrkClHlBk = static_cast<WinColor>(altHl);
}

const std::vector<TColorTheme>& builtInThemes()
{
    // Background, text, highlight background, centre row background and text.
    static const std::vector<TColorTheme> themes = {
        fixedTheme("Default", 0xf0f0f0, 0x2d2319, 0xe0e0e0, 0x735532, 0xfff5eb),
        fixedTheme("Quorvel theme", 0x0a0a0a, 0xe5e5e5, 0x202020, 0x0c9d05, 0xfffeff),
        fixedTheme("Brisal Green", 0x000000, 0x00c400, 0x001d00, 0xc40000, 0xffffff),
        fixedTheme("Brisal Yellow", 0x000000, 0x00c4c4, 0x001d1d, 0xc40000, 0xffffff),
        fixedTheme("Brisal Cyan", 0x000000, 0xc4c400, 0x1d1d00, 0xc40000, 0xffffff),
        fixedTheme("Brisal Purple", 0x300030, 0xc4c4c4, 0x400040, 0x800080, 0xffffff),
        fixedTheme("Buzzed", 0xc8d3d9, 0x383f43, 0xa1b2bd, 0x6f6f6f, 0xcccccc),
        fixedTheme("Kitty", 0xf4f6f8, 0x595885, 0xdbdaef, 0xd1d0fd, 0x7c66ae),
        fixedTheme("Slate", 0x212121, 0x969696, 0x2d2d2d, 0x414141, 0xbfbfbf),
        fixedTheme("Slate 2", 0x151515, 0x858585, 0x292929, 0x323232, 0xb3b3b3),
        fixedTheme("Blue", 0xebcbcc, 0x611d1d, 0xe0a6a3, 0xa36138, 0xbdd2d5),
        fixedTheme("Aero Pink", 0x2e3132, 0xbdbdc2, 0x454551, 0x505069, 0xb8b8f5),
        fixedTheme("Olivine", 0x2e2903, 0x9b9d93, 0x423d1e, 0x524b22, 0x868375),
        fixedTheme("Verdigris", 0x182120, 0x55716d, 0x273432, 0x344744, 0x92c4c0),
        fixedTheme("Redux", 0x42463f, 0xa0b7c9, 0x333531, 0x2b2e29, 0x50a5d8),
    };
    // The list is built on the first call and lives until the program ends, so callers may keep
    // the reference.
    return themes;
}

std::vector<TColorTheme> parseColorThemes(const std::string& stored)
{
    std::vector<TColorTheme> out;
    if (trimmed(stored).empty())
        return out;
    for (const std::string& entry : split(stored, EntrySeparator)) {
        const std::vector<std::string> parts = split(entry, NameSeparator);
        // Exactly one name separator is expected. The empty entry that a trailing entry separator
        // leaves is caught here as well.
        if (parts.size() != 2 || trimmed(parts[0]).empty())
            break;
        const std::vector<std::string> numbers = split(parts[1], ',');
        // Too few or too many numbers end the reading, since there would be no telling which
        // colour each one is.
        if (numbers.size() != 8)
            break;
        std::array<WinColor, 8> c {};
        bool ok = true;
        // A colour out of range spoils only its own value, not the themes after it.
        for (size_t i = 0; i < 8 && ok; ++i)
            ok = parseColor(numbers[i], c[i], true);
        if (!ok)
            break; // a colour that is no number ends the list like any other damage
        // fixed keeps its default of false, which marks a user theme and lets composeColorThemes
        // write it back.
        TColorTheme t;
        t.name = fromCp1252(parts[0]);
        t.setColors(c);
        out.push_back(t);
    }
    return out;
}

std::string composeColorThemes(const std::vector<TColorTheme>& themes)
{
    std::string out;
    for (const TColorTheme& t : themes) {
        if (t.fixed)
            continue;
        // The separator goes between entries and never after the last, where parseColorThemes
        // would find an empty entry.
        if (!out.empty())
            out += EntrySeparator;
        // The separators cannot be part of a name; they are stored as "?".
        std::string name = toCp1252(t.name);
        // Done on the converted bytes, because the separators are byte values. Left in a name, one
        // would make parseColorThemes stop at that entry and lose the themes after it.
        std::replace(name.begin(), name.end(), EntrySeparator, '?');
        std::replace(name.begin(), name.end(), NameSeparator, '?');
        out += name;
        out += NameSeparator;
        const auto c = t.colors();
        // Commas stand between the numbers only, so splitting at them gives back exactly eight.
        for (size_t i = 0; i < 8; ++i)
            out += (i ? "," : "") + std::to_string(c[i]);
    }
    return out;
}

std::string composeThemeFile(const TColorTheme& t)
{
    std::string out = std::string("[") + ThemeSection + "]\r\n";
    out += "Name=" + toCp1252(t.name) + "\r\n";
    const auto c = t.colors();
    for (size_t i = 0; i < 8; ++i)
        out += std::string(ThemeColorKeys[i]) + "=" + std::to_string(c[i]) + "\r\n";
    return out;
}

std::string parseThemeFile(const std::string& bytes, const TColorTheme& current, TColorTheme& out)
{
    if (bytes.size() > MaxThemeFileBytes)
        return "The file is too big to be a colour theme.";
    IniFile ini;
    ini.parse(bytes);
    if (!ini.hasSection(ThemeSection))
        return std::string("The file is not a colour theme: it has no [") + ThemeSection + "] section.";
    // Starting from a copy of current is what fills in missing keys. The copy may be of a built-in
    // theme, so fixed is cleared to make the result a user theme.
    TColorTheme t = current;
    t.fixed = false;
    if (auto name = ini.value(ThemeSection, "Name"))
        t.name = fromCp1252(*name);
    // Checked after the fallback, so it catches a blank name in the file as well as a blank one
    // taken from current.
    if (t.name.trimmed().isEmpty())
        return "The theme in the file has no name.";
    auto c = t.colors();
    for (size_t i = 0; i < 8; ++i) {
        // Stricter than the ColorThemes string: parseColor runs without clamp, so 16777216 refuses
        // the whole file. The quoted value is cut to 40 bytes to keep the message short.
        if (auto v = ini.value(ThemeSection, ThemeColorKeys[i]))
            if (!parseColor(*v, c[i]))
                return std::string("The colour ") + ThemeColorKeys[i] + " \"" + v->substr(0, 40)
                    + "\" is not a colour value (0..16777215).";
    }
    t.setColors(c);
    // Assigned only when all checks have passed, so a refused file leaves the caller's theme
    // untouched.
    out = t;
    return {};
}

std::string readThemeFile(const QString& path, const TColorTheme& current, TColorTheme& out)
{
    const Result<std::string> r = ReadWholeFile(path.toStdString(), MaxThemeFileBytes + 1);
    if (!r.ok())
        return r.message();
    const std::string why = parseThemeFile(*r, current, out);
    // An empty reason means success and must stay empty, so the path is put only in front of a
    // real one.
    return why.empty() ? why : "Cannot load \"" + path.toStdString() + "\": " + why;
}

std::string writeThemeFile(const QString& path, const TColorTheme& t)
{
    return WriteFileAtomically(path.toStdString(), composeThemeFile(t)).message();
}

QString uniqueThemeName(const std::vector<TColorTheme>& themes, const QString& name)
{
    if (findTheme(themes, name) < 0)
        return name;
    // Ends at the latest after one try more than there are themes. With "Blue" and "Blue 1" taken,
    // "Blue" becomes "Blue 2".
    for (int n = 1;; ++n) {
        const QString candidate = name + " " + QString::number(n);
        if (findTheme(themes, candidate) < 0)
            return candidate;
    }
}

int findTheme(const std::vector<TColorTheme>& themes, const QString& name)
{
    // The comparison is case-sensitive, so "blue" does not find "Blue". Among equal names the
    // first in the list wins.
    for (size_t i = 0; i < themes.size(); ++i)
        if (themes[i].name == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace zk
