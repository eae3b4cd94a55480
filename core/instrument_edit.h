// Sample and ornament editing rules that need no window: the caret columns
// of a sample tick and what each key does to the field under the caret, the
// number being typed, the tick and step insert/delete/paste rules, unlooping,
// and the ornament made from a MIDI chord. The editors map keys to these;
// ModuleEditor records the results for undo.
//
// Sample caret columns, counted within the tick text
// "TNE +000_ +00(00)_ F_": 0 tone, 1 noise, 2 envelope, 4 tone offset sign,
// 5..7 its digits, 8 its accumulation, 10 noise/envelope offset sign, 11..12
// its digits, 14..15 absolute noise, 17 its accumulation, 19 volume, 20
// volume slide.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/module.h"

namespace zk {

constexpr int SampleLastColumn = 20;
// Width of the tick text with the absolute noise (the volume bar follows).
constexpr int SampleRowTextWidth = 21;

// ---- Sample caret ----------------------------------------------------------

// Left and Right: the previous / next caret stop (0, 1, 2, 4, 5, 8, 10, 11,
// 14, 17, 19, 20); columns between stops reach the nearest stop that way.
int sampleColumnRight(int column);
int sampleColumnLeft(int column);
// Ctrl+Left / Ctrl+Right: the first column of the previous / next group
// (masks, tone offset, noise offset, volume); Left goes to the start of the
// current group first.
int sampleGroupRight(int column);
int sampleGroupLeft(int column);
// The stop a clicked text column selects: tone digits give 5, offset digits
// 11, absolute noise and its brackets 14; -1 for blanks and the bar.
int sampleColumnOfClick(int textColumn);
// Characters the caret covers at a column: 3 on the tone digits, 2 on the
// offset and absolute noise digits, else 1.
int sampleCaretWidth(int column);
// The status bar help of a caret column (empty between fields).
std::string sampleColumnHelp(int column);

// ---- Tick fields -----------------------------------------------------------

// Space: flips a mask, negates an offset, flips an accumulation, or steps
// the volume slide none -> down -> up -> none. False when the column has none.
bool sampleSpace(TSampleTick& t, int column);
// T, N, M keys: tone, noise, envelope mask (0, 1, 2).
void sampleToggleMask(TSampleTick& t, int mask);
// + and -: the offset under the caret positive / negative (columns 4..7,
// 10..15) or the volume slide up / down (19..20).
bool sampleSign(TSampleTick& t, int column, bool positive);
// Shift+6 and Shift+-: accumulation on / off (tone 4..8, noise 10..17);
// off also clears the volume slide at 19..20.
bool sampleAccumulation(TSampleTick& t, int column, bool on);
// A typed digit 0..15 into the field under the caret. `typed` is the number
// typed so far (-1: none); it becomes the new one. The number accumulates
// (·16, or ·10 for the noise fields with decimalNoise) and starts again with
// the digit when it would exceed the field: tone offset 0..4095, offset
// magnitude 0..16, absolute noise 0..31, volume 0..15. Offsets keep their
// sign; the noise offset holds -16..+15, so +16 is stored as +15 and
// *clamped (when given) says so; absolute noise is stored as a 5-bit signed
// value. False (typed unchanged) when the column takes no digit, or a letter
// in a decimal noise column.
bool sampleDigit(
    TSampleTick& t, int column, int digit, int& typed, bool decimalNoise, bool* clamped = nullptr);
// The volume bar and Shift+Ctrl note keys.
void sampleSetVolume(TSampleTick& t, int volume);
// Shift+Ctrl with a note key: the tone offset (columns 4..8) becomes the
// period difference; the noise/envelope offset (10..18) that difference / 16
// rounded, or 0 outside -15..15. False for other columns.
bool sampleSetFromPeriods(TSampleTick& t, int column, int periodDifference);
// A 5-bit signed value of v (-16..15).
int fiveBitSigned(int v);
// The noise/envelope offset's range, and v clamped into it (a negated -16
// becomes +15, keeping the sign asked for).
constexpr int MinExtraOffset = -16;
constexpr int MaxExtraOffset = 15;
int extraOffsetOf(int v);

// ---- Whole samples ---------------------------------------------------------

// A sample that makes no sound: absent, or no tick within its length sounds
// (no envelope, and tone and noise off or amplitude 0 without a rising slide).
bool sampleIsSilent(const TSample* s);
// The sample a note on `line` of `channel` plays: its own, else the last one
// set above it in the pattern, else 1 (the player's start).
int sampleOfNote(const TPattern& p, int line, int channel);

// Insert: ticks from `row` move down (the last falls off) and the row keeps a
// copy; a sample shorter than 64 grows by one, its loop moving down when at
// or after the row. Nothing for rows at or beyond the length.
bool insertSampleTick(TSample& s, int row);
// Delete: for rows before the last tick, the later ticks move up, tick 63
// empties, the length shrinks and a loop after the row moves up.
bool deleteSampleTick(TSample& s, int row);
// Shift+Insert: `ticks` written from `row` (those beyond 63 dropped); the
// length grows to cover them.
bool pasteSampleTicks(TSample& s, int row, const std::vector<TSampleTick>& ticks);
// Shift+End: length = row + 1, a loop at or beyond it moves to the row.
bool sampleEndAtRow(TSample& s, int row);
// Unloop: appends `count` copies of the loop part (0 = until full). A full
// sample gets length 64 and loop 63, else the loop moves to the last copy.
bool unloopSample(TSample& s, int count);

// ---- Ornaments -------------------------------------------------------------

// Decimal magnitude entry: typed · 10 + digit while at most 96, else the
// digit; the sign of `step` is kept. Returns the new step.
int ornamentDigit(int step, int digit, int& typed);
bool insertOrnamentStep(TOrnament& o, int step);
bool deleteOrnamentStep(TOrnament& o, int step);
bool pasteOrnamentSteps(TOrnament& o, int step, const std::vector<int8_t>& steps);
bool ornamentEndAtStep(TOrnament& o, int step);

// Notes 0..96 marked while a chord was held.
using ChordMarks = std::array<bool, 97>;
// The marked notes in ascending order, each minus the lowest; length their
// number, loop 0. Needs at least one mark.
TOrnament chordOrnament(const ChordMarks& marks);

} // namespace zk
