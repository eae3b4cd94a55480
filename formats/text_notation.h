// The fixed-column text of pattern lines, sample ticks and ornaments, both
// ways. The pattern editor, the test lines, the sample editor, the clipboard
// and the text module files all show and read the same characters, so a line
// that is displayed can be pasted, saved and read back unchanged.
//
// Hexadecimal digits are upper case; a "." stands for a zero digit or an
// empty field so that columns never move. Texts are Windows-1252 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/module.h"

namespace zk {

// The four display settings that change the notation. The settings layer
// stores them under these names; here they are plain values passed in.
struct NotationSettings {
    bool DecBaseLines = false; // line numbers in 3 decimal digits, else 2 hexadecimal
    bool DecBaseNoise = false; // noise numbers decimal, else hexadecimal
    bool DisableSeparators = false; // a blank instead of "|" between pattern columns
    bool EnvelopeAsNote = false; // envelope period as a note name where one matches
};

// Display column -> chip channel (0 = A, 1 = B, 2 = C). Files and the
// clipboard use {0, 1, 2}; the editor passes the chip allocation's order.
using ChannelOrder = std::array<int, 3>;
constexpr ChannelOrder NaturalChannelOrder { 0, 1, 2 };

// Width of a pattern line without its number (the file and clipboard form).
constexpr int PatternLineBodyWidth = 49;
// Width of the empty sample tick "... +000_ +00_ 0_".
constexpr int SampleTickTextWidth = 17;

// ---- Field texts ------------------------------------------------------------

// "---" empty (255), "R--" release (254), "C-1".."B-8" for 0..95; other
// values (96..253) show as "---".
std::string NoteText(uint8_t note);
// One character for a 0..15 field: "." for 0, else the hexadecimal digit.
char DigitText(uint8_t value);
// Sample number 0..31: "." for 0, 1..F, then "G".."V" for 16..31.
char SampleNumberText(uint8_t sample);
// Envelope period as 4 hexadecimal digits with leading "." ("...." for 0).
std::string EnvelopeNumberText(uint16_t period);
// Envelope column: the number form, or with EnvelopeAsNote a blank and the
// note whose period in `noteTable` divided by 16 (rounded, ties to even)
// equals the period, when that note is 60 or lower. Always 4 characters.
std::string EnvelopeText(uint16_t period, int noteTable, const NotationSettings& settings);
// Noise 0..31 in 2 characters, hexadecimal or decimal (".." for 0, ".7").
std::string NoiseText(uint8_t noise, bool decimal);
// Effect parameter 0..255 in 2 hexadecimal characters ("..", ".7", "3F").
std::string ParameterText(uint8_t parameter);
// Decimal with a leading "0" below 10 ("07", "59", "123").
std::string TwoDigitDecimal(int value);
// Line number and "|": "%.3d|" with DecBaseLines, else 2 hex digits and "|".
std::string LineNumberText(int line, const NotationSettings& settings);
// Width of that prefix (3, or 4 with DecBaseLines); editors place the caret by it.
int LineNumberWidth(const NotationSettings& settings);

// ---- Whole lines ------------------------------------------------------------

// One channel cell, 13 characters: note, blank, sample, envelope type,
// ornament, volume, blank, command, delay, parameter ("--- .... ....").
std::string ChannelCellText(const TChannelCell& cell);
// A pattern line without its number: envelope, separator, noise, then per
// display column a separator and the cell. 49 characters.
std::string PatternLineBody(const TPatternLine& line, int noteTable, const NotationSettings& settings,
    const ChannelOrder& order = NaturalChannelOrder);
// The editor's display line: number prefix and body. With no pattern the body
// is the empty-line placeholder. `line` is 0..255.
std::string PatternLineText(const TPattern* pattern, int line, const ChannelOrder& order, int noteTable,
    const NotationSettings& settings);
// A row outside any pattern: 52 blanks, or 53 with DecBaseLines.
std::string OutsideRowText(const NotationSettings& settings);
// A test line: envelope, "|", noise (always hexadecimal), "|", channel A's cell.
std::string TestLineText(const TPatternLine& line, int noteTable, const NotationSettings& settings);

// A sample tick "TNE +000_ +00_ 0_". With absoluteNoise the low 5 bits of
// the extra offset follow in parentheses; with volumeBar a blank and 15
// characters of bullets (code 149) up to the amplitude.
std::string SampleTickText(
    const TSampleTick& tick, bool decimalNoise, bool absoluteNoise = false, bool volumeBar = false);
// Steps 0..Length-1 in signed decimal separated by ",", "L" before the step
// at Loop ("0,L12,-12").
std::string OrnamentText(const TOrnament& ornament);

// ---- Parsing ----------------------------------------------------------------

// The first note 0..95 whose EnvelopePeriodFromNote equals `period`, or none
// (NoteFromEnvelopePeriod cannot tell a failed search from note 0).
std::optional<int> NoteOfEnvelope(int noteTable, uint16_t period);

// "R--", "---" or a note name (letter in either case, "#" or "-", octave 1..8)
// giving a note below 96. Exactly 3 characters.
std::optional<uint8_t> ParseNoteText(std::string_view text);

// A pattern line without its number, in any form PatternLineBody writes:
// 49 characters, or 48 when the envelope column is a note name (the leading
// blank trimmed away). Separators are not checked. Fields take "." as 0,
// letters in either case; noise is decimal with `decimalNoise`. An envelope
// note converts through `noteTable`. Fails on any other length, on a field
// character outside its alphabet and on a value above the field's maximum.
std::optional<TPatternLine> ParsePatternLine(std::string_view text, bool decimalNoise, int noteTable);

// One sample line, scanned leniently: columns may be cut short (the missing
// fields stay as in the empty tick) and letters in lower case leave their
// flag off. `loop` is set when an "L" follows the amplitude slide column.
// Never fails.
struct ParsedSampleLine {
    TSampleTick tick;
    bool loop = false;
};
ParsedSampleLine ParseSampleLine(std::string_view text, bool decimalNoise);

// An ornament line: numbers (low 8 bits kept) with anything but "+", "-",
// digits and "L" between them; "L" marks the loop at the next value. At most
// 255 values; a loop mark after the last value loops on the last value.
// Fails when no value is given or a sign has no digits.
std::optional<TOrnament> ParseOrnamentLine(std::string_view text);

} // namespace zk
