// Time of a module in player ticks, computed from the module alone without
// running the player, and its display texts. The speed starts at
// TModule.Speed and changes on every line with a speed command (CmdSetSpeed, non-zero
// parameter); on one line channel C wins over B over A, and the new speed
// already counts for that line, as in the player.
#pragma once

#include <string>

#include "core/module.h"

namespace zk {

struct TicksAndSpeed {
    int ticks = 0;
    int speed = 0; // speed in force after the counted lines
};

struct PositionAndLine {
    int position = -1; // -1: the tick count lies beyond the song
    int line = 0;
};

// Ticks of one pass over positions 0..Length-1 (the loop plays no part).
int SongLength(const TModule& m);

// The tick of one pass at which the loop position starts (0 when the loop
// is the first position or lies outside the song).
int LoopStartTick(const TModule& m);

// Ticks of positions 0..n-1 and the speed in force after them.
TicksAndSpeed TicksBeforePosition(const TModule& m, int n);

// Ticks of the first `lines` lines of the pattern at `position`, starting at
// `speed`, and the speed after them. An absent pattern counts as 64 lines.
TicksAndSpeed TicksInPosition(const TModule& m, int position, int speed, int lines);

// The position and line playing at tick `ticks`: for a pattern, the first
// line starting at or after the count; for an absent pattern, the line
// containing it. Position -1 when the count lies at or beyond the song end.
PositionAndLine PositionAtTicks(const TModule& m, int ticks);

// The position and line being played on tick `tick` (from 0): the line
// whose ticks contain it. Position -1 at or beyond the song end.
PositionAndLine LineAtTick(const TModule& m, int tick);

// "m:ss" of `ticks` at `interruptFreq` (thousandths of Hz): seconds rounded
// to nearest, ties to even; minutes without padding. "0:00" for a rate <= 0.
std::string FormatTime(int ticks, int interruptFreq);

// Beats per minute at `speed` (four lines a beat), rounded, ties to even.
int TempoBpm(int speed, int interruptFreq);

// Speed box text: "3 / 244", or "1/1500" when the numbers have more than
// four digits together.
std::string SpeedText(int speed, int interruptFreq);

} // namespace zk
