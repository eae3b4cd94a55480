// The one player driver: the song-end rule of a Turbo Sound pair whose songs
// differ in length, passes, the tick limit, the channels heard, and that the
// stems it renders add up to the mix.
#include "playback_test_support.h"

#include "core/song_time.h"
#include "sound/tick_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zk {
namespace {

bool sameRegisters(const RegisterFrame& a, const RegisterFrame& b)
{
    return a.registers() == b.registers() && a.EnvelopeShapeWritten == b.EnvelopeShapeWritten;
}

// The tick (1-based call of StepModule) on which a song first wraps.
int wrapTick(const TModule& module)
{
    auto m = CloneModule(module);
    PlayerEngine player;
    player.SelectPlayer(m.get(), 1);
    player.SetDelay(m->Speed);
    player.SetCurrentPosition(0);
    player.ResetPlayer(true);
    for (int t = 1;; ++t)
        if (player.StepModule() == StepSongLooped)
            return t;
}

// Chip 2's song is the shorter: from the tick its song wraps it plays the
// frame computed on that tick with amplitudes 0 and no shape write, and keeps
// showing the position where it ended; chip 1 plays on unchanged; the play
// ends the tick before chip 1 wraps.
TEST(TickDriver, ShorterChipOfAPairPlaysItsWrappedFrameSilenced)
{
    auto first = test::makeSong();
    auto second = test::makePartner();
    const int firstWrap = wrapTick(*first);
    const int secondWrap = wrapTick(*second);
    ASSERT_LT(secondWrap, firstWrap);

    // Each song alone, straight through the player.
    auto m1 = CloneModule(*first), m2 = CloneModule(*second);
    PlayerEngine alone;
    for (auto [m, chip] : { std::pair { m1.get(), 1 }, std::pair { m2.get(), 2 } }) {
        alone.SelectPlayer(m, chip);
        alone.SetDelay(m->Speed);
        alone.SetCurrentPosition(0);
        alone.ResetPlayer(true);
    }

    OfflineSong song(*first, second.get(), 1);
    TickDriver& driver = song.Driver();
    ASSERT_EQ(driver.Chips(), 2);
    RegisterFrame ended;
    uint32_t endedAt = 0;
    int ticks = 0;
    while (driver.NextTick()) {
        const int t = ++ticks;
        ASSERT_LT(t, firstWrap);
        alone.SelectPlayer(m1.get(), 1);
        alone.StepModule();
        EXPECT_TRUE(sameRegisters(driver.Frame(1), alone.frame(1))) << "tick " << t;
        EXPECT_FALSE(driver.Finished(1));
        if (t < secondWrap) {
            alone.SelectPlayer(m2.get(), 2);
            alone.StepModule();
            EXPECT_TRUE(sameRegisters(driver.Frame(2), alone.frame(2))) << "tick " << t;
            endedAt = PackPosition(alone.state(2));
            EXPECT_EQ(driver.Positions()[1], endedAt);
        } else if (t == secondWrap) {
            alone.SelectPlayer(m2.get(), 2);
            alone.StepModule();
            ended = alone.frame(2);
            test::silenceFrame(ended);
            EXPECT_TRUE(driver.Finished(2));
            EXPECT_NE(ended.registers(), RegisterFrame {}.registers());
        }
        if (t >= secondWrap) {
            EXPECT_TRUE(sameRegisters(driver.Frame(2), ended)) << "tick " << t;
            EXPECT_EQ(driver.Positions()[1], endedAt) << "tick " << t;
        }
    }
    EXPECT_EQ(ticks, firstWrap - 1);
    EXPECT_TRUE(driver.AllFinished());
    EXPECT_FALSE(driver.NextTick());
}

TEST(TickDriver, PassesTickLimitAndHeardChannels)
{
    auto m = test::makeSong();
    const int length = SongLength(*m);
    struct Case {
        int passes;
        int64_t limit;
        uint8_t heard;
        int64_t expectedTicks; // -1: longer than one pass
    } cases[] = {
        { 1, -1, 7, wrapTick(*m) - 1 },
        { 2, -1, 7, -1 },
        { 1000, 100, 7, 100 },
        { 1, 10, 2, 10 },
        { 1, 10, 5, 10 },
    };
    for (const Case& c : cases) {
        OfflineSong song(*m, nullptr, c.passes);
        OfflineSong full(*m, nullptr, c.passes);
        TickDriver& d = song.Driver();
        d.SetTickLimit(c.limit);
        d.SetHeardChannels(1, c.heard);
        full.Driver().SetTickLimit(c.limit);
        int64_t ticks = 0;
        while (d.NextTick()) {
            ++ticks;
            ASSERT_TRUE(full.Driver().NextTick());
            RegisterFrame f = full.Driver().Frame(1);
            if (!(c.heard & 1))
                f.AmplitudeA = 0;
            if (!(c.heard & 2))
                f.AmplitudeB = 0;
            if (!(c.heard & 4))
                f.AmplitudeC = 0;
            ASSERT_TRUE(sameRegisters(d.Frame(1), f)) << "tick " << ticks;
        }
        EXPECT_EQ(d.Chips(), 1);
        if (c.expectedTicks >= 0)
            EXPECT_EQ(ticks, c.expectedTicks) << "passes " << c.passes << " limit " << c.limit;
        else
            EXPECT_GT(ticks, length + 1);
        EXPECT_EQ(d.Ticks(), ticks);
    }
}

// A module whose pair partner has nothing to play runs on one chip.
TEST(TickDriver, EmptyPartnerIsNotPlayed)
{
    auto m = test::makeSong();
    auto partner = test::makePartner();
    partner->Positions.Length = 0;
    OfflineSong song(*m, partner.get(), 1);
    EXPECT_EQ(song.Driver().Chips(), 1);
}

struct StemMode {
    const char* name;
    OptimizationMode mode;
    bool filter;
    int bits, channels;
    bool pair;
};

class Stems : public ::testing::TestWithParam<StemMode> { };

std::vector<uint8_t> renderHeard(const StemMode& c, TModule& a, TModule* b, std::array<uint8_t, 2> heard)
{
    AYEmulator emulator;
    emulator.Config().InitEmulator(44100, c.channels, c.bits);
    emulator.Config().SetOptimization(c.mode);
    emulator.Config().SetFilter(c.filter, 64);
    emulator.Config().RebuildLevelTables(56);
    OfflineSong song(a, b, 1);
    song.Driver().SetTickLimit(300);
    song.Driver().SetHeardChannels(1, heard[0]);
    song.Driver().SetHeardChannels(2, heard[1]);
    std::vector<uint8_t> pcm;
    std::vector<uint8_t> buffer(4096 * static_cast<size_t>(emulator.Config().Derived().FrameBytes));
    for (;;) {
        OutputBuffer out { buffer.data(), 4096, 0 };
        const size_t n = RenderDriven(emulator, song.Driver(), out);
        if (n == 0)
            break;
        pcm.insert(pcm.end(), buffer.begin(),
            buffer.begin() + static_cast<ptrdiff_t>(n * emulator.Config().Derived().FrameBytes));
    }
    return pcm;
}

int sampleAt(const std::vector<uint8_t>& pcm, size_t i, int bits)
{
    if (bits == 8)
        return pcm[i] - 128;
    return static_cast<int16_t>(pcm[2 * i] | pcm[2 * i + 1] << 8);
}

// Each stem is the song with all but one channel silent; the stems add up to
// the mix, sample for sample, within the rounding of each, wherever the mix
// does not clip.
TEST_P(Stems, AddUpToTheMix)
{
    const StemMode& c = GetParam();
    auto a = test::makeSong();
    auto b = test::makePartner();
    TModule* partner = c.pair ? b.get() : nullptr;
    const std::vector<uint8_t> mix = renderHeard(c, *a, partner, { 7, 7 });
    const size_t samples = mix.size() * 8 / static_cast<size_t>(c.bits);
    ASSERT_GT(samples, 10000u);
    std::vector<int> sum(samples, 0);
    int stems = 0;
    for (int chip = 0; chip < (c.pair ? 2 : 1); ++chip)
        for (int channel = 0; channel < 3; ++channel) {
            std::array<uint8_t, 2> heard {};
            heard[static_cast<size_t>(chip)] = static_cast<uint8_t>(1 << channel);
            const std::vector<uint8_t> stem = renderHeard(c, *a, partner, heard);
            ASSERT_EQ(stem.size(), mix.size());
            ++stems;
            for (size_t i = 0; i < samples; ++i)
                sum[i] += sampleAt(stem, i, c.bits);
        }
    // The mix of a pair can reach full scale and clip where the stems do not.
    const int top = c.bits == 8 ? 127 : 32767;
    int worst = 0;
    size_t heard = 0, clipped = 0;
    for (size_t i = 0; i < samples; ++i) {
        const int m = sampleAt(mix, i, c.bits);
        if (m >= top || m <= -top - 1) {
            ++clipped;
            continue;
        }
        worst = std::max(worst, std::abs(sum[i] - m));
        heard += m != 0;
    }
    EXPECT_GT(heard, samples / 2);
    EXPECT_LT(clipped, samples / 20);
    // Each render rounds once, the filter once more.
    EXPECT_LE(worst, stems + 1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Modes, Stems,
    ::testing::Values(StemMode { "fir", OptimizationMode::ForQuality, true, 16, 2, false },
        StemMode { "nofilter", OptimizationMode::ForQuality, false, 16, 2, false },
        StemMode { "performance", OptimizationMode::ForPerformance, false, 16, 2, false },
        StemMode { "mono8", OptimizationMode::ForQuality, true, 8, 1, false },
        StemMode { "pair", OptimizationMode::ForQuality, true, 16, 2, true }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zk
