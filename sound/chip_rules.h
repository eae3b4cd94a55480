// State of one emulated chip and its generators, one step at a time. These
// are the exact rules; the renderer batches them but must match them.
#pragma once

#include "core/register_frame.h"

#include <array>
#include <cstdint>

namespace zk {

constexpr uint32_t NoiseResetValue = 0xFFFF;

struct ChipState {
    // Registers, masked to their widths.
    std::array<uint16_t, 3> Tone {}; // 12 bits
    uint8_t Noise = 0; // 5 bits
    uint8_t Mixer = 0; // 6 bits
    std::array<uint8_t, 3> Amplitude {}; // 5 bits, bit 4 = envelope
    uint16_t EnvelopePeriod = 0;
    uint8_t EnvelopeShape = 0; // 4 bits

    // Tone counters count steps (quality) or are 16.16 (performance).
    std::array<uint32_t, 3> ToneCounter {};
    std::array<uint8_t, 3> ToneBit {};
    uint32_t NoiseCounter = 0; // like the tone counters
    uint32_t NoiseRegister = NoiseResetValue; // 17 bits; output is bit 16
    uint64_t EnvelopeCounter = 0; // steps (quality) or 32.32 (performance)
    int EnvelopePosition = 0; // 0..31 once the rule has run; 32 or -1 at a restart
    bool EnvelopeActive = false;
    // The shape was (re)written and its rule has not run yet.
    bool EnvelopeRestart = false;

    bool toneOn(int c) const { return (Mixer >> c & 1) == 0; }
    bool noiseOn(int c) const { return (Mixer >> (c + 3) & 1) == 0; }
    bool usesEnvelope(int c) const { return (Amplitude[c] & 0x10) != 0; }
    // Level-table entry of channel c: the envelope position or 2a + 1.
    int levelEntry(int c) const { return usesEnvelope(c) ? EnvelopePosition : 2 * (Amplitude[c] & 15) + 1; }
    uint32_t tonePeriod(int c) const { return Tone[c] == 0 ? 1u : Tone[c]; }
    uint32_t noisePeriod() const { return Noise == 0 ? 1u : Noise; }
    uint32_t envelopePeriod() const { return EnvelopePeriod == 0 ? 1u : EnvelopePeriod; }
    uint32_t noiseBit() const { return NoiseRegister >> 16 & 1; }
    // Whether channel c adds its level now.
    bool channelOutput(int c) const
    {
        uint32_t out = toneOn(c) ? ToneBit[c] : 1u;
        if (noiseOn(c))
            out &= noiseBit();
        return out != 0;
    }
};

inline void resetChipState(ChipState& s)
{
    s = ChipState {};
}

// The envelope shapes as data: a start position and one segment rule for
// each value of the active flag. A rule moves the position by `step`; when
// that leaves low..high, the position becomes `land` and the active flag
// `activeAfter`. A hold (step 0) never leaves its range.
struct EnvelopeSegment {
    int8_t step; // -1 fall, 0 hold, +1 rise
    int8_t low, high; // the range the position stays in
    int8_t land;
    bool activeAfter;
};

struct EnvelopeShape {
    int8_t start; // 32 before a fall, -1 before a rise; never mixed
    EnvelopeSegment active, inactive;
};

namespace envelope_table {
constexpr EnvelopeSegment hold()
{
    return { 0, -128, 127, 0, false };
}
// Falls below `low` (0, or 1 for a fall that stops on reaching 0).
constexpr EnvelopeSegment fall(int8_t land, bool activeAfter, int8_t low = 0)
{
    return { -1, low, 127, land, activeAfter };
}
constexpr EnvelopeSegment rise(int8_t land, bool activeAfter)
{
    return { +1, -128, 31, land, activeAfter };
}
} // namespace envelope_table

// Shapes 0..15 (register 13). A repeating saw keeps the flag it has.
inline constexpr std::array<EnvelopeShape, 16> EnvelopeShapes = [] {
    using namespace envelope_table;
    const EnvelopeShape fallHold { 32, fall(0, false, 1), hold() };
    const EnvelopeShape riseDrop { -1, rise(0, false), hold() };
    return std::array<EnvelopeShape, 16> { {
        fallHold, fallHold, fallHold, fallHold, // 0..3: fall, hold 0
        riseDrop, riseDrop, riseDrop, riseDrop, // 4..7: rise, hold 0
        { 32, fall(31, true), fall(31, false) }, // 8: falling saw
        fallHold, // 9
        { 32, fall(0, false), rise(31, true) }, // 10: fall, rise, ...; each end twice
        { 32, fall(31, false), hold() }, // 11: fall, hold the top
        { -1, rise(0, true), rise(0, false) }, // 12: rising saw
        { -1, rise(31, false), hold() }, // 13: rise, hold the top
        { -1, rise(31, false), fall(0, true) }, // 14: rise, fall, ...; each end twice
        riseDrop, // 15
    } };
}();

inline void writeEnvelopeShape(ChipState& s, int shape)
{
    s.EnvelopeShape = static_cast<uint8_t>(shape & 15);
    s.EnvelopeCounter = 0;
    s.EnvelopeActive = true;
    s.EnvelopePosition = EnvelopeShapes[s.EnvelopeShape].start;
    s.EnvelopeRestart = true;
}

// Takes the registers of a frame, masked; restarts the envelope when the
// frame wrote R13.
inline void writeRegisters(ChipState& s, const RegisterFrame& f)
{
    s.Tone = { static_cast<uint16_t>(f.ToneA & 0x0FFF), static_cast<uint16_t>(f.ToneB & 0x0FFF),
        static_cast<uint16_t>(f.ToneC & 0x0FFF) };
    s.Noise = f.Noise & 0x1F;
    s.Mixer = f.Mixer & 0x3F;
    s.Amplitude = { static_cast<uint8_t>(f.AmplitudeA & 0x1F), static_cast<uint8_t>(f.AmplitudeB & 0x1F),
        static_cast<uint8_t>(f.AmplitudeC & 0x1F) };
    s.EnvelopePeriod = f.EnvelopePeriod;
    if (f.EnvelopeShapeWritten)
        writeEnvelopeShape(s, f.EnvelopeShape);
}

// The shift register's next value. The fed-back bit is inverted, so all
// ones is the only state that repeats itself; from 0xFFFF the register runs
// through the other 131071 values (0 among them) and never sticks.
constexpr uint32_t nextNoise(uint32_t r)
{
    return ((r << 1) & 0x1FFFF) | (1u ^ (r >> 16 & 1) ^ (r >> 13 & 1));
}

inline const EnvelopeSegment& envelopeSegment(const ChipState& s)
{
    const EnvelopeShape& shape = EnvelopeShapes[s.EnvelopeShape & 15];
    return s.EnvelopeActive ? shape.active : shape.inactive;
}

// The segment rules unrolled for the renderer's inner loops: entry
// [shape][active][position + 1 (6 bits)] holds the next position (bits 0..5)
// and the next active flag (bit 7).
inline constexpr auto EnvelopeSteps = [] {
    std::array<std::array<std::array<uint8_t, 64>, 2>, 16> steps {};
    for (int shape = 0; shape < 16; ++shape) {
        for (int active = 0; active < 2; ++active) {
            const EnvelopeSegment& g = active ? EnvelopeShapes[shape].active : EnvelopeShapes[shape].inactive;
            for (int i = 0; i < 64; ++i) {
                int pos = i - 1 + g.step;
                bool nowActive = active != 0;
                if (pos < g.low || pos > g.high) {
                    pos = g.land;
                    nowActive = g.activeAfter;
                }
                steps[shape][active][i] = static_cast<uint8_t>((pos & 63) | (nowActive ? 0x80 : 0));
            }
        }
    }
    return steps;
}();

// One application of the current shape's step rule.
inline void envelopeRule(ChipState& s)
{
    const uint8_t next
        = EnvelopeSteps[s.EnvelopeShape & 15][s.EnvelopeActive ? 1 : 0][(s.EnvelopePosition + 1) & 63];
    s.EnvelopePosition = next & 63;
    s.EnvelopeActive = (next & 0x80) != 0;
    s.EnvelopeRestart = false;
}

// True when a rule step cannot change the position any more.
inline bool envelopeHolds(const ChipState& s)
{
    return envelopeSegment(s).step == 0;
}

// One chip step in quality mode.
inline void qualityStep(ChipState& s)
{
    for (int c = 0; c < 3; ++c) {
        if (++s.ToneCounter[c] >= s.tonePeriod(c)) {
            s.ToneCounter[c] = 0;
            s.ToneBit[c] ^= 1;
        }
    }
    ++s.NoiseCounter;
    if ((s.NoiseCounter & 1) == 0 && s.NoiseCounter >= 2 * s.noisePeriod()) {
        s.NoiseCounter = 0;
        s.NoiseRegister = nextNoise(s.NoiseRegister);
    }
    if (s.EnvelopeCounter == 0)
        envelopeRule(s);
    if (++s.EnvelopeCounter >= s.envelopePeriod())
        s.EnvelopeCounter = 0;
}

// One output sample's advance in performance mode; `increment` is the 16.16
// step increment. A restarted envelope runs its rule once at once, so the
// start positions 32 and -1 are never mixed here either.
inline void performanceStep(ChipState& s, uint32_t increment)
{
    for (int c = 0; c < 3; ++c) {
        s.ToneCounter[c] += increment;
        const uint32_t whole = s.ToneCounter[c] >> 16;
        const uint32_t period = s.tonePeriod(c);
        if (whole >= period) {
            if ((whole / period) & 1)
                s.ToneBit[c] ^= 1;
            s.ToneCounter[c] = (whole % period) << 16 | (s.ToneCounter[c] & 0xFFFF);
        }
    }
    s.NoiseCounter += increment;
    const uint32_t noiseWhole = s.NoiseCounter >> 16;
    const uint32_t noisePeriod = 2 * s.noisePeriod();
    if (noiseWhole >= noisePeriod) {
        s.NoiseRegister = nextNoise(s.NoiseRegister);
        s.NoiseCounter = (noiseWhole % noisePeriod) << 16 | (s.NoiseCounter & 0xFFFF);
    }
    if (s.EnvelopeRestart)
        envelopeRule(s);
    s.EnvelopeCounter += static_cast<uint64_t>(increment) << 16;
    const uint64_t envWhole = s.EnvelopeCounter >> 32;
    const uint64_t envPeriod = s.envelopePeriod();
    if (envWhole >= envPeriod) {
        // At most 56 runs: the whole part stays below period + 56.
        const uint64_t runs = envWhole / envPeriod;
        for (uint64_t i = 0; i < runs; ++i)
            envelopeRule(s);
        s.EnvelopeCounter = (envWhole % envPeriod) << 32 | (s.EnvelopeCounter & 0xFFFFFFFFu);
    }
}

} // namespace zk
