// Level tables: chip levels, allocations, mono, output width, volume.
#include <gtest/gtest.h>

#include "sound/ay_emulator.h"
#include "sound/level_tables.h"

#include <cmath>

using namespace zk;

namespace {

// Checks the tables that turn a channel's level entry, 0 to 31, into an output amplitude for the
// left and right side. Weights come from a numbered allocation or are set per channel, and they
// are scaled so that three channels at full level together come close to the output peak without
// passing it: 32767 at 16 bits, 127 at 8. Volume then scales the result. The last test changes one
// emulator step by step, so the expectations there depend on the calls above them.
int32_t sumAt(const std::array<std::array<int32_t, 32>, 3>& side, int entry)
{
    return side[0][entry] + side[1][entry] + side[2][entry];
}

} // namespace

TEST(LevelTables, AllocationsGiveTheirWeights)
{
    // The first triple of a set of weights is the left side and the second the right, in channel
    // order A, B, C. Apart from allocation 0, the middle channel weighs 170 on both sides, while
    // the far one drops to 85 on AY but to 13 on YM.
    const struct {
        int allocation;
        ChannelWeights ay, ym;
    } cases[] = {
        { 0, { { 255, 255, 255 }, { 255, 255, 255 } }, { { 255, 255, 255 }, { 255, 255, 255 } } },
        { 1, { { 255, 170, 85 }, { 85, 170, 255 } }, { { 255, 170, 13 }, { 13, 170, 255 } } },
        { 2, { { 255, 85, 170 }, { 85, 255, 170 } }, { { 255, 13, 170 }, { 13, 255, 170 } } },
        { 3, { { 170, 255, 85 }, { 170, 85, 255 } }, { { 170, 255, 13 }, { 170, 13, 255 } } },
        { 4, { { 85, 255, 170 }, { 255, 85, 170 } }, { { 13, 255, 170 }, { 255, 13, 170 } } },
        { 5, { { 170, 85, 255 }, { 170, 255, 85 } }, { { 170, 13, 255 }, { 170, 255, 13 } } },
        { 6, { { 85, 170, 255 }, { 255, 170, 85 } }, { { 13, 170, 255 }, { 255, 170, 13 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.allocation);
        EXPECT_EQ(allocationWeights(c.allocation, 1), c.ay);
        EXPECT_EQ(allocationWeights(c.allocation, 2), c.ym);
    }
}

TEST(LevelTables, FullScaleAndChipLevels)
{
    // ABC with YM weights: both sides weigh 438, r = 8355585 / 438 = 19076.
    const auto ym = buildLevelTables(2, allocationWeights(1, 2), 16, 2, 64);
    EXPECT_EQ(ym.Left[0][31], 19076);
    EXPECT_EQ(ym.Right[2][31], 19076);
    EXPECT_EQ(ym.Left[1][31], 12717); // 43690 * 19076 / 65535
    EXPECT_EQ(ym.Left[0][0], 0);
    EXPECT_EQ(ym.Left[0][1], 0);
    EXPECT_EQ(ym.Left[0][2], 72); // YM level 248
    // The three levels are whole numbers close to 19076, 12717 and 972.5. Their sum may fall a
    // little short of the peak, but going over it would overflow a 16-bit sample.
    EXPECT_LE(sumAt(ym.Left, 31), 32767);
    EXPECT_GE(sumAt(ym.Left, 31), 32764);

    // AY: amplitude 15 and 14 (entries 31, 29) give 65535 and 55195 scaled,
    // envelope positions 30 and 31 the same level.
    const auto ay = buildLevelTables(1, allocationWeights(1, 1), 16, 2, 64);
    // The AY weights 255 + 170 + 85 make 510, so r is 16383 and entry 29 below comes to 13798.
    const int r = 8355585 / 510;
    EXPECT_EQ(ay.Left[0][31], r);
    EXPECT_EQ(ay.Left[0][30], r);
    EXPECT_EQ(ay.Left[0][29], static_cast<int>(std::nearbyint(55195.0 / 65535 * r)));
    EXPECT_EQ(ay.Left[0][28], ay.Left[0][29]);

    const auto ay8 = buildLevelTables(1, allocationWeights(1, 1), 8, 2, 64);
    EXPECT_LE(sumAt(ay8.Left, 31), 127);
    EXPECT_GE(sumAt(ay8.Left, 31), 125);
}

TEST(LevelTables, MonoUsesBothWeightsOfEveryChannel)
{
    // "Mono": every channel 255 + 255 of six weights.
    const auto mono = buildLevelTables(2, allocationWeights(0, 2), 16, 1, 64);
    EXPECT_EQ(mono.Left[0][31], 10922); // 131070 * (8355585 / 1530) / 65535
    EXPECT_EQ(sumAt(mono.Left, 31), 32766);
    EXPECT_EQ(mono.Right, LevelTables {}.Right);

    // ABC in mono: A and C weigh 268, B 340; the same total as stereo.
    const auto abc = buildLevelTables(2, allocationWeights(1, 2), 16, 1, 64);
    // A weighs 255 + 13 and C 13 + 255, so both reach 268 * 9538 / 255 = 10024.
    EXPECT_EQ(abc.Left[0][31], abc.Left[2][31]);
    EXPECT_EQ(abc.Left[0][31], 268 * (8355585 / 876) / 255);
    EXPECT_GE(sumAt(abc.Left, 31), 32764);
    EXPECT_LE(sumAt(abc.Left, 31), 32767);
}

TEST(LevelTables, VolumeCurveAndSilence)
{
    const auto full = buildLevelTables(2, allocationWeights(1, 2), 16, 2, 64);
    // The three volumes here fit a factor of 2^(v / 64) - 1: 0 at 0, 0.414 at 32, which makes 7902
    // of 19076, and 1 at 64.
    const auto half = buildLevelTables(2, allocationWeights(1, 2), 16, 2, 32);
    const auto none = buildLevelTables(2, allocationWeights(1, 2), 16, 2, 0);
    EXPECT_EQ(none, LevelTables {});
    EXPECT_EQ(full.Left[0][31], 19076); // the factor is 1 at the maximum
    EXPECT_EQ(half.Left[0][31], static_cast<int>(std::nearbyint(19076 * (std::sqrt(2.0) - 1))));
}

TEST(LevelTables, ZeroWeightsDoNotDivideByZero)
{
    ChannelWeights none;
    // The scale is a quotient by the sum of the weights, which is zero here, so the result has to
    // be the default tables.
    EXPECT_EQ(buildLevelTables(2, none, 16, 2, 64), LevelTables {});
    EXPECT_EQ(buildLevelTables(1, none, 8, 1, 64), LevelTables {});
}

TEST(LevelTables, EmulatorAllocationSettersAndCustomWeights)
{
    AYEmulator emu;
    EXPECT_EQ(emu.Config().Weights(), allocationWeights(1, 2));
    EXPECT_EQ(emu.Config().SetChannelAllocation(5), "CAB");
    EXPECT_EQ(emu.Config().Weights(), allocationWeights(5, 2));
    emu.Config().SetChipType(1); // the far weight follows the chip
    EXPECT_EQ(emu.Config().Weights(), allocationWeights(5, 1));
    EXPECT_EQ(emu.Config().SetChannelAllocation(-1), "CAB");

    // Weights outside 0 to 255 are clamped, so 300 and -5 are stored as 255 and 0.
    emu.Config().SetChannelWeights(0, 300, -5);
    emu.Config().SetChannelWeights(1, 0, 0);
    emu.Config().SetChannelWeights(2, 100, 200);
    emu.Config().SetChannelWeights(3, 1, 1); // no such channel
    EXPECT_EQ(emu.Config().SetChannelAllocation(7), "");
    const ChannelWeights custom { { 255, 0, 100 }, { 0, 0, 200 } };
    EXPECT_EQ(emu.Config().Weights(), custom);
    // The setters have already rebuilt the tables: for chip 1, and at the volume of 56 that the
    // emulator starts with.
    EXPECT_EQ(emu.Config().CurrentLevelTables(), buildLevelTables(1, custom, 16, 2, 56));
    emu.Config().SetChipType(2); // custom weights stay
    EXPECT_EQ(emu.Config().Weights(), custom);

    // The toggle cycles the first four and falls back to "Mono" otherwise.
    EXPECT_EQ(emu.Config().ToggleChannelAllocation(), "Mono");
    EXPECT_EQ(emu.Config().ToggleChannelAllocation(), "ABC");
    EXPECT_EQ(emu.Config().ToggleChannelAllocation(), "ACB");
    EXPECT_EQ(emu.Config().ToggleChannelAllocation(), "BAC");
    EXPECT_EQ(emu.Config().ToggleChannelAllocation(), "Mono");
    emu.Config().SetChannelAllocation(4);
    EXPECT_EQ(emu.Config().ToggleChannelAllocation(), "Mono");

    emu.Config().RebuildLevelTables(65); // out of range: volume stays
    EXPECT_EQ(emu.Config().Settings().Volume, 56);
    emu.Config().RebuildLevelTables(0);
    EXPECT_EQ(emu.Config().CurrentLevelTables(), LevelTables {});
}
