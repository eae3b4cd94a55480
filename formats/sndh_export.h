// The SNDH file of the Atari ST export: the 16 header bytes of a player
// image, the tags (TITL, COMM, CONV, YEAR, TC, TIME), a pad to an even
// length, the rest of the image and the module compiled to PT3, with the
// image's three branches moved past the tags. Also the naming rule of the
// save dialog and the period conversion the ST player applies.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/module.h"
#include "core/status.h"

namespace zk {

// "Zelvik Tracker II v2.0", the converter tag.
extern const char* const SndhConverterName;

// What the export takes beside the module.
struct SndhSettings {
    int interruptFreq = 48828; // Interrupt_Freq, thousandths of Hz
    int chipFreq = 1750000; // AY_Freq, Hz: the clock the module was written for
    std::string year; // "" = no YEAR tag; cleaned by CleanSndhYear
};

// The file's bytes, or the message for the user.
using SndhFile = Result<std::vector<uint8_t>>;

// Builds the whole file in memory. `playerImage` starts with three 68000
// branches (0x6000 + displacement) at 0, 4 and 8, "SNDH" at 12 and "HDNS"
// at 16, has an even size, and its last word (big-endian) is set to the
// module's clock in 100 Hz (SndhClockWord). Fails, with nothing built, when
// the module does not compile (the PT3 size-limit message), when a setting
// cannot be stored (the message names it) or when the year is refused.
SndhFile BuildSndhFile(std::span<const uint8_t> playerImage, const TModule& module, const SndhSettings& s);

// TC rate: Interrupt_Freq / 1000 rounded to nearest (ties to even), in Hz.
int SndhTimerRate(int interruptFreq);
// TIME: `ticks` / `rate` rounded to nearest (ties to even), at most 65535.
int SndhSeconds(int64_t ticks, int rate);

// The year as its tag stores it: blanks trimmed, control characters (which
// would end or break the zero-terminated tag) removed; more than 64
// characters are refused.
using SndhYear = Result<std::string>;
SndhYear CleanSndhYear(std::string_view text);

// The clock word of the player: chipFreq / 100 rounded half up; 0 when it
// does not fit a word (the export refuses such a clock).
uint16_t SndhClockWord(int chipFreq);

// A period converted from a chip at clockWord * 100 Hz to the ST's 2 MHz:
// floor((period * 20000 + floor(clockWord / 2)) / clockWord), i.e.
// period * 2 MHz / clock rounded half up, then at most `max` (4095 tone,
// 31 noise, 65535 envelope). Exactly what the ST player computes.
uint32_t SndhConvertPeriod(uint32_t period, uint16_t clockWord, uint32_t max);

// The save dialog's naming rule: "tune.snd" becomes "tune.sndh", a name
// ending in neither ".snd" nor ".sndh" (in any case) gets ".sndh".
std::string SndhFileName(const std::string& chosen);

} // namespace zk
