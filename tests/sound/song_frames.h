// Deterministic song-like register frames for the emulator's tests and
// benchmarks: a melody with vibrato, an envelope bass that rewrites its shape,
// noise drums and the occasional odd value (periods 0, unmasked bits).
#pragma once

#include "core/register_frame.h"

#include <array>
#include <cstdint>

namespace zk::test {

class SongFrames {
public:
    explicit SongFrames(uint32_t seed = 1)
        : seed_(seed)
    {
    }

    RegisterFrame next()
    {
        static constexpr std::array<uint16_t, 12> notes
            = { 3822, 3608, 3405, 3214, 3034, 2863, 2703, 2551, 2408, 2273, 2145, 2025 };
        RegisterFrame f;
        const int t = tick_++;
        if (t % 6 == 0)
            melody_ = notes[random() % 12] >> (2 + random() % 3);
        const int vibrato = (t % 4) - 2;
        f.ToneA = static_cast<uint16_t>(melody_ + vibrato);
        f.AmplitudeA = static_cast<uint8_t>(15 - (t % 6));

        if (t % 24 == 0) {
            bass_ = notes[random() % 12] >> 1;
            static constexpr std::array<uint8_t, 6> shapes = { 8, 10, 12, 14, 13, 11 };
            f.EnvelopeShape = shapes[(t / 24) % shapes.size()];
            f.EnvelopeShapeWritten = true;
        }
        f.ToneB = bass_;
        f.EnvelopePeriod = static_cast<uint16_t>(bass_ / 16 + (t % 96 < 48 ? 0 : 3));
        f.AmplitudeB = 0x10;

        uint8_t mixer = 0;
        const int beat = t % 12;
        if (beat < 3) {
            mixer |= 1u << 2; // C: noise only
            f.Noise = static_cast<uint8_t>(beat == 0 ? random() % 32 : 3 + beat);
            f.AmplitudeC = static_cast<uint8_t>(15 - 3 * beat);
        } else {
            mixer |= 1u << 5;
            f.ToneC = static_cast<uint16_t>(melody_ * (beat % 3 + 2) / 2);
            f.AmplitudeC = static_cast<uint8_t>(9 + (beat & 3));
            f.Noise = 0;
        }
        mixer |= 1u << 3 | 1u << 4; // no noise on A and B
        f.Mixer = mixer;
        if (t % 50 == 49) { // odd values the emulator must mask or treat as 1
            f.ToneA = 0xF000;
            f.Mixer |= 0xC0;
            f.AmplitudeA = 0xEF;
        }
        return f;
    }

private:
    uint32_t random()
    {
        seed_ = seed_ * 1664525u + 1013904223u;
        return seed_ >> 16;
    }

    uint32_t seed_;
    int tick_ = 0;
    uint16_t melody_ = 200;
    uint16_t bass_ = 1000;
};

} // namespace zk::test
