/*
 * Works out playing time by adding up, line by line, the speed in force on each. Totals come from
 * TicksInPosition, which hands the resulting speed on so that TicksBeforePosition can chain
 * positions. Lookups by tick use walkLines instead, which stops at the first line a caller's test
 * accepts. Both routes share the same clamping helpers, so they count alike. The remaining
 * functions turn ticks and speeds into display text.
 */
#include "core/song_time.h"

#include <algorithm>
#include <cstdint>

#include "core/rounding.h"

namespace zk {

namespace {

// Speed 0 (a bad file) counts as 1, as the player plays it.
int validSpeed(int speed)
{
    return std::clamp(speed, 1, 255);
}

int lineSpeed(const TPatternLine& line, int speed)
{
    // A zero parameter is passed over and does not end the search: with speed 0 on channel C and 5
    // on B, the result is 5.
    for (int channel = 2; channel >= 0; --channel) {
        const TChannelCell& cell = line.Channel[static_cast<size_t>(channel)];
        if (cell.Command == CmdSetSpeed && cell.Parameter != 0)
            return cell.Parameter;
    }
    return speed;
}

const TPattern* positionPattern(const TModule& m, int position)
{
    // The index is not checked here, so callers must keep it within 0..MaxPositions-1. The result
    // is null for an absent pattern.
    return m.pattern(m.Positions.Pattern[static_cast<size_t>(position)]);
}

int positionCount(const TModule& m)
{
    return std::clamp(m.Positions.Length, 0, MaxPositions);
}

int patternLength(const TPattern& p)
{
    return std::clamp(p.Length, 0, MaxPatternLength);
}

int digits(int v)
{
    return static_cast<int>(std::to_string(v).size());
}

} // namespace

TicksAndSpeed TicksInPosition(const TModule& m, int position, int speed, int lines)
{
    TicksAndSpeed r { 0, validSpeed(speed) };
    if (position < 0 || position >= MaxPositions || lines <= 0)
        return r;
    const TPattern* p = positionPattern(m, position);
    if (!p) {
        // Without lines there are no speed commands, so one product is enough: 10 lines at speed 3
        // give 30 ticks.
        r.ticks = std::min(lines, DefaultPatternLength) * r.speed;
        return r;
    }
    const int n = std::min(lines, patternLength(*p));
    for (int l = 0; l < n; ++l) {
        // The speed must change before it is added. From speed 3, a second line that sets 6 makes
        // 3 + 6 = 9 ticks.
        r.speed = lineSpeed(p->Lines[static_cast<size_t>(l)], r.speed);
        r.ticks += r.speed;
    }
    return r;
}

TicksAndSpeed TicksBeforePosition(const TModule& m, int n)
{
    TicksAndSpeed r { 0, validSpeed(m.Speed) };
    const int count = std::min(n, positionCount(m));
    for (int pos = 0; pos < count; ++pos) {
        // MaxPatternLength asks for the whole pattern, as the callee cuts it to the real length.
        const TicksAndSpeed t = TicksInPosition(m, pos, r.speed, MaxPatternLength);
        r.ticks += t.ticks;
        r.speed = t.speed;
    }
    return r;
}

int SongLength(const TModule& m)
{
    return TicksBeforePosition(m, positionCount(m)).ticks;
}

int LoopStartTick(const TModule& m)
{
    return m.Positions.Loop > 0 && m.Positions.Loop < m.Positions.Length
        ? TicksBeforePosition(m, m.Positions.Loop).ticks
        : 0;
}

namespace {

// Calls visit(start, ticks, absent) for each line of one pass
// in order, with the tick it starts on and its ticks (an absent pattern as 64
// lines at the speed in force), until visit returns true; the line it
// stopped on, or position -1.
template <class Visit> PositionAndLine walkLines(const TModule& m, Visit visit)
{
    int s = 0;
    int speed = validSpeed(m.Speed);
    const int count = positionCount(m);
    for (int pos = 0; pos < count; ++pos) {
        const TPattern* p = positionPattern(m, pos);
        const int n = p ? patternLength(*p) : DefaultPatternLength;
        for (int l = 0; l < n; ++l) {
            if (p)
                speed = lineSpeed(p->Lines[static_cast<size_t>(l)], speed);
            if (visit(s, speed, !p))
                return { pos, l };
            s += speed;
        }
    }
    return { -1, 0 };
}

} // namespace

PositionAndLine PositionAtTicks(const TModule& m, int ticks)
{
    // An absent pattern gives the line containing the count.
    return walkLines(m, [ticks](int start, int length, bool absent) {
        return absent ? start + length > ticks : start >= ticks;
    });
}

PositionAndLine LineAtTick(const TModule& m, int tick)
{
    return walkLines(m, [tick](int start, int length, bool) { return start + length > tick; });
}

std::string FormatTime(int ticks, int interruptFreq)
{
    if (interruptFreq <= 0 || ticks <= 0)
        return "0:00";
    // Widened to 64 bits because ticks * 1000 can overflow an int. At 50000, 3075 ticks are 61.5
    // s, which rounds to 62 and shows as "1:02".
    const int64_t seconds = roundDivide(static_cast<int64_t>(ticks) * 1000, interruptFreq);
    const int64_t sec = seconds % 60;
    return std::to_string(seconds / 60) + ":" + (sec < 10 ? "0" : "") + std::to_string(sec);
}

int TempoBpm(int speed, int interruptFreq)
{
    if (interruptFreq <= 0)
        return 0;
    // At 50000 and speed 6 this is 3000000 / 24000 = 125.
    return static_cast<int>(roundDivide(
        static_cast<int64_t>(interruptFreq) * 60, static_cast<int64_t>(validSpeed(speed)) * 4 * 1000));
}

std::string SpeedText(int speed, int interruptFreq)
{
    const int bpm = TempoBpm(speed, interruptFreq);
    // The speed is measured and printed as given, though the tempo uses the clamped one: speed 0
    // shows as 0 beside the tempo of speed 1.
    const char* separator = digits(speed) + digits(bpm) > 4 ? "/" : " / ";
    return std::to_string(speed) + separator + std::to_string(bpm);
}

} // namespace zk
