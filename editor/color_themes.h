// Colour themes of the pattern editor: the fifteen built-in themes as data,
// the rules that derive their "outside" colours, the user themes' settings
// string (ColorThemes) and single-theme files (".zkt"). The theme list
// itself, with user themes first, belongs to the main window.
#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/editor_globals.h"

namespace zk {

// A Windows colour value: red in the low byte, then green, then blue.
using WinColor = int32_t;

QColor fromWinColor(WinColor c);
WinColor toWinColor(const QColor& c);

struct TColorTheme {
    QString name;
    WinColor TrkClBk = 0, TrkClTxt = 0, TrkClSelBk = 0, TrkClSelTxt = 0, TrkClHlBk = 0;
    WinColor AltTrkClBk = 0, AltTrkClTxt = 0, AltTrkClHlBk = 0;
    bool fixed = false; // built in: cannot be edited, renamed, deleted or saved

    // The eight colours in stored order: TrkClBk, TrkClTxt, TrkClSelBk,
    // TrkClSelTxt, TrkClHlBk, AltTrkClBk, AltTrkClTxt, AltTrkClHlBk.
    std::array<WinColor, 8> colors() const;
    void setColors(const std::array<WinColor, 8>& c);
    TrackColors trackColors() const;
};

// Names of the eight colours in stored order, as the theme file's keys.
extern const std::array<const char*, 8> ThemeColorKeys;

// Sets the three outside colours of a built-in theme from its other five.
void deriveOutsideColors(TColorTheme& t);
// The fifteen built-in themes in list order, outside colours derived.
const std::vector<TColorTheme>& builtInThemes();

// The user themes of a ColorThemes string: entries separated by the byte
// 0xB6, each a name (Windows-1252), the byte 0xB4 and eight decimal colours.
// Reading stops at the first entry that is not of that form; the entries
// before it are kept. A colour number outside 0..0xFFFFFF is clamped into it.
std::vector<TColorTheme> parseColorThemes(const std::string& stored);
// The string for the user themes of `themes` (fixed ones are skipped).
std::string composeColorThemes(const std::vector<TColorTheme>& themes);

// A theme file's text: the section line, "Name=" and the eight colours,
// lines ended by CR LF.
std::string composeThemeFile(const TColorTheme& t);
// Reads a theme file's bytes into a user theme. Keys that are missing take
// `current`'s values (its name for "Name"). Returns an empty string on
// success, else the reason the file is refused (not a theme file, a colour
// that is no number, a file too big to be one).
std::string parseThemeFile(const std::string& bytes, const TColorTheme& current, TColorTheme& out);
// The same from a file; the reason names the file.
std::string readThemeFile(const QString& path, const TColorTheme& current, TColorTheme& out);
// Writes the theme file through the atomic save path; empty or the reason.
std::string writeThemeFile(const QString& path, const TColorTheme& t);

// `name` when no theme has it, else `name` + " 1", " 2", ... the first free.
QString uniqueThemeName(const std::vector<TColorTheme>& themes, const QString& name);
// Index of the theme of exactly that name, or -1.
int findTheme(const std::vector<TColorTheme>& themes, const QString& name);

} // namespace zk
