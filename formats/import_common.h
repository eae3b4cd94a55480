// Pieces shared by the importers of the foreign tracker formats: titles,
// sample tick layouts, the line-by-line walk over three channel streams,
// position lists that drop what the module cannot hold, and the checks that
// record approximations in the import report.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/module.h"
#include "formats/binary_reader.h"
#include "formats/load_context.h"

namespace zk {

// Bytes a channel line may take before it is cut; real lines use a dozen.
constexpr int MaxLineBytes = 64;

// `count` bytes at pos, cut at the first zero byte, control bytes made
// blanks, trailing blanks removed.
std::string importTitle(const ModuleImage& image, uint16_t pos, size_t count);

// Bits 0..4 of v as a signed 5-bit value, -16..+15.
inline int8_t signed5(uint8_t v)
{
    int x = v & 0x1F;
    return static_cast<int8_t>(x >= 16 ? x - 32 : x);
}

// The 3-byte Sound Tracker tick (also used by Pro Tracker 1 and Flash
// Tracker): byte 0 volume (bits 0-3) and tone offset high bits (4-7); byte 1
// noise (0-4), tone offset positive (5), tone off (6), noise off (7); byte 2
// tone offset low bits. The envelope flag is on.
TSampleTick soundTrackerTick(const ModuleImage& image, uint16_t pos);

// Clears what a reader fills: samples, ornaments, song patterns, positions.
// The test pattern stays.
void clearSongData(TModule& m);

// Notes a pointer that lies outside the file (`what` names the element).
// Pointer 0 means "none" to most formats and is not reported.
void checkPointer(const ModuleImage& image, uint16_t pointer, const std::string& what, ImportReport& report);

// The module's speed from a file byte; 0 cannot be played and becomes 1.
uint8_t importSpeed(uint8_t byte, ImportReport& report);

// Fits a sample of `length` ticks (as the file gives it) with loop `loop`
// into the module's limits: 0 ticks become `zeroLength`, more than 64 are cut
// to 64, a loop not below the length becomes length - 1. Each change is
// reported. Returns the length to use; `loop` is updated.
int fitSampleLength(int sampleNumber, int length, int& loop, int zeroLength, ImportReport& report);
// The same for an ornament: 1..255 steps.
int fitOrnamentLength(int ornamentNumber, int length, int& loop, int zeroLength, ImportReport& report);

// Builds the position list. Positions naming a pattern the module cannot hold
// are left out (and reported); the loop position follows the positions kept.
class PositionListBuilder {
public:
    // Adds a position of the file; pattern < 0 or > 84 drops it. `why` is the
    // report line for a dropped position.
    void add(int pattern, const std::string& why, ImportReport& report);
    // Source position index to use as the loop; out of range is clamped to the
    // last position (and reported). Fills m.Positions.
    void finish(TModule& m, int sourceLoop, ImportReport& report);
    int kept() const { return length_; }
    int sourceCount() const { return source_; }

private:
    std::array<int32_t, MaxPositions> pattern_ {};
    std::array<int, MaxPositions + 1> keptBefore_ {}; // kept positions before source index i
    int length_ = 0;
    int source_ = 0;
};

// Reads one pattern line by line. For every line i (at most 256) and every
// channel, the channel's counter goes down by one; below zero, for channel A
// first `patternEnds()` is asked, then `readLine(ch, line)` reads the
// channel's next line and returns the new counter. `endLine(line)` runs after
// the three channels. Returns the number of lines (0 when the pattern ended at
// once).
template <class Reader> int walkPatternLines(Reader& r)
{
    std::array<int, 3> counter {};
    for (int i = 0; i < MaxPatternLength; ++i) {
        for (int ch = 0; ch < 3; ++ch) {
            if (--counter[static_cast<size_t>(ch)] < 0) {
                if (ch == 0 && r.patternEnds())
                    return i;
                counter[static_cast<size_t>(ch)] = r.readLine(ch, i);
            }
        }
        r.endLine(i);
    }
    return MaxPatternLength;
}

// Sets a built pattern's length from the lines read; an empty pattern keeps
// one empty line (the module's patterns have at least one).
void setPatternLength(TPattern& p, int patternNumber, int lines, ImportReport& report);

struct Unrolled {
    int length;
    int loop;
    std::array<int, MaxSampleLength> source; // step of the file each step copies
};
// A 32-step Sound Tracker style sample or ornament with its repeat given as
// loop < length <= 32. A length below 32 cannot loop back inside the 32 steps
// the tracker always plays first, so the repeat section is appended after step
// 31: the length grows by 32 - loop and the loop moves to 32.
Unrolled unrollRepeat(int loop, int length);

} // namespace zk
