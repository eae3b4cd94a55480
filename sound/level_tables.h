// Chip output levels, stereo allocations and the per-channel level tables
// the mixer adds up.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zk {

// Measured DAC levels on a 0..65535 scale.
extern const std::array<uint16_t, 16> AYLevels; // one per fixed amplitude
extern const std::array<uint16_t, 32> YMLevels; // one per envelope position

// Left and right weight 0..255 of channels A, B, C.
struct ChannelWeights {
    std::array<uint8_t, 3> Left {};
    std::array<uint8_t, 3> Right {};

    bool operator==(const ChannelWeights&) const = default;
};

constexpr int StandardAllocations = 7;
// The captions of standard allocations 0..6.
constexpr std::array<std::string_view, StandardAllocations> AllocationNames
    = { "Mono", "ABC", "ACB", "BAC", "BCA", "CAB", "CBA" };
constexpr uint8_t FarWeightAY = 85;
constexpr uint8_t FarWeightYM = 13;

// Weights of standard allocation 0..6 for chip type 1 (AY) or 2 (YM).
ChannelWeights allocationWeights(int allocation, int chipType);

// Six tables of 32 entries: entry e of channel c is what the channel adds to
// a side when its output is 1 at envelope position e, or at fixed amplitude
// a with e = 2a + 1. In mono only Left is used and holds the combined weight.
struct LevelTables {
    std::array<std::array<int32_t, 32>, 3> Left {};
    std::array<std::array<int32_t, 32>, 3> Right {};

    bool operator==(const LevelTables&) const = default;
};

// Tables for chip type 1/2, 8/16-bit output, 1/2 channels and volume 0..64.
// One chip at full level sums to at most 32767 (16-bit) or 127 (8-bit).
LevelTables buildLevelTables(int chipType, const ChannelWeights& weights, int bits, int channels, int volume);

} // namespace zk
