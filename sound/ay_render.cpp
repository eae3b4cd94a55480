// Sample generation: the quality-mode step loop with its averaging and the
// performance-mode sample loop.
#include "sound/ay_emulator.h"

#include <algorithm>
#include <cstring>

namespace zk {

namespace {

inline void mixChip(const ChipState& s, const LevelTables& t, int32_t& left, int32_t& right)
{
    for (int c = 0; c < 3; ++c) {
        if (s.channelOutput(c)) {
            const int e = s.levelEntry(c);
            left += t.Left[c][e];
            right += t.Right[c][e];
        }
    }
}

inline void writeFrame(OutputBuffer& out, int bits, int channels, int32_t left, int32_t right)
{
    if (bits == 16) {
        const int16_t v[2] = { static_cast<int16_t>(left), static_cast<int16_t>(right) };
        std::memcpy(out.data + out.filled * channels * 2, v, channels * 2u);
    } else {
        uint8_t* p = out.data + out.filled * channels;
        p[0] = static_cast<uint8_t>(left);
        if (channels == 2)
            p[1] = static_cast<uint8_t>(right);
    }
    ++out.filled;
}

} // namespace

bool AYEmulator::renderQuality(OutputBuffer& out)
{
    const int bits = settings_.SampleBit, channels = settings_.NumberOfChannels;
    const bool filtering = settings_.Filtering;
    for (;;) {
        if (tickRemaining_ == 0)
            return true;
        if (out.full())
            return false;
        int32_t left = 0, right = 0;
        for (int i = 0; i < chipsInUse_; ++i) {
            qualityStep(chips_[i]);
            mixChip(chips_[i], tables_, left, right);
        }
        int64_t l = left, r = right;
        if (filtering)
            fir_.push(left, right, l, r);
        sumLeft_ += l;
        sumRight_ += r;
        ++stepsAccumulated_;
        --tickRemaining_;
        if (stepsAccumulated_ >= std::max<uint32_t>(1, pacing_ >> 16)) {
            pacing_ += stepIncrement_ - (stepsAccumulated_ << 16);
            int64_t sl = sumLeft_ / stepsAccumulated_, sr = sumRight_ / stepsAccumulated_;
            if (bits == 16) {
                sl = std::clamp<int64_t>(sl, -32768, 32767);
                sr = std::clamp<int64_t>(sr, -32768, 32767);
            } else {
                sl = std::clamp<int64_t>(sl, -128, 127) + 128;
                sr = std::clamp<int64_t>(sr, -128, 127) + 128;
            }
            sumLeft_ = sumRight_ = 0;
            stepsAccumulated_ = 0;
            if (markCountdown_ == 0)
                storeMark();
            --markCountdown_;
            writeFrame(out, bits, channels, static_cast<int32_t>(sl), static_cast<int32_t>(sr));
        }
    }
}

bool AYEmulator::renderPerformance(OutputBuffer& out)
{
    const int bits = settings_.SampleBit, channels = settings_.NumberOfChannels;
    const int32_t base = bits == 8 ? 128 : 0;
    const int32_t top = bits == 8 ? 255 : 32767;
    for (;;) {
        if (tickRemaining_ == 0)
            return true;
        if (out.full())
            return false;
        int32_t left = base, right = base;
        for (int i = 0; i < chipsInUse_; ++i) {
            performanceStep(chips_[i], stepIncrement_);
            mixChip(chips_[i], tables_, left, right);
        }
        --tickRemaining_;
        if (markCountdown_ == 0)
            storeMark();
        --markCountdown_;
        writeFrame(out, bits, channels, std::min(left, top), std::min(right, top));
    }
}

} // namespace zk
