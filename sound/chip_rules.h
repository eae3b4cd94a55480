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

inline void writeEnvelopeShape(ChipState& s, int shape)
{
    s.EnvelopeShape = static_cast<uint8_t>(shape & 15);
    s.EnvelopeCounter = 0;
    s.EnvelopeActive = true;
    s.EnvelopePosition = (s.EnvelopeShape & 4) == 0 ? 32 : -1;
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

// One application of the current shape's step rule.
inline void envelopeRule(ChipState& s)
{
    int& pos = s.EnvelopePosition;
    switch (s.EnvelopeShape) {
    case 8:
        pos = (pos - 1) & 31;
        break;
    case 12:
        pos = (pos + 1) & 31;
        break;
    case 10:
        if (s.EnvelopeActive) {
            if (--pos < 0) {
                pos = 0;
                s.EnvelopeActive = false;
            }
        } else if (++pos >= 32) {
            pos = 31;
            s.EnvelopeActive = true;
        }
        break;
    case 14:
        if (s.EnvelopeActive) {
            if (++pos >= 32) {
                pos = 31;
                s.EnvelopeActive = false;
            }
        } else if (--pos < 0) {
            pos = 0;
            s.EnvelopeActive = true;
        }
        break;
    case 11:
        if (s.EnvelopeActive && --pos < 0) {
            pos = 31;
            s.EnvelopeActive = false;
        }
        break;
    case 13:
        if (s.EnvelopeActive && ++pos >= 32) {
            pos = 31;
            s.EnvelopeActive = false;
        }
        break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 15:
        if (s.EnvelopeActive && ++pos >= 32) {
            pos = 0;
            s.EnvelopeActive = false;
        }
        break;
    default: // 0..3, 9
        if (s.EnvelopeActive && --pos <= 0) {
            pos = 0;
            s.EnvelopeActive = false;
        }
        break;
    }
    s.EnvelopeRestart = false;
}

// True when a rule step cannot change the position any more.
inline bool envelopeHolds(const ChipState& s)
{
    switch (s.EnvelopeShape) {
    case 8:
    case 10:
    case 12:
    case 14:
        return false;
    default:
        return !s.EnvelopeActive;
    }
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
