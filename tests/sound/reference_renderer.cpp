/*
 * Turns lists of register frames, one frame per tick, into raw PCM bytes with plain loops. Each
 * tick's registers are written to the chips first; the chips are then advanced and their channels
 * mixed through the left and right level tables. The performance path advances each chip once per
 * output sample, while the quality path runs individual chip steps, optionally filters them and
 * averages them into samples. Chip state, filter history and pacing live in members, so a second
 * render() call continues where the previous one stopped.
 */
#include "reference_renderer.h"

#include <algorithm>
#include <cstring>

namespace zk::test {

ReferenceRenderer::ReferenceRenderer(const AYEmulator& emulator)
    : settings_(emulator.Config().Settings())
    , tables_(emulator.Config().CurrentLevelTables())
    , increment_(emulator.Config().Derived().StepIncrement)
    , stepsPerTick_(emulator.Config().Derived().ChipStepsPerTick)
    , samplesPerTick_(emulator.Config().Derived().SamplesPerTick)
    , pacing_(emulator.Config().Derived().StepIncrement)
{
    const auto& k = emulator.Config().FilterCoefficients();
    k_.assign(k.begin(), k.end());
    historyLeft_.assign(k.size(), 0);
    historyRight_.assign(k.size(), 0);
}

void ReferenceRenderer::emit(std::vector<uint8_t>& out, int32_t left, int32_t right)
{
    const int channels = settings_.NumberOfChannels;
    if (settings_.SampleBit == 16) {
        // Bytes go out in host order. Mono copies just the first two bytes, the left value, and
        // drops the right. The casts here do not saturate, so callers limit the range first.
        const int16_t v[2] = { static_cast<int16_t>(left), static_cast<int16_t>(right) };
        const auto* p = reinterpret_cast<const uint8_t*>(v);
        out.insert(out.end(), p, p + 2 * channels);
    } else {
        out.push_back(static_cast<uint8_t>(left));
        if (channels == 2)
            out.push_back(static_cast<uint8_t>(right));
    }
}

std::vector<uint8_t> ReferenceRenderer::render(
    const std::vector<RegisterFrame>& frames1, const std::vector<RegisterFrame>& frames2)
{
    std::vector<uint8_t> out;
    // A shorter second list keeps repeating its last frame; entries beyond the first list's length
    // are ignored.
    const int chips = frames2.empty() ? 1 : 2;
    const bool quality = settings_.Optimization == OptimizationMode::ForQuality;
    auto mix = [&](const ChipState& s, int32_t& l, int32_t& r) {
        for (int c = 0; c < 3; ++c) {
            if (s.channelOutput(c)) {
                l += tables_.Left[c][s.levelEntry(c)];
                r += tables_.Right[c][s.levelEntry(c)];
            }
        }
    };
    for (size_t t = 0; t < frames1.size(); ++t) {
        writeRegisters(chips_[0], frames1[t]);
        if (chips == 2)
            writeRegisters(chips_[1], frames2[std::min(t, frames2.size() - 1)]);
        if (!quality) {
            for (uint32_t n = 0; n < samplesPerTick_; ++n) {
                // Unsigned 8-bit output is centred on 128. Both chips add to one sum, so the cap
                // is applied after the last chip.
                const int32_t base = settings_.SampleBit == 8 ? 128 : 0;
                const int32_t top = settings_.SampleBit == 8 ? 255 : 32767;
                int32_t l = base, r = base;
                for (int i = 0; i < chips; ++i) {
                    performanceStep(chips_[i], increment_);
                    mix(chips_[i], l, r);
                }
                emit(out, std::min(l, top), std::min(r, top));
            }
            continue;
        }
        // A sample may straddle two ticks: the sums and step count are not cleared here.
        for (uint32_t n = 0; n < stepsPerTick_; ++n) {
            int32_t l = 0, r = 0;
            for (int i = 0; i < chips; ++i) {
                qualityStep(chips_[i]);
                mix(chips_[i], l, r);
            }
            int64_t fl = l, fr = r;
            if (settings_.Filtering) {
                historyLeft_[historyIndex_] = l;
                historyRight_[historyIndex_] = r;
                fl = fr = 0;
                const size_t size = k_.size();
                for (size_t i = 0; i < size; ++i) {
                    // Walks back from the newest entry. Adding size first keeps the unsigned
                    // subtraction from wrapping: index 1, i 3, size 5 gives 3.
                    const size_t j = (historyIndex_ + size - i) % size;
                    fl += k_[i] * historyLeft_[j];
                    fr += k_[i] * historyRight_[j];
                }
                historyIndex_ = (historyIndex_ + 1) % size;
                fl /= 1 << 24;
                fr /= 1 << 24;
            }
            sumLeft_ += fl;
            sumRight_ += fr;
            if (++steps_ == (pacing_ >> 16)) {
                // Pacing is 16.16 fixed point and carries the fraction forward: an increment of
                // 4.5 yields samples of 4, 5, 4, 5 steps. The equality test needs an increment of
                // at least 1.0.
                pacing_ += increment_ - (steps_ << 16);
                int64_t sl = sumLeft_ / steps_, sr = sumRight_ / steps_;
                if (settings_.SampleBit == 16) {
                    sl = std::clamp<int64_t>(sl, -32768, 32767);
                    sr = std::clamp<int64_t>(sr, -32768, 32767);
                } else {
                    sl = std::clamp<int64_t>(sl, -128, 127) + 128;
                    sr = std::clamp<int64_t>(sr, -128, 127) + 128;
                }
                emit(out, static_cast<int32_t>(sl), static_cast<int32_t>(sr));
                sumLeft_ = sumRight_ = 0;
                steps_ = 0;
            }
        }
    }
    return out;
}

} // namespace zk::test
