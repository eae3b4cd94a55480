// Whole-block and whole-song rules without undo or windows: transposition of
// notes, volumes and envelope periods, doubling and halving a pattern,
// position insertion and deletion, renumbering, filling empty positions, the
// tracks manager's copy/move/swap, and the paste of a parsed clipboard block.
// The editing layer (module_edit_tools.cpp) records undo around them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/module.h"

namespace zk {

// ---- Transposition ----------------------------------------------------------

// TransposeChannel: the note of one cell moves by `semitones` when it is a
// note (0..95) and the result stays in 0..95; otherwise the cell is kept.
void TransposeCell(TChannelCell& cell, int semitones);

// An envelope period transposed by `semitones`. The note is looked up in
// `lookupTable` (the table the player was last prepared with; -1 = none):
// without a match (or a match on note 0) the period scales by
// 2^(-semitones/12), else it becomes the period of the matched note moved by
// `semitones` in `noteTable`, divided by 16. A moved note outside 0..95, or a
// result outside 0..65535, keeps the period (none is returned), so the
// lookup never leaves the table. Rounding is to nearest, ties to even.
std::optional<int> TransposedEnvelope(int period, int semitones, int lookupTable, int noteTable);

// The chip channels (A, B, C) a block operation touches.
using ChannelSet = std::array<bool, 3>;

// The notes of the chosen channels and, with `envelope`, the envelope periods
// of lines first..min(last, 255). False (nothing done) for 0 semitones, no
// channel and no envelope, or an empty line range.
bool TransposeLines(TPattern& p, int semitones, int first, int last, const ChannelSet& channels,
    bool envelope, int lookupTable, int noteTable);

// The volume variant of a selection in one volume column: ±1 moves every
// non-empty volume that stays in 1..15; ±12 moves every second non-empty
// volume (the 2nd, 4th, ... from `first`) by one, up to 15 or down to 1.
void TransposeVolumes(TPattern& p, int semitones, int first, int last, int channel);

// ---- Pattern size -----------------------------------------------------------

// Each of the first `length` lines followed by an empty line (length 1..128).
void ExpandLines(TPattern& p, int length);
// Lines 0, 2, 4, ... of the first `length` lines (length 2..256) close up;
// lines length/2..255 become empty.
void CompressLines(TPattern& p, int length);

// ---- Position list ----------------------------------------------------------

// Entry i is duplicated (entries i.. move up one); the loop moves on when it
// is at or after i; colours stay. False when i is outside the list or the
// list is full.
bool InsertPositionAt(TPositionList& pl, int i);
// Position r goes (entries after it move down one). Returns the position to
// select afterwards: r, or r - 1 when the last one went; -1 when r is outside
// the list.
int DeletePositionAt(TPositionList& pl, int r);
// The highest pattern number of all 256 entries (also those past the end).
int HighestPatternEntry(const TPositionList& pl);

// The renumbering of the song: old pattern number of each new number 0, 1,
// ... in the order the positions first use them (entries outside 0..84 are
// no pattern and are skipped).
std::vector<int> RenumberOrder(const TPositionList& pl);

// ---- Tracks -----------------------------------------------------------------

enum class TrackOp { Copy = 0, Move = 1, Swap = 2 };

// One location's start of a track: pattern line and chip channel.
struct TrackPlace {
    int line = 0; // 0..255
    int channel = 0; // 0..2
};

// Copies, moves or swaps up to `lines` cells of a channel from src to dst
// (the same pattern allowed; lines go first to last, each read after the
// earlier ones were written), with the lines' envelope and noise when asked.
// Stops at line 255 of either pattern. Returns the number of lines done.
int TracksOperation(TPattern& src, TrackPlace from, TrackOp op, TPattern& dst, TrackPlace to, int lines,
    bool envelope, bool noise);

// ---- Clipboard blocks -------------------------------------------------------

// A parsed clipboard block: up to 256 lines of 33 items in cursor column
// order (4 envelope digits, 2 noise digits, then per display column the note,
// sample, envelope type, ornament, volume, command, delay and the two
// parameter digits).
constexpr int BlockItemCount = 33;
struct BlockItem {
    enum Kind : uint8_t { Absent, Digit, Note } kind = Absent;
    uint8_t value = 0; // a digit 0..31, or a note 0..95 / NoteRelease / NoteEmpty

    bool operator==(const BlockItem&) const = default;
};
using BlockLine = std::array<BlockItem, BlockItemCount>;
struct PatternBlock {
    std::vector<BlockLine> lines;
    // The items used: from the first to the last given item of line 0.
    int firstItem = 0, lastItem = -1;
};

// Cursor column of an item 0..32.
int ItemColumn(int item);
// The next cursor column to the right: over separators, from a note to its sample.
int NextCursorColumn(int column);

// The lines and cursor columns a paste writes to.
struct BlockRect {
    int top = 0, bottom = 0, left = 0, right = 0;
};

// Writes the block's used items into the destination, line by line from
// `dest.top` and column by column from `dest.left` (an item given for a
// column of another kind is skipped, so values land only where they fit).
// With `merge` an empty note, a zero sample/envelope type/ornament/volume, a
// zero envelope or noise and a zero command leave the destination as it
// was. `order` maps display columns to chip channels. Returns the lines
// written; `leftOut` (when given) counts the given items that found no
// column of their kind, or no column at all past the last one.
int PasteBlockLines(TPattern& p, const PatternBlock& block, const BlockRect& dest, bool merge,
    const std::array<int, 3>& order, bool decBaseNoise, int* leftOut = nullptr);

} // namespace zk
