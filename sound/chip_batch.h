// The step rules of chip_state.h applied many steps (or samples) at once.
// A schedule keeps, for every generator that can be heard, the distance to
// its next change; the renderer jumps from change to change. Generators that
// cannot be heard are brought up to date in closed form only when the
// schedule is flushed. Results equal single steps exactly.
#pragma once

#include "sound/chip_state.h"
#include "sound/level_tables.h"

#include <algorithm>
#include <cstdint>

namespace zk {

constexpr uint32_t NoEvent = 0xFFFFFFFFu;

// Exact unsigned 32-bit division by a fixed divisor through a 64-bit
// reciprocal (quotient = high word of x * ceil(2^64 / d)).
class FastDivider {
public:
    explicit FastDivider(uint32_t d = 1)
        : magic_(d <= 1 ? 0 : ~uint64_t(0) / d + 1)
        , d_(d)
    {
    }
    uint32_t divide(uint32_t x) const
    {
        return d_ <= 1 ? x : static_cast<uint32_t>((static_cast<unsigned __int128>(x) * magic_) >> 64);
    }

private:
    uint64_t magic_;
    uint32_t d_;
};

// Adds what the chip's channels contribute now to both sides. Branch-free:
// the tone and noise bits change too often to predict.
inline void mixChip(const ChipState& s, const LevelTables& t, int32_t& left, int32_t& right)
{
    const uint32_t noise = s.noiseBit();
    const uint32_t mixer = s.Mixer;
    // A restart position is never mixed into any step; masking keeps the
    // lookup in range for a run of zero steps.
    const int envelope = s.EnvelopePosition & 31;
    for (int c = 0; c < 3; ++c) {
        const uint32_t out = (s.ToneBit[c] | (mixer >> c)) & (noise | (mixer >> (c + 3))) & 1;
        const int e = s.usesEnvelope(c) ? envelope : 2 * (s.Amplitude[c] & 15) + 1;
        const int32_t mask = -static_cast<int32_t>(out);
        left += t.Left[c][e] & mask;
        right += t.Right[c][e] & mask;
    }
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

// `shifts` applications of nextNoise. The fed-back bits only look 14 or
// more places back, so up to 14 of them are made at once.
inline void shiftNoise(ChipState& s, uint64_t shifts)
{
    uint32_t r = s.NoiseRegister;
    uint32_t n = static_cast<uint32_t>(shifts % 0x1FFFF); // the register repeats after 131071 shifts
    for (; n >= 14; n -= 14)
        r = ((r << 14) | (~((r >> 3) ^ r) & 0x3FFF)) & 0x1FFFF;
    if (n > 0)
        r = ((r << n) | (~((r >> (17 - n)) ^ (r >> (14 - n))) & ((1u << n) - 1))) & 0x1FFFF;
    s.NoiseRegister = r;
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

// Generator indices in a schedule.
enum : int { GenToneA = 0, GenToneB = 1, GenToneC = 2, GenNoise = 3, GenEnvelope = 4, GenCount = 5 };

struct ChipSchedule {
    // Steps or samples until and including the generator's next change;
    // NoEvent for a generator that cannot be heard.
    std::array<uint32_t, GenCount> due {};
    std::array<bool, GenCount> heard {};
    // Steps or samples the unheard generators still have to catch up.
    uint32_t lazy = 0;

    uint32_t next() const { return std::min({ due[0], due[1], due[2], due[3], due[4] }); }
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
    sc.lazy = 0;
}

// Quality mode schedule.

inline uint32_t qualityToneDue(const ChipState& s, int c)
{
    const uint32_t p = s.tonePeriod(c), n = s.ToneCounter[c];
    return n < p ? p - n : 1u;
}

inline uint32_t qualityNoiseDue(const ChipState& s)
{
    const uint32_t p2 = 2 * s.noisePeriod(), n = s.NoiseCounter;
    return n < p2 ? p2 - n : ((n + 1) % 2 == 0 ? 1u : 2u);
}

inline uint32_t qualityEnvelopeDue(const ChipState& s)
{
    const uint64_t p = s.envelopePeriod(), e = s.EnvelopeCounter;
    return e == 0 ? 1u : (e < p ? static_cast<uint32_t>(p - e + 1) : 2u);
}

inline void qualitySchedule(ChipSchedule& sc, const ChipState& s)
{
    for (int c = 0; c < 3; ++c)
        sc.due[c] = sc.heard[c] ? qualityToneDue(s, c) : NoEvent;
    sc.due[GenNoise] = sc.heard[GenNoise] ? qualityNoiseDue(s) : NoEvent;
    sc.due[GenEnvelope] = sc.heard[GenEnvelope] ? qualityEnvelopeDue(s) : NoEvent;
}

// Advances the heard generators n steps (n <= sc.next()); returns true when
// the chip's output may have changed.
inline bool qualityRun(ChipSchedule& sc, ChipState& s, uint32_t n)
{
    bool changed = false;
    for (int c = 0; c < 3; ++c) {
        if (!sc.heard[c])
            continue;
        if ((sc.due[c] -= n) == 0) {
            s.ToneCounter[c] = 0;
            s.ToneBit[c] ^= 1;
            sc.due[c] = s.tonePeriod(c);
            changed = true;
        } else {
            s.ToneCounter[c] += n;
        }
    }
    if (sc.heard[GenNoise]) {
        if ((sc.due[GenNoise] -= n) == 0) {
            s.NoiseCounter = 0;
            const uint32_t before = s.NoiseRegister;
            s.NoiseRegister = nextNoise(before);
            sc.due[GenNoise] = 2 * s.noisePeriod();
            changed = changed || ((before ^ s.NoiseRegister) & 0x10000) != 0;
        } else {
            s.NoiseCounter += n;
        }
    }
    if (sc.heard[GenEnvelope]) {
        const uint64_t p = s.envelopePeriod();
        if ((sc.due[GenEnvelope] -= n) == 0) {
            envelopeRule(s);
            s.EnvelopeCounter = p == 1 ? 0 : 1;
            sc.due[GenEnvelope] = static_cast<uint32_t>(p);
            changed = true;
        } else {
            s.EnvelopeCounter += n;
            if (s.EnvelopeCounter >= p)
                s.EnvelopeCounter = 0;
        }
    }
    sc.lazy += n;
    return changed;
}

// Brings the unheard generators up to date.
inline void qualityFlush(ChipSchedule& sc, ChipState& s)
{
    if (sc.lazy == 0)
        return;
    for (int c = 0; c < 3; ++c) {
        if (!sc.heard[c])
            qualityToneAdvance(s, c, sc.lazy);
    }
    if (!sc.heard[GenNoise])
        qualityNoiseAdvance(s, sc.lazy);
    if (!sc.heard[GenEnvelope])
        qualityEnvelopeAdvance(s, sc.lazy);
    sc.lazy = 0;
}

// Performance mode schedule; `div` divides by the step increment.

inline uint32_t samplesUntil(uint64_t counter, uint64_t limit, uint32_t increment, const FastDivider& div)
{
    if (counter >= limit)
        return 1;
    const uint64_t distance = limit - counter;
    if (distance > 0xFFFFFFFFu - increment) // beyond any tick: samples per tick fit in far less
        return static_cast<uint32_t>(std::min<uint64_t>((distance + increment - 1) / increment, NoEvent));
    return div.divide(static_cast<uint32_t>(distance + increment - 1));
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

inline uint32_t performanceNoiseDue(const ChipState& s, uint32_t increment, const FastDivider& div)
{
    const uint64_t m2 = uint64_t(2 * s.noisePeriod()) << 16;
    return increment >= m2 ? 1u : samplesUntil(s.NoiseCounter, m2, increment, div);
}

inline void performanceSchedule(
    ChipSchedule& sc, const ChipState& s, uint32_t increment, const FastDivider& div)
{
    for (int c = 0; c < 3; ++c)
        sc.due[c] = sc.heard[c]
            ? samplesUntil(s.ToneCounter[c], uint64_t(s.tonePeriod(c)) << 16, increment, div)
            : NoEvent;
    sc.due[GenNoise] = sc.heard[GenNoise] ? performanceNoiseDue(s, increment, div) : NoEvent;
    sc.due[GenEnvelope] = sc.heard[GenEnvelope] ? performanceEnvelopeDue(s, increment, div) : NoEvent;
}

inline bool performanceRun(
    ChipSchedule& sc, ChipState& s, uint32_t increment, const FastDivider& div, uint32_t n)
{
    bool changed = false;
    const uint64_t add = uint64_t(increment) * n; // a heard counter crosses its limit at most at n
    for (int c = 0; c < 3; ++c) {
        if (!sc.heard[c])
            continue;
        if ((sc.due[c] -= n) == 0) {
            const uint32_t p = s.tonePeriod(c);
            const uint64_t counter = s.ToneCounter[c] + add;
            const uint32_t whole = static_cast<uint32_t>(counter >> 16);
            const uint32_t frac = static_cast<uint32_t>(counter & 0xFFFF);
            const uint32_t q = whole < 2 * p ? 1 : whole / p;
            s.ToneBit[c] ^= q & 1;
            s.ToneCounter[c] = (whole - q * p) << 16 | frac;
            sc.due[c] = samplesUntil(s.ToneCounter[c], uint64_t(p) << 16, increment, div);
            changed = true;
        } else {
            s.ToneCounter[c] += static_cast<uint32_t>(add);
        }
    }
    if (sc.heard[GenNoise]) {
        if ((sc.due[GenNoise] -= n) == 0) {
            const uint32_t p2 = 2 * s.noisePeriod();
            const uint64_t counter = s.NoiseCounter + add;
            const uint32_t whole = static_cast<uint32_t>(counter >> 16);
            s.NoiseCounter
                = (whole < 2 * p2 ? whole - p2 : whole % p2) << 16 | static_cast<uint32_t>(counter & 0xFFFF);
            const uint32_t before = s.NoiseRegister;
            s.NoiseRegister = nextNoise(before);
            sc.due[GenNoise] = performanceNoiseDue(s, increment, div);
            changed = changed || ((before ^ s.NoiseRegister) & 0x10000) != 0;
        } else {
            s.NoiseCounter += static_cast<uint32_t>(add);
        }
    }
    if (sc.heard[GenEnvelope]) {
        const uint64_t counter = s.EnvelopeCounter + (add << 16);
        if ((sc.due[GenEnvelope] -= n) == 0) {
            if (s.EnvelopeRestart)
                envelopeRule(s);
            const uint64_t p = s.envelopePeriod();
            const uint64_t whole = counter >> 32;
            if (whole >= p) {
                const uint64_t runs = whole < 2 * p ? 1 : whole / p;
                for (uint64_t i = 0; i < runs; ++i)
                    envelopeRule(s);
                s.EnvelopeCounter = (whole - runs * p) << 32 | (counter & 0xFFFFFFFFu);
            } else {
                s.EnvelopeCounter = counter;
            }
            sc.due[GenEnvelope] = performanceEnvelopeDue(s, increment, div);
            changed = true;
        } else {
            s.EnvelopeCounter = counter;
        }
    }
    sc.lazy += n;
    return changed;
}

inline void performanceFlush(ChipSchedule& sc, ChipState& s, uint32_t increment)
{
    if (sc.lazy == 0)
        return;
    for (int c = 0; c < 3; ++c) {
        if (!sc.heard[c])
            performanceToneAdvance(s, c, increment, sc.lazy);
    }
    if (!sc.heard[GenNoise])
        performanceNoiseAdvance(s, increment, sc.lazy);
    if (!sc.heard[GenEnvelope])
        performanceEnvelopeAdvance(s, increment, sc.lazy);
    sc.lazy = 0;
}

} // namespace zk
