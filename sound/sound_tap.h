// What the window shows of the sound while it plays: the newest samples as
// the device got them and each chip's registers. The playback thread hands
// a picture over after every buffer it fills; the window thread takes the
// newest complete one when it repaints. Neither side ever waits for the
// other: a triple buffer whose three slots change hands through one atomic.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "core/register_frame.h"

namespace zk {

struct SoundPicture {
    static constexpr int Samples = 1024;
    // The newest Samples output samples (oldest first), -32768..32767 per
    // channel; mono output gives the same in both.
    std::array<int16_t, Samples> left {}, right {};
    std::array<RegisterFrame, 2> frames {};
    int chips = 0; // frames in use, 0..2
    uint64_t serial = 0; // counts the pictures handed over
};

class SoundTap {
public:
    // Playback thread: `samples` frames of PCM as the device takes them
    // (8-bit unsigned or 16-bit signed, 1 or 2 channels) and the chips'
    // current register frames.
    void publish(
        const uint8_t* pcm, int samples, int bits, int channels, std::span<const RegisterFrame> frames);
    // Window thread: the newest picture into `out`; false when nothing was
    // handed over since the last take.
    bool take(SoundPicture& out);

private:
    static constexpr int Fresh = 4; // in middle_: the slot holds a picture not yet taken
    std::array<SoundPicture, 3> slots_ {};
    int back_ = 0; // the writer's slot
    std::atomic<int> middle_ { 1 };
    int front_ = 2; // the reader's slot
    // The writer's rolling history of samples.
    std::array<int16_t, SoundPicture::Samples> left_ {}, right_ {};
    uint64_t serial_ = 0;
};

} // namespace zk
