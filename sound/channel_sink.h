// A listener for each chip channel's own output while the emulator renders,
// for pictures of the sound (oscilloscopes). The renderer only ever calls it;
// the mixed output is the same with or without one.
#pragma once

#include <array>
#include <cstdint>

namespace zk {

class ChannelSink {
public:
    virtual ~ChannelSink() = default;
    // For `units` of render time chip `chip` (0 or 1) held its channels A, B,
    // C at `levels`: the channel's DAC level (YMLevels / 2, 0..32767) while
    // its output is high and it can be heard, else 0. A unit is a chip step
    // (quality) or an output sample (performance); `unitsPerSample` (16.16)
    // is how many make one output sample. Runs of a chip come in time order.
    virtual void channelRun(
        int chip, uint32_t units, uint32_t unitsPerSample, const std::array<int16_t, 3>& levels)
        = 0;
};

} // namespace zk
