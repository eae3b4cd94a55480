// Pattern editing rules that need no window: which field a cursor column
// edits, how a typed digit merges into it, what a note key gives, the
// envelope periods of AutoEnv, the line operations and the slide calculator.
//
// Cursor columns (0..48) of a pattern line: 0..3 envelope digits, 5..6 noise
// digits, then per display column k (0..2) at b = 8 + 14k: b note, b+4
// sample, b+5 envelope type, b+6 ornament, b+7 volume, b+9 command, b+10
// delay, b+11 and b+12 the parameter's digits. 4, 7, 11, 16, 21, ... are
// separators.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/module.h"
#include "core/undo_list.h"

namespace zk {

constexpr int LastCursorColumn = 48;

// The field a cursor column edits.
enum class CellField : uint8_t {
    None,
    Envelope,
    Noise,
    Note,
    Sample,
    EnvelopeType,
    Ornament,
    Volume,
    Command,
    Delay,
    ParameterHigh,
    ParameterLow
};
CellField fieldOfColumn(int column);
// Display column (0..2) of a channel column, -1 for the envelope and noise columns.
int displayColumnOf(int column);
// The undo kind that records a change of the field (Note for the note column).
UndoKind undoKindOfField(CellField f);

// Largest digit a column takes: 1 (or 3 with decimal noise) in the noise's
// high digit, 31 in a sample column, else 15.
int maxDigitOfColumn(int column, bool decBaseNoise);
// The digit a key's virtual-key code types: '0'..'9' give 0..9, 'A'..'Z'
// 10..35, anything else -1.
int digitOfKey(int virtualKey);

// Current value of the field under `column` (the whole parameter for both of its digits).
int fieldValue(const TPatternLine& line, int column, int channel);
// The field's value after typing digit d into `column` over `old`.
int mergeDigit(int old, int column, int d, bool decBaseNoise);
// Writes the whole value of the field under `column`.
void setFieldValue(TPatternLine& line, int column, int channel, int value);

// What a note key means, from its NoteKeys value v.
struct NoteKey {
    enum Kind { Nothing, Octave, Note } kind = Nothing;
    int value = 0; // the octave 1..8, or the note 0..95 / NoteRelease / NoteEmpty
};
// v 0..31 give a note of `octave` (1..8), one octave up with Shift alone and
// down with Ctrl+Shift; 33..40 choose an octave; 254 release, 255 empty; any
// other value, or a note outside 0..95, means nothing.
NoteKey noteOfKey(int v, int octave, bool shift, bool ctrl, bool alt);

// Tone : envelope ratios of the standard AutoEnv table, index 0..7.
struct Ratio {
    int tone, envelope;
};
extern const Ratio StandardRatios[8];

// Envelope period for `note` with the ratio: round(period × tone / envelope / 16),
// ties to even.
int envelopeOfNote(int noteTable, int note, int toneRatio, int envelopeRatio);
// AutoEnv's period for a cell: shapes 8 and 12 divide by 16, 10 and 14 by
// 32; none for other shapes or when the cell holds no note.
std::optional<int> autoEnvelope(int noteTable, const TChannelCell& cell, int toneRatio, int envelopeRatio);

// Scope of a line operation: the whole line or one field group.
enum class LineScope : uint8_t { WholeLine, Envelope, Noise, Channel };
// The group of a cursor column: the envelope (0..3), the noise (4..7) or a channel.
LineScope scopeOfColumn(int column);
// Lines line..254 move one down in the scope, the line empties.
void insertLine(TPattern& p, int line, LineScope scope, int channel);
// Lines line+1..255 move one up in the scope, line 255 empties.
void deleteLine(TPattern& p, int line, LineScope scope, int channel);
void clearLine(TPattern& p, int line, LineScope scope, int channel);

// The slide command the cursor cell gets: towards the next note of the
// channel after `line` within the pattern. None when the cell holds no
// note, no later note exists, or it is the same note.
struct Slide {
    uint8_t command, delay, parameter;
};
std::optional<Slide> slideToNextNote(const TPattern& p, int line, int channel, int noteTable, int speed);

// Envelope periods of every pattern follow a change of note table: a note's
// period becomes the same note's in the new table, other periods scale by
// the tables' C-1 ratio. The conversion cannot be reversed (two periods may
// become one): the values it changed, to put back exactly.
std::vector<EnvelopeChange> convertEnvelopesToTable(TModule& m, int from, int to);

} // namespace zk
