// Each channel's own output as the emulator tells a ChannelSink: the mixed
// output is untouched by listening, the runs cover the whole render time,
// every channel is heard apart, and the tap turns runs into samples.
#include <gtest/gtest.h>

#include "song_frames.h"
#include "sound/ay_emulator.h"
#include "sound/sound_tap.h"

#include <map>
#include <vector>

using namespace zk;
using zk::test::SongFrames;

namespace {

// Adds up what it hears per chip: all units, and per channel the units spent
// at each level.
struct RecordingSink final : ChannelSink {
    std::array<uint64_t, 2> units {};
    std::array<std::array<std::map<int16_t, uint64_t>, 3>, 2> levels {};
    uint32_t unitsPerSample = 0;

    void channelRun(int chip, uint32_t n, uint32_t perSample, const std::array<int16_t, 3>& l) override
    {
        EXPECT_GT(n, 0u); // no empty runs
        units[chip] += n;
        unitsPerSample = perSample;
        for (int c = 0; c < 3; ++c)
            levels[chip][c][l[c]] += n;
    }
};

struct Mode {
    const char* name;
    OptimizationMode mode;
    bool filter;
};
const Mode modes[] = {
    { "quality", OptimizationMode::ForQuality, false },
    { "quality filtered", OptimizationMode::ForQuality, true },
    { "performance", OptimizationMode::ForPerformance, false },
};

void setMode(AYEmulator& emu, const Mode& m)
{
    emu.Config().SetOptimization(m.mode);
    emu.Config().SetFilter(m.filter, 64);
}

std::vector<uint8_t> renderFrames(
    AYEmulator& emu, const std::vector<std::array<RegisterFrame, 2>>& ticks, int chips)
{
    emu.ResetChip(0);
    emu.ResetChip(1);
    emu.ClearFilter();
    size_t t = 0;
    auto source = [&](std::array<RegisterFrame, 2>& frames) {
        if (t >= ticks.size())
            return 0;
        frames = ticks[t++];
        return chips;
    };
    return renderTicks(emu, source, static_cast<int>(ticks.size()), 1000);
}

uint64_t unitsPerTick(const AYEmulator& emu)
{
    return emu.Config().Settings().Optimization == OptimizationMode::ForQuality
        ? emu.Config().Derived().ChipStepsPerTick
        : emu.Config().Derived().SamplesPerTick;
}

TEST(ChannelSink, ListeningLeavesTheOutputAsItIsAndCoversEveryUnit)
{
    std::vector<std::array<RegisterFrame, 2>> ticks;
    SongFrames a(1), b(2);
    for (int i = 0; i < 150; ++i)
        ticks.push_back({ a.next(), b.next() });
    for (const Mode& m : modes) {
        for (int chips = 1; chips <= 2; ++chips) {
            SCOPED_TRACE(std::string(m.name) + " chips " + std::to_string(chips));
            AYEmulator emu;
            setMode(emu, m);
            const std::vector<uint8_t> alone = renderFrames(emu, ticks, chips);
            RecordingSink sink;
            emu.SetChannelSink(&sink);
            EXPECT_EQ(renderFrames(emu, ticks, chips), alone);
            const uint64_t expected = ticks.size() * unitsPerTick(emu);
            EXPECT_EQ(sink.units[0], expected);
            EXPECT_EQ(sink.units[1], chips == 2 ? expected : 0u);
            EXPECT_EQ(sink.unitsPerSample,
                m.mode == OptimizationMode::ForQuality ? emu.Config().Derived().StepIncrement : 1u << 16);
        }
    }
}

TEST(ChannelSink, HearsEachChannelApart)
{
    // Chip 1: A a square wave at full level, B silent, C a steady level 8
    // (tone and noise off). Chip 2: only B, steady at 12.
    RegisterFrame one, two;
    one.ToneA = 100;
    one.Mixer = 0x3E;
    one.AmplitudeA = 15;
    one.AmplitudeB = 0;
    one.AmplitudeC = 8;
    two.Mixer = 0x3F;
    two.AmplitudeB = 12;
    const std::vector<std::array<RegisterFrame, 2>> ticks(20, { one, two });
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        AYEmulator emu;
        setMode(emu, m);
        RecordingSink sink;
        emu.SetChannelSink(&sink);
        renderFrames(emu, ticks, 2);
        const auto& a = sink.levels[0][0];
        const int16_t full = static_cast<int16_t>(YMLevels[31] >> 1);
        ASSERT_EQ(a.size(), 2u); // low and high only
        EXPECT_NEAR(static_cast<double>(a.at(full)) / static_cast<double>(sink.units[0]), 0.5, 0.02);
        EXPECT_EQ(a.at(0) + a.at(full), sink.units[0]);
        // B's tone is off: it stays at its DAC level for amplitude 0 whatever the tone does.
        EXPECT_EQ(sink.levels[0][1].size(), 1u);
        EXPECT_EQ(sink.levels[0][2].size(), 1u);
        EXPECT_EQ(sink.levels[0][2].begin()->first, static_cast<int16_t>(YMLevels[17] >> 1));
        EXPECT_EQ(sink.levels[1][1].size(), 1u);
        EXPECT_EQ(sink.levels[1][1].begin()->first, static_cast<int16_t>(YMLevels[25] >> 1));
        EXPECT_EQ(sink.levels[1][0].begin()->first, sink.levels[1][2].begin()->first); // A, C alike
    }
}

TEST(ChannelSink, TheTapSamplesRunsAtTheOutputRate)
{
    SoundTap tap;
    const uint32_t perSample = 5u << 15; // 2.5 units a sample
    tap.channelRun(0, 5, perSample, { 100, 0, 7 }); // 2 samples
    tap.channelRun(0, 4, perSample, { 200, 0, 7 }); // 1 sample, 1.5 units left over
    tap.channelRun(0, 1, perSample, { 300, 0, 7 }); // completes one more
    tap.channelRun(1, 1, perSample, { 9, 9, 9 }); // not a whole sample yet
    tap.publish(nullptr, 0, 16, 2, {});
    SoundPicture p;
    ASSERT_TRUE(tap.take(p));
    const auto& a = p.channels[0];
    constexpr size_t N = SoundPicture::Samples;
    EXPECT_EQ(a[N - 1], 300);
    EXPECT_EQ(a[N - 2], 200);
    EXPECT_EQ(a[N - 3], 100);
    EXPECT_EQ(a[N - 4], 100);
    EXPECT_EQ(a[N - 5], 0);
    EXPECT_EQ(p.channels[2][N - 1], 7);
    EXPECT_EQ(p.channels[3][N - 1], 0);

    // A run longer than the history leaves only its level, whatever came before;
    // the ring's wrap keeps the order.
    tap.channelRun(1, 3 * N, 1u << 16, { 1, 2, 3 });
    tap.channelRun(1, 10, 1u << 16, { 4, 5, 6 });
    tap.publish(nullptr, 0, 16, 2, {});
    ASSERT_TRUE(tap.take(p));
    EXPECT_EQ(p.channels[3][0], 1);
    EXPECT_EQ(p.channels[3][N - 11], 1);
    EXPECT_EQ(p.channels[3][N - 10], 4);
    EXPECT_EQ(p.channels[5][N - 1], 6);
    EXPECT_EQ(p.channels[0][N - 1], 300); // chip 1 untouched
}

} // namespace
