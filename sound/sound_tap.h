// What the window shows of the sound while it plays: the newest samples as
// the device got them, each chip channel's own output (heard from the
// emulator as a ChannelSink) and each chip's registers. The playback thread hands
// a picture over after every buffer it fills; the window thread takes the
// newest complete one when it repaints. Neither side ever waits for the
// other: a triple buffer whose three slots change hands through one atomic.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "core/register_frame.h"
#include "sound/channel_sink.h"

namespace zk {

struct SoundPicture {
    static constexpr int Samples = 1024;
    // The newest Samples output samples (oldest first), -32768..32767 per
    // channel; mono output gives the same in both.
    std::array<int16_t, Samples> left {}, right {};
    // The newest Samples output samples of each channel (oldest first),
    // chip 1 A, B, C then chip 2 A, B, C: the channel's level 0..32767 while
    // its output is high (ChannelSink).
    std::array<std::array<int16_t, Samples>, 6> channels {};
    std::array<RegisterFrame, 2> frames {};
    int chips = 0; // frames in use, 0..2
    uint64_t serial = 0; // counts the pictures handed over
};

class SoundTap final : public ChannelSink {
public:
    // Playback thread: `samples` frames of PCM as the device takes them
    // (8-bit unsigned or 16-bit signed, 1 or 2 channels) and the chips'
    // current register frames.
    void publish(
        const uint8_t* pcm, int samples, int bits, int channels, std::span<const RegisterFrame> frames);
    // Window thread: the newest picture into `out`; false when nothing was
    // handed over since the last take.
    bool take(SoundPicture& out);
    // Playback thread, while the emulator renders: point-samples each run at
    // the output rate into the channels' history.
    void channelRun(
        int chip, uint32_t units, uint32_t unitsPerSample, const std::array<int16_t, 3>& levels) override;

private:
    static constexpr int Fresh = 4; // in middle_: the slot holds a picture not yet taken
    std::array<SoundPicture, 3> slots_ {};
    int back_ = 0; // the writer's slot
    std::atomic<int> middle_ { 1 };
    int front_ = 2; // the reader's slot
    // The writer's rolling history of samples.
    std::array<int16_t, SoundPicture::Samples> left_ {}, right_ {};
    uint64_t serial_ = 0;
    // The writer's rings of channel samples, per chip: the next slot to write
    // and the render time (16.16 units) not yet a whole sample.
    struct ChannelRing {
        std::array<std::array<int16_t, SoundPicture::Samples>, 3> samples {};
        uint32_t head = 0;
        uint64_t phase = 0;
    };
    std::array<ChannelRing, 2> rings_ {};
};

} // namespace zk
