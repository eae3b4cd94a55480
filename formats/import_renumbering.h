// The machinery shared by the importers that number samples and ornaments in
// the order the patterns first use them (ASC Sound Master, Fast Tracker, Pro
// Sound Creator, Pro Sound Maker, SQ-Tracker): the renumbering itself,
// ornaments of relative steps unrolled into absolute ones and stored 1..15,
// the line-by-line pattern fill of their import classes, the first speed,
// volume slides rendered line by line, and small text and bit-field helpers. The walk over Sound Tracker
// style channel streams lives in formats/import_common.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/module.h"
#include "formats/load_context.h"

namespace zk::importer {

// Report lines of approximations these importers share.
inline constexpr const char* kTooManySamples = "more than 31 samples: samples past the 31st play as none";
inline constexpr const char* kTooManyOrnaments
    = "more than 15 ornaments: ornaments past the 15th play as none";
inline constexpr const char* kLongSamplesCut = "samples longer than 64 ticks were cut to 64";
// A channel line that runs past MaxLineBytes bytes: cut where it is, or
// ending its pattern (bytes that never end a line are no pattern data).
inline constexpr const char* kUnendedLineCut = "a channel line without an end was cut";
inline constexpr const char* kUnendedLineEndsPattern
    = "a channel line without an end was cut; the rest of its pattern is empty";

std::string trimRight(std::string s);
std::string trimBoth(std::string s);

// Sign-extends the low `bits` bits of v.
inline int signExtend(int v, int bits)
{
    int m = 1 << (bits - 1);
    v &= (1 << bits) - 1;
    return (v ^ m) - m;
}

inline int clampInt(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// An offset for TSampleTick::ExtraOffset (-16..+15). A noise offset wraps
// (the noise period is 5 bits, so the sound is the same); an envelope offset
// is held to the range and reported.
int8_t extraOffset(int v, bool noiseOn, ImportReport& report);

// Numbers 1..capacity handed out to file items in the order of first use.
class Renumbering {
public:
    Renumbering(int fileItems, int capacity);
    // Number of file item `item`; 0 when the item is out of range or all
    // numbers are taken (overflowed() then tells).
    int use(int item);
    int count() const { return static_cast<int>(order_.size()); }
    int fileItem(int number) const { return order_[static_cast<size_t>(number - 1)]; } // 1..count()
    bool overflowed() const { return overflowed_; }
    // Removes a number; the numbers above it move down by one.
    void drop(int number);

private:
    std::vector<int> map_;
    std::vector<int> order_;
    int capacity_;
    bool overflowed_ = false;
};

// One step of an ornament as its file stores it.
struct OrnamentStep {
    int value = 0;
    bool relative = true; // added to the running value; else the value itself
    bool loopStart = false;
};

struct UnrollRules {
    int range = 85; // values stay within -range..range
    bool singlePass = false; // stop after the last step, loop on the last value
};

// Expands steps into absolute values: after the last step the steps from the
// loop start are read again while the running value still moves, until 255
// values exist or a value would leave the range. Never returns an empty
// ornament.
TOrnament unrollOrnament(const std::vector<OrnamentStep>& steps, const UnrollRules& rules);

// The ornaments numbered 1..16 by first use go into the module as 1..15, each
// unrolled by `read(fileItem)` (all are read before any is stored): the first
// one that is a single 0 is dropped (it is the same as no ornament), else
// number 16 is. Lines naming a dropped ornament get 0, the numbers above it
// move down.
void storeOrnaments(
    TModule& m, Renumbering& numbers, const std::function<TOrnament(int)>& read, ImportReport& report);

// The module's first speed from a file speed byte (0..255); 0 cannot be
// played and becomes 1, with a report line.
uint8_t initialSpeed(int speed, ImportReport& report);

// Fills the pattern's lines from line 0 on with `fill(line)` until `ends()`,
// asked before each line, tells that the pattern has ended, or 256 lines are
// filled. The pattern's length is the number of lines filled, at least 1.
template <class Ends, class Fill> void fillPatternLines(TPattern& pat, Ends ends, Fill fill)
{
    int line = 0;
    for (; line < MaxPatternLength && !ends(); ++line)
        fill(pat.Lines[static_cast<size_t>(line)]);
    pat.Length = line ? line : 1;
}

// A volume slide of `period` ticks a step (its sign the direction) rendered
// as one volume change a line: the volume after a line of `ticks` ticks from
// `volume`, 0..15, with `carried` the ticks left over from the lines before
// (updated). Notes that slides were rendered, and a slide that reaches 0
// (a cell volume of 0 writes none, so it stops at the volume above).
int slideVolume(int volume, int period, int ticks, int& carried, ImportReport& report);

// Ornament numbers in every pattern cell: `number` becomes 0, those above it
// move down by one.
void removeOrnamentNumber(TModule& m, int number);

} // namespace zk::importer
