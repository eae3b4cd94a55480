// Level tables: chip levels scaled by panning weight, output width and
// volume, all in integers except the exponential volume curve.
#include "sound/level_tables.h"

#include "sound/fixed_point.h"

#include <algorithm>
#include <cmath>

namespace zk {

// Turns chip volume levels into signed-output amplitudes for each channel and side.
// allocationWeights gives the panning weights of a standard allocation, and buildLevelTables
// combines weights with the chip's level curve, scaling so that all three channels at full level
// just fill the output range. The functions keep no state, so equal arguments give equal tables.
const std::array<uint16_t, 16> AYLevels
    = { 0, 836, 1212, 1773, 2619, 3875, 5397, 8823, 10392, 16706, 23339, 29292, 36969, 46421, 55195, 65535 };

const std::array<uint16_t, 32> YMLevels
    = { 0, 0, 248, 450, 670, 826, 1010, 1239, 1552, 1919, 2314, 2626, 3131, 3778, 4407, 5031, 5968, 7161,
          8415, 9622, 11421, 13689, 15957, 18280, 21759, 26148, 30523, 34879, 41434, 49404, 57492, 65535 };

ChannelWeights allocationWeights(int allocation, int chipType)
{
    const uint8_t far = chipType == 1 ? FarWeightAY : FarWeightYM;
    // Placement of the three channels: 0 left, 1 centre, 2 right.
    static constexpr std::array<std::array<int, 3>, 6> placements = { {
        { 0, 1, 2 }, // ABC
        { 0, 2, 1 }, // ACB
        { 1, 0, 2 }, // BAC
        { 2, 0, 1 }, // BCA
        { 1, 2, 0 }, // CAB
        { 2, 1, 0 }, // CBA
    } };
    ChannelWeights w;
    if (allocation <= 0 || allocation >= StandardAllocations) {
        w.Left = { 255, 255, 255 };
        w.Right = { 255, 255, 255 };
        return w;
    }
    for (int c = 0; c < 3; ++c) {
        // Allocation 0 has no row, hence the - 1: allocation 3 reads { 1, 0, 2 }, so A is centre,
        // B left and C right.
        switch (placements[allocation - 1][c]) {
        case 0:
            w.Left[c] = 255;
            w.Right[c] = far;
            break;
        case 1:
            w.Left[c] = 170;
            w.Right[c] = 170;
            break;
        default:
            w.Left[c] = far;
            w.Right[c] = 255;
            break;
        }
    }
    return w;
}

LevelTables buildLevelTables(int chipType, const ChannelWeights& weights, int bits, int channels, int volume)
{
    const bool mono = channels == 1;
    std::array<int64_t, 3> left {}, right {};
    int64_t sumLeft = 0, sumRight = 0;
    for (int c = 0; c < 3; ++c) {
        left[c] = mono ? weights.Left[c] + weights.Right[c] : weights.Left[c];
        right[c] = weights.Right[c];
        sumLeft += weights.Left[c];
        sumRight += weights.Right[c];
    }
    // The louder side sets one scale for both, which keeps the stereo balance and the peak in
    // range.
    int64_t m = mono ? sumLeft + sumRight : std::max(sumLeft, sumRight);
    if (m == 0)
        m = 1;
    // The constants are 255 * 127 and 255 * 32767. With all stereo weights 255, m is 765 and r is
    // 10922, so three full channels reach 32766 at volume 64, where factor is 1; volume 0 gives
    // silence.
    const int64_t r = (bits == 8 ? 32385 : 8355585) / m;
    const double factor = std::exp2(std::clamp(volume, 0, 64) / 64.0) - 1.0;

    auto entry = [&](int64_t weight, int64_t level) {
        const int64_t weighted = roundDivide(weight * level, 255);
        const int64_t scaled = roundDivide(weighted * r, 65535);
        return static_cast<int32_t>(std::nearbyint(static_cast<double>(scaled) * factor));
    };

    LevelTables t;
    for (int e = 0; e < 32; ++e) {
        // The 16 AY levels fill 32 entries in pairs: e = 30 and 31 both read level 15.
        const int64_t level = chipType == 1 ? AYLevels[e / 2] : YMLevels[e];
        for (int c = 0; c < 3; ++c) {
            t.Left[c][e] = entry(left[c], level);
            t.Right[c][e] = mono ? 0 : entry(right[c], level);
        }
    }
    return t;
}

} // namespace zk
