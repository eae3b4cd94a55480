// The chip's register set as the player writes it once per tick; the
// emulator reads it. Values are stored unmasked; the emulator masks each to
// its register width at its boundary.
#pragma once

#include <array>
#include <cstdint>

namespace zk {

struct RegisterFrame {
    uint16_t ToneA = 0, ToneB = 0, ToneC = 0; // R0..R5, 12 bits used
    uint8_t Noise = 0; // R6, 5 bits
    uint8_t Mixer = 0; // R7: bits 0..2 tone off, 3..5 noise off
    uint8_t AmplitudeA = 0, AmplitudeB = 0, AmplitudeC = 0; // R8..R10: level, bit 4 = envelope
    uint16_t EnvelopePeriod = 0; // R11..R12
    uint8_t EnvelopeShape = 0; // R13, 4 bits
    // True when this tick wrote R13; only then does the envelope restart.
    bool EnvelopeShapeWritten = false;

    // R0..R13 as the chip's 14 byte registers (R13 as stored, written or not).
    std::array<uint8_t, 14> registers() const
    {
        return { static_cast<uint8_t>(ToneA & 0xFF), static_cast<uint8_t>((ToneA >> 8) & 0x0F),
            static_cast<uint8_t>(ToneB & 0xFF), static_cast<uint8_t>((ToneB >> 8) & 0x0F),
            static_cast<uint8_t>(ToneC & 0xFF), static_cast<uint8_t>((ToneC >> 8) & 0x0F),
            static_cast<uint8_t>(Noise & 0x1F), static_cast<uint8_t>(Mixer & 0x3F),
            static_cast<uint8_t>(AmplitudeA & 0x1F), static_cast<uint8_t>(AmplitudeB & 0x1F),
            static_cast<uint8_t>(AmplitudeC & 0x1F), static_cast<uint8_t>(EnvelopePeriod & 0xFF),
            static_cast<uint8_t>(EnvelopePeriod >> 8), static_cast<uint8_t>(EnvelopeShape & 0x0F) };
    }
};

} // namespace zk
