// The step rules of chip_rules.h applied many steps (or samples) at once.
// A schedule keeps, for every generator that can be heard, the step of its
// next change; the renderer jumps from change to change and brings each
// generator up to date only at its own changes. Generators that cannot be
// heard are advanced in closed form when the schedule is flushed. Results
// equal single steps exactly (the tests hold them to a step-by-step
// renderer).
#pragma once

#include "sound/chip_rules.h"
#include "sound/fixed_point.h"
#include "sound/level_tables.h"

#include <algorithm>
#include <cstdint>

namespace zk {

constexpr uint32_t NoEvent = 0xFFFFFFFFu;

// What each channel adds to the sides when its output is 1, and what the
// channels whose outputs are the bits of the index add up to; changes only
// with the registers and the envelope position.
struct ChannelLevels {
    std::array<int32_t, 3> left {}, right {};
    std::array<int32_t, 8> sumLeft {}, sumRight {};
};

inline void channelLevels(const ChipState& s, const LevelTables& t, ChannelLevels& levels)
{
    // A restart position is never mixed into any step; masking keeps the
    // lookup in range for a run of zero steps.
    const int envelope = s.EnvelopePosition & 31;
    for (int c = 0; c < 3; ++c) {
        const int e = s.usesEnvelope(c) ? envelope : 2 * (s.Amplitude[c] & 15) + 1;
        levels.left[c] = t.Left[c][e];
        levels.right[c] = t.Right[c][e];
    }
    auto sums = [](const std::array<int32_t, 3>& level, std::array<int32_t, 8>& sum) {
        sum[0] = 0;
        sum[1] = level[0];
        sum[2] = level[1];
        sum[3] = level[0] + level[1];
        for (int on = 0; on < 4; ++on)
            sum[4 + on] = sum[on] + level[2];
    };
    sums(levels.left, levels.sumLeft);
    sums(levels.right, levels.sumRight);
}

// The chip's contribution to both sides with the noise output `noise` (0
// or 1). Branch-free: the tone and noise bits change too often to predict.
inline void mixChipWithNoise(
    const ChipState& s, const ChannelLevels& levels, uint32_t noise, int32_t& left, int32_t& right)
{
    const uint32_t mixer = s.Mixer;
    const uint32_t tones = s.ToneBit[0] | s.ToneBit[1] << 1 | s.ToneBit[2] << 2;
    const uint32_t on = (tones | mixer) & ((0u - noise) | (mixer >> 3)) & 7;
    left = levels.sumLeft[on];
    right = levels.sumRight[on];
}

// The chip's contribution to both sides now.
inline void mixChip(const ChipState& s, const ChannelLevels& levels, int32_t& left, int32_t& right)
{
    mixChipWithNoise(s, levels, s.noiseBit(), left, right);
}

// Applies the envelope rule `runs` times. Every shape repeats with a period
// dividing 64 once restarted, or holds after at most 33 steps.
inline void runEnvelope(ChipState& s, uint64_t runs)
{
    if (runs >= 128)
        runs = 64 + runs % 64;
    for (uint64_t i = 0; i < runs; ++i) {
        if (!s.EnvelopeRestart && envelopeHolds(s))
            return;
        envelopeRule(s);
    }
}

// n < 131071 applications of nextNoise. The fed-back bits only look 14 or
// more places back, so up to 14 of them are made at once.
inline uint32_t shiftedNoise(uint32_t r, uint32_t n)
{
    for (; n >= 14; n -= 14)
        r = ((r << 14) | (~((r >> 3) ^ r) & 0x3FFF)) & 0x1FFFF;
    if (n > 0)
        r = ((r << n) | (~((r >> (17 - n)) ^ (r >> (14 - n))) & ((1u << n) - 1))) & 0x1FFFF;
    return r;
}

inline void shiftNoiseBy(ChipState& s, uint32_t n)
{
    s.NoiseRegister = shiftedNoise(s.NoiseRegister, n);
}

// Any number of shifts: the register repeats after 131071 of them.
inline void shiftNoise(ChipState& s, uint64_t shifts)
{
    shiftNoiseBy(s, static_cast<uint32_t>(shifts % 0x1FFFF));
}

// Closed forms: n >= 1 steps of one generator.

inline void qualityToneAdvance(ChipState& s, int c, uint32_t n)
{
    const uint32_t p = s.tonePeriod(c);
    uint32_t& counter = s.ToneCounter[c];
    uint32_t flips;
    if (counter >= p) {
        flips = 1 + (n - 1) / p;
        counter = (n - 1) % p;
    } else {
        const uint64_t total = uint64_t(counter) + n;
        flips = static_cast<uint32_t>(total / p);
        counter = static_cast<uint32_t>(total % p);
    }
    s.ToneBit[c] ^= flips & 1;
}

inline void qualityNoiseAdvance(ChipState& s, uint32_t n)
{
    const uint32_t p2 = 2 * s.noisePeriod();
    uint32_t& counter = s.NoiseCounter;
    if (counter < p2) {
        const uint64_t total = uint64_t(counter) + n;
        counter = static_cast<uint32_t>(total % p2);
        shiftNoise(s, total / p2);
        return;
    }
    const uint32_t first = (counter + 1) % 2 == 0 ? 1 : 2;
    if (n < first) {
        counter += n;
        return;
    }
    counter = (n - first) % p2;
    shiftNoise(s, 1 + (n - first) / p2);
}

inline void qualityEnvelopeAdvance(ChipState& s, uint32_t n)
{
    const uint64_t p = s.envelopePeriod();
    uint64_t& e = s.EnvelopeCounter;
    uint64_t runs;
    if (e < p) {
        runs = (e + n - 1) / p + (e == 0 ? 1 : 0);
        e = (e + n) % p;
    } else {
        runs = n >= 2 ? (n - 2) / p + 1 : 0;
        e = (n - 1) % p;
    }
    runEnvelope(s, runs);
}

// n >= 1 samples in performance mode. A counter stays its unreduced sum
// modulo period x 2^16 (2^32 for the envelope); a tone flips once per period
// crossed, noise shifts once per sample that crosses.
inline void performanceToneAdvance(ChipState& s, int c, uint32_t increment, uint32_t n)
{
    const uint64_t m = uint64_t(s.tonePeriod(c)) << 16;
    const uint64_t total = s.ToneCounter[c] + uint64_t(increment) * n;
    s.ToneBit[c] ^= static_cast<uint8_t>((total / m) & 1);
    s.ToneCounter[c] = static_cast<uint32_t>(total % m);
}

inline void performanceNoiseAdvance(ChipState& s, uint32_t increment, uint32_t n)
{
    const uint64_t m2 = uint64_t(2 * s.noisePeriod()) << 16;
    uint64_t counter = s.NoiseCounter;
    uint64_t shifts = 0;
    if (increment >= m2) {
        shifts = n;
        counter = (counter + uint64_t(increment) * n) % m2;
    } else {
        uint64_t left = n;
        if (counter >= m2) {
            shifts = 1;
            counter = (counter + increment) % m2;
            --left;
        }
        const uint64_t total = counter + uint64_t(increment) * left;
        shifts += total / m2;
        counter = total % m2;
    }
    s.NoiseCounter = static_cast<uint32_t>(counter);
    shiftNoise(s, shifts);
}

inline void performanceEnvelopeAdvance(ChipState& s, uint32_t increment, uint32_t n)
{
    const uint64_t me = uint64_t(s.envelopePeriod()) << 32;
    const uint64_t total = s.EnvelopeCounter + ((uint64_t(increment) * n) << 16);
    const uint64_t runs = total / me + (s.EnvelopeRestart ? 1 : 0);
    s.EnvelopeCounter = total % me;
    runEnvelope(s, runs);
}

// Shifts until the noise output (bit 16) changes: bit 16 after k <= 16
// shifts is today's bit 16 - k. 16 when the next 16 give no change.
inline uint32_t noiseShiftsToChange(uint32_t r)
{
    const uint32_t differ = (r ^ ((r >> 16 & 1) ? 0xFFFFu : 0u)) & 0xFFFFu;
    return differ == 0 ? 16u : 16u - (31u - static_cast<uint32_t>(__builtin_clz(differ)));
}

// Generator indices in a schedule.
enum : int { GenToneA = 0, GenToneB = 1, GenToneC = 2, GenNoise = 3, GenEnvelope = 4, GenCount = 5 };

// Event times of one chip, counted in steps (quality) or samples
// (performance) from the start of the schedule. A heard generator is brought
// up to date only at its own events; the others only at the flush.
struct ChipSchedule {
    std::array<uint32_t, GenCount> dueAt {}; // step of the next change; NoEvent if not heard
    std::array<uint32_t, GenCount> syncedAt {};
    std::array<bool, GenCount> heard {};
    uint32_t noiseShifts = 0; // shifts up to the next noise change

    uint32_t next() const { return std::min({ dueAt[0], dueAt[1], dueAt[2], dueAt[3], dueAt[4] }); }
};

// Which generators can change a chip's output under the given tables: a
// channel is heard when any entry it can reach is non-zero.
inline void findHeard(
    ChipSchedule& sc, const ChipState& s, const LevelTables& t, const std::array<bool, 3>& anyLevel)
{
    sc.heard = {};
    for (int c = 0; c < 3; ++c) {
        bool channel;
        if (s.usesEnvelope(c)) {
            channel = anyLevel[c];
            sc.heard[GenEnvelope] = sc.heard[GenEnvelope] || channel;
        } else {
            const int e = 2 * (s.Amplitude[c] & 15) + 1;
            channel = (t.Left[c][e] | t.Right[c][e]) != 0;
        }
        sc.heard[c] = channel && s.toneOn(c);
        sc.heard[GenNoise] = sc.heard[GenNoise] || (channel && s.noiseOn(c));
    }
    sc.heard[GenEnvelope] = sc.heard[GenEnvelope] && !(envelopeHolds(s) && !s.EnvelopeRestart);
    sc.syncedAt = {};
}

// Quality mode: distances to the next change.

inline uint32_t qualityToneDue(const ChipState& s, int c)
{
    const uint32_t p = s.tonePeriod(c), n = s.ToneCounter[c];
    return n < p ? p - n : 1u;
}

inline uint32_t qualityNoiseDue(ChipSchedule& sc, const ChipState& s)
{
    const uint32_t p2 = 2 * s.noisePeriod(), n = s.NoiseCounter;
    if (n >= p2) { // only after a period change: the next shift
        sc.noiseShifts = 0;
        return (n + 1) % 2 == 0 ? 1u : 2u;
    }
    sc.noiseShifts = noiseShiftsToChange(s.NoiseRegister);
    return sc.noiseShifts * p2 - n;
}

inline uint32_t qualityEnvelopeDue(const ChipState& s)
{
    const uint64_t p = s.envelopePeriod(), e = s.EnvelopeCounter;
    return e == 0 ? 1u : (e < p ? static_cast<uint32_t>(p - e + 1) : 2u);
}

inline void qualitySchedule(ChipSchedule& sc, const ChipState& s)
{
    for (int c = 0; c < 3; ++c)
        sc.dueAt[c] = sc.heard[c] ? qualityToneDue(s, c) : NoEvent;
    sc.dueAt[GenNoise] = sc.heard[GenNoise] ? qualityNoiseDue(sc, s) : NoEvent;
    sc.dueAt[GenEnvelope] = sc.heard[GenEnvelope] ? qualityEnvelopeDue(s) : NoEvent;
}

// Runs the chip's events due at step `at` (= sc.next()); returns true when
// its output may have changed.
inline bool qualityFire(ChipSchedule& sc, ChipState& s, uint32_t at)
{
    bool changed = false;
    for (int c = 0; c < 3; ++c) {
        if (sc.dueAt[c] != at)
            continue;
        s.ToneCounter[c] = 0;
        s.ToneBit[c] ^= 1;
        sc.syncedAt[c] = at;
        sc.dueAt[c] = at + s.tonePeriod(c);
        changed = true;
    }
    if (sc.dueAt[GenNoise] == at) {
        const uint32_t before = s.NoiseRegister;
        if (sc.noiseShifts > 0) { // the counter has run up to the k-th period exactly
            s.NoiseCounter = 0;
            shiftNoiseBy(s, sc.noiseShifts);
        } else {
            qualityNoiseAdvance(s, at - sc.syncedAt[GenNoise]);
        }
        sc.syncedAt[GenNoise] = at;
        sc.dueAt[GenNoise] = at + qualityNoiseDue(sc, s);
        changed = changed || ((before ^ s.NoiseRegister) & 0x10000) != 0;
    }
    if (sc.dueAt[GenEnvelope] == at) {
        // The steps before brought the counter to 0; this one runs the rule.
        const uint64_t p = s.envelopePeriod();
        envelopeRule(s);
        s.EnvelopeCounter = p == 1 ? 0 : 1;
        sc.syncedAt[GenEnvelope] = at;
        sc.dueAt[GenEnvelope] = at + static_cast<uint32_t>(p);
        changed = true;
    }
    return changed;
}

// Brings every generator to step `now`.
inline void qualityFlush(ChipSchedule& sc, ChipState& s, uint32_t now)
{
    for (int c = 0; c < 3; ++c) {
        if (const uint32_t n = now - sc.syncedAt[c]; n > 0) {
            if (sc.heard[c])
                s.ToneCounter[c] += n; // no flip before its event
            else
                qualityToneAdvance(s, c, n);
        }
    }
    if (const uint32_t n = now - sc.syncedAt[GenNoise]; n > 0)
        qualityNoiseAdvance(s, n);
    if (const uint32_t n = now - sc.syncedAt[GenEnvelope]; n > 0)
        qualityEnvelopeAdvance(s, n);
}

// Performance mode; `div` divides by the step increment.

inline uint32_t samplesUntil(uint64_t counter, uint64_t limit, uint32_t increment, const FastDivider& div)
{
    if (counter >= limit)
        return 1;
    const uint64_t distance = limit - counter;
    if (distance > 0xFFFFFFFFu - increment) // beyond any tick
        return static_cast<uint32_t>(std::min<uint64_t>((distance + increment - 1) / increment, NoEvent - 1));
    return div.divide(static_cast<uint32_t>(distance + increment - 1));
}

inline uint32_t performanceToneDue(const ChipState& s, int c, uint32_t increment, const FastDivider& div)
{
    return samplesUntil(s.ToneCounter[c], uint64_t(s.tonePeriod(c)) << 16, increment, div);
}

inline uint32_t performanceNoiseDue(
    ChipSchedule& sc, const ChipState& s, uint32_t increment, const FastDivider& div)
{
    const uint64_t m2 = uint64_t(2 * s.noisePeriod()) << 16;
    const uint32_t k = noiseShiftsToChange(s.NoiseRegister);
    if (increment >= m2) { // a shift every sample
        sc.noiseShifts = k;
        return k;
    }
    if (s.NoiseCounter >= m2) {
        sc.noiseShifts = 0;
        return 1;
    }
    sc.noiseShifts = k; // at most one shift per sample
    return samplesUntil(s.NoiseCounter, k * m2, increment, div);
}

inline uint32_t performanceEnvelopeDue(const ChipState& s, uint32_t increment, const FastDivider& div)
{
    if (s.EnvelopeRestart)
        return 1;
    const uint64_t me = uint64_t(s.envelopePeriod()) << 32;
    if (s.EnvelopeCounter >= me)
        return 1;
    // ceil(d / (inc * 2^16)) = ceil(ceil(d / 2^16) / inc)
    const uint64_t d = ((me - s.EnvelopeCounter) + 0xFFFF) >> 16;
    return samplesUntil(0, d, increment, div);
}

inline void performanceSchedule(
    ChipSchedule& sc, const ChipState& s, uint32_t increment, const FastDivider& div)
{
    for (int c = 0; c < 3; ++c)
        sc.dueAt[c] = sc.heard[c] ? performanceToneDue(s, c, increment, div) : NoEvent;
    sc.dueAt[GenNoise] = sc.heard[GenNoise] ? performanceNoiseDue(sc, s, increment, div) : NoEvent;
    sc.dueAt[GenEnvelope] = sc.heard[GenEnvelope] ? performanceEnvelopeDue(s, increment, div) : NoEvent;
}

inline bool performanceFire(
    ChipSchedule& sc, ChipState& s, uint32_t increment, const FastDivider& div, uint32_t at)
{
    bool changed = false;
    for (int c = 0; c < 3; ++c) {
        if (sc.dueAt[c] != at)
            continue;
        const uint32_t p = s.tonePeriod(c);
        const uint64_t m = uint64_t(p) << 16;
        const uint64_t total = s.ToneCounter[c] + uint64_t(increment) * (at - sc.syncedAt[c]);
        const uint64_t q = total < 2 * m ? 1 : total / m;
        s.ToneBit[c] ^= static_cast<uint8_t>(q & 1);
        s.ToneCounter[c] = static_cast<uint32_t>(total - q * m);
        sc.syncedAt[c] = at;
        sc.dueAt[c] = at + performanceToneDue(s, c, increment, div);
        changed = true;
    }
    if (sc.dueAt[GenNoise] == at) {
        const uint32_t before = s.NoiseRegister;
        const uint32_t elapsed = at - sc.syncedAt[GenNoise];
        const uint32_t m2 = (2 * s.noisePeriod()) << 16;
        if (sc.noiseShifts > 0) {
            // k shifts: one per sample, or one per period crossed.
            const uint32_t total = s.NoiseCounter + increment * elapsed;
            s.NoiseCounter = increment >= m2 ? total % m2 : total - sc.noiseShifts * m2;
            shiftNoiseBy(s, sc.noiseShifts);
        } else {
            performanceNoiseAdvance(s, increment, elapsed);
        }
        sc.syncedAt[GenNoise] = at;
        sc.dueAt[GenNoise] = at + performanceNoiseDue(sc, s, increment, div);
        changed = changed || ((before ^ s.NoiseRegister) & 0x10000) != 0;
    }
    if (sc.dueAt[GenEnvelope] == at) {
        if (s.EnvelopeRestart)
            envelopeRule(s);
        const uint64_t p = s.envelopePeriod();
        const uint64_t counter
            = s.EnvelopeCounter + ((uint64_t(increment) * (at - sc.syncedAt[GenEnvelope])) << 16);
        const uint64_t whole = counter >> 32;
        if (whole >= p) {
            const uint64_t runs = whole < 2 * p ? 1 : whole / p;
            for (uint64_t i = 0; i < runs; ++i)
                envelopeRule(s);
            s.EnvelopeCounter = (whole - runs * p) << 32 | (counter & 0xFFFFFFFFu);
        } else {
            s.EnvelopeCounter = counter;
        }
        sc.syncedAt[GenEnvelope] = at;
        sc.dueAt[GenEnvelope] = at + performanceEnvelopeDue(s, increment, div);
        changed = true;
    }
    return changed;
}

inline void performanceFlush(ChipSchedule& sc, ChipState& s, uint32_t increment, uint32_t now)
{
    for (int c = 0; c < 3; ++c) {
        if (const uint32_t n = now - sc.syncedAt[c]; n > 0)
            performanceToneAdvance(s, c, increment, n);
    }
    if (const uint32_t n = now - sc.syncedAt[GenNoise]; n > 0)
        performanceNoiseAdvance(s, increment, n);
    if (const uint32_t n = now - sc.syncedAt[GenEnvelope]; n > 0)
        performanceEnvelopeAdvance(s, increment, n);
}

} // namespace zk
