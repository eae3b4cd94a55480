// The emulator as the audio engine drives it: settings, derived values,
// ticks across buffers, chips summed, output formats, level table changes and
// sample-exact agreement with the step-by-step reference renderer.
#include <gtest/gtest.h>

#include "core/player.h"
#include "reference_renderer.h"
#include "song_frames.h"
#include "sound/ay_emulator.h"

#include <cstring>
#include <vector>

using namespace zk;
using zk::test::ReferenceRenderer;
using zk::test::SongFrames;

namespace {

// The song is fixed by its seed, so tests name a seed instead of storing registers, and two chips
// get different seeds to play different music.
std::vector<RegisterFrame> song(int ticks, uint32_t seed = 1)
{
    SongFrames gen(seed);
    std::vector<RegisterFrame> v;
    for (int i = 0; i < ticks; ++i)
        v.push_back(gen.next());
    return v;
}

// Renders frames (one or two chips) through renderTicks in chunks.
std::vector<uint8_t> render(
    AYEmulator& emu, const std::vector<RegisterFrame>& a, const std::vector<RegisterFrame>& b, size_t chunk)
{
    // Both chips and the filter history start afresh, so one emulator can render several times in
    // a test and its results compare sample by sample. ResetChip also drops a tick left
    // unfinished.
    emu.ResetChip(0);
    emu.ResetChip(1);
    emu.ClearFilter();
    size_t t = 0;
    // The return value is the number of chips playing in this tick, and 0 ends the song. An empty
    // b means one chip and leaves frames[1] alone. Otherwise b is read with a's index, so it must
    // be at least as long as a.
    auto source = [&](std::array<RegisterFrame, 2>& frames) {
        if (t >= a.size())
            return 0;
        frames[0] = a[t];
        if (!b.empty())
            frames[1] = b[t];
        ++t;
        return b.empty() ? 1 : 2;
    };
    return renderTicks(emu, source, static_cast<int>(a.size()), chunk);
}

std::vector<int16_t> samples16(const std::vector<uint8_t>& bytes)
{
    // Copying the bytes avoids reading the vector through a misaligned or wrongly typed pointer.
    // An odd last byte would be dropped by the division.
    std::vector<int16_t> v(bytes.size() / 2);
    std::memcpy(v.data(), bytes.data(), v.size() * 2);
    return v;
}

// One row of settings that apply() puts on an emulator. The order is passed on even when the
// filter is off.
struct Config {
    const char* name;
    OptimizationMode mode;
    bool filter;
    int order;
    int bits;
    int channels;
    int ticks; // for the reference comparison, which filters the slow way
};

// Tests pick rows 0, 1 and 4 by index, as plain quality, filtered quality and performance, so new
// rows belong at the end. The fir512 row has few ticks because the direct sum takes 513 products
// per chip step: 6 ticks of 4480 steps already make about 13.8 million per channel and chip.
const Config configs[] = {
    { "quality", OptimizationMode::ForQuality, false, 32, 16, 2, 100 },
    { "fir16", OptimizationMode::ForQuality, true, 16, 16, 2, 60 },
    { "fir64 8-bit mono", OptimizationMode::ForQuality, true, 64, 8, 1, 60 },
    { "fir512", OptimizationMode::ForQuality, true, 512, 16, 2, 6 },
    { "performance", OptimizationMode::ForPerformance, false, 32, 16, 2, 100 },
    { "performance 8-bit mono", OptimizationMode::ForPerformance, false, 32, 8, 1, 100 },
    // The formats the rows above leave out, through the filtered steps.
    { "fir32 16-bit mono", OptimizationMode::ForQuality, true, 32, 16, 1, 30 },
    { "fir32 8-bit stereo", OptimizationMode::ForQuality, true, 32, 8, 2, 30 },
};

// Sample rate, chip clock and tick rate are not touched, so a test that needs other values sets
// them itself.
void apply(AYEmulator& emu, const Config& c)
{
    emu.Config().SetOptimization(c.mode);
    emu.Config().SetFilter(c.filter, c.order);
    emu.Config().SetSampleBits(c.bits);
    emu.Config().SetChannelCount(c.channels);
}

} // namespace

TEST(Emulator, DerivedValuesRoundToNearestEven)
{
    AYEmulator emu;
    // The increment is chip steps per sample in 16.16 fixed point, a step being 8 clocks: 1750000
    // / 8 / 44100 = 4.9603, times 65536 = 325079.4.
    EXPECT_EQ(emu.Config().Derived().StepIncrement, 325079u);
    EXPECT_EQ(emu.Config().Derived().ChipStepsPerTick, 4480u);
    EXPECT_EQ(emu.Config().Derived().SamplesPerTick, 903u);
    EXPECT_EQ(emu.Config().Derived().MarkSpacing, 452u);
    EXPECT_EQ(emu.Config().Derived().SamplesPerBuffer, 4410u);
    // A filter of order n has n + 1 taps, so the default order 32 gives 33.
    EXPECT_EQ(emu.Config().FilterCoefficients().size(), 33u);

    emu.Config().SetChipFreq(1773400);
    // The tick rate is in thousandths of a hertz, so 50000 is 50 ticks a second. With 1773400 / 8
    // = 221675 steps a second that makes 4433.5 steps per tick, a tie that shows the rounding
    // rule.
    emu.Config().SetIntFreq(50000);
    emu.Config().SetSampleRate(48000);
    EXPECT_EQ(emu.Config().Derived().ChipStepsPerTick, 4434u); // 4433.5 rounds to even
    EXPECT_EQ(emu.Config().Derived().SamplesPerTick, 960u);
    EXPECT_EQ(emu.Config().Derived().MarkSpacing, 480u);
    // 221675 / 48000 = 4.61823 steps per sample, times 65536 = 302660.3.
    EXPECT_EQ(emu.Config().Derived().StepIncrement, 302660u);
    emu.Config().SetIntFreq(2000000);
    EXPECT_EQ(emu.Config().Derived().ChipStepsPerTick, 111u); // 110.8
    // 1000000 / 8 = 125000 steps a second over 2000 ticks is 62.5. This tie goes down to 62 where
    // the one above went up to 4434, so rounding halves upwards would fail here.
    emu.Config().SetChipFreq(1000000);
    EXPECT_EQ(emu.Config().Derived().ChipStepsPerTick, 62u); // 62.5 rounds to even
}

TEST(Emulator, SettersIgnoreValuesOutOfRange)
{
    AYEmulator emu;
    // The getters below read through this one reference, so it has to show the live settings. A
    // copy would keep its first values and fail the accepted cases.
    const auto& s = emu.Config().Settings();
    const struct {
        const char* what;
        std::function<void(int)> set;
        std::function<int()> get;
        // For ranges, the accepted values are both ends and then one from inside, and the ignored
        // ones lie just outside. SetBufferLength takes two values, so its rows pass 0, which is
        // out of range, for the one not being tested.
        std::vector<int> accepted, ignored;
    } cases[] = {
        { "rate", [&](int v) { emu.Config().SetSampleRate(v); }, [&] { return s.SampleRate; },
            { 8000, 96000, 22050 }, { 7999, 96001, 0, -44100 } },
        { "bits", [&](int v) { emu.Config().SetSampleBits(v); }, [&] { return s.SampleBit; }, { 8, 16 },
            { 0, 12, 24, 32 } },
        { "channels", [&](int v) { emu.Config().SetChannelCount(v); }, [&] { return s.NumberOfChannels; },
            { 1, 2 }, { 0, 3, -1 } },
        { "clock", [&](int v) { emu.Config().SetChipFreq(v); }, [&] { return s.AY_Freq; },
            { 1000000, 3546800, 1773400 }, { 999999, 3546801, 0 } },
        { "tick", [&](int v) { emu.Config().SetIntFreq(v); }, [&] { return s.Interrupt_Freq; },
            { 1000, 2000000, 50000 }, { 999, 2000001, 0 } },
        { "order", [&](int v) { emu.Config().SetFilter(true, v); }, [&] { return s.FilterQ; },
            { 16, 512, 64 }, { 8, 1024, 48, 0, -16 } },
        { "chip", [&](int v) { emu.Config().SetChipType(v); }, [&] { return s.ChipType; }, { 1, 2 },
            { 0, 3 } },
        { "buffer ms", [&](int v) { emu.Config().SetBufferLength(v, 0); }, [&] { return s.BufLen_ms; },
            { 5, 2000, 40 }, { 4, 2001 } },
        { "buffers", [&](int v) { emu.Config().SetBufferLength(0, v); }, [&] { return s.NumberOfBuffers; },
            { 2, 10, 4 }, { 1, 11 } },
        { "allocation", [&](int v) { emu.Config().SetChannelAllocation(v); },
            [&] { return s.StdChannelsAllocation; }, { 0, 6, 9 }, { -1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int v : c.accepted) {
            c.set(v);
            EXPECT_EQ(c.get(), v);
        }
        // The last accepted value must survive the bad ones. For the rate it is 22050, not an end
        // of the range, so a setter that clamped 7999 to 8000 would be caught as well.
        const int kept = c.get();
        for (int v : c.ignored) {
            c.set(v);
            EXPECT_EQ(c.get(), kept);
        }
    }
    // Extremes keep every derived value usable.
    emu.Config().SetSampleRate(96000);
    // Lowest clock, highest sample rate and highest tick rate together give the fewest steps per
    // sample and per tick.
    emu.Config().SetChipFreq(1000000);
    emu.Config().SetIntFreq(2000000);
    emu.Config().SetBufferLength(2000, 10);
    // 125000 steps over 96000 samples is 1.302, times 65536 about 85333. At 65536 or more a sample
    // spans at least one whole chip step, so there is always something to average.
    EXPECT_GE(emu.Config().Derived().StepIncrement, 65536u);
    EXPECT_GE(emu.Config().Derived().MarkSpacing, 1u);

    emu.Config().InitEmulator(1, 3, 4); // bad format falls back to 44100 / 2 / 16
    EXPECT_EQ(s.SampleRate, 44100);
    EXPECT_EQ(s.NumberOfChannels, 2);
    EXPECT_EQ(s.SampleBit, 16);
    // The cases above left the order at 64 and the allocation at 9, and the clock was last set to
    // 1000000, so these three checks show that InitEmulator restores defaults and not only the
    // format.
    EXPECT_EQ(s.FilterQ, 32);
    EXPECT_EQ(s.AY_Freq, 1750000);
    EXPECT_EQ(s.StdChannelsAllocation, 1);
}

TEST(Emulator, MatchesTheReferenceInEveryMode)
{
    for (const auto& c : configs) {
        const auto a = song(c.ticks, 1);
        // A second seed makes the chips differ; with equal songs, mixing the same chip twice would
        // go unnoticed.
        const auto b = song(c.ticks, 7);
        for (int chips = 1; chips <= 2; ++chips) {
            SCOPED_TRACE(std::string(c.name) + (chips == 2 ? " two chips" : " one chip"));
            AYEmulator emu;
            // The settings are in place before the reference is built from the emulator, so both
            // sides work from the same ones.
            apply(emu, c);
            ReferenceRenderer ref(emu);
            const auto expected = chips == 2 ? ref.render(a, b) : ref.render(a);
            const auto got = render(emu, a, chips == 2 ? b : std::vector<RegisterFrame> {}, 0);
            ASSERT_EQ(got.size(), expected.size());
            // Two empty results would compare equal, so the length is checked first. A tick gives
            // about 903 frames, and 800 leaves a margin: 100 ticks of 16-bit stereo must exceed
            // 320000 bytes.
            ASSERT_GT(got.size(), size_t(c.ticks) * 800 * (c.bits / 8) * c.channels);
            EXPECT_TRUE(got == expected);
        }
    }
}

TEST(Emulator, SettingsChangedBetweenRendersReachTheRenderer)
{
    // The renderer keeps its own filter and tables; a change made between
    // two renders is taken up, as a fresh emulator with those settings has it.
    auto change = [](EmulatorConfig& c) {
        c.SetFilter(true, 64);
        c.SetSampleRate(48000);
        c.SetChannelAllocation(0);
    };
    const auto a = song(8, 3);
    AYEmulator emu;
    emu.Config().SetFilter(true, 16);
    // This render makes the emulator work with order 16 and the default rate. Without it nothing
    // stale could exist and the comparison below would prove little.
    const auto before = render(emu, a, {}, 0);
    change(emu.Config());
    const auto got = render(emu, a, {}, 0);
    AYEmulator fresh;
    change(fresh.Config());
    EXPECT_TRUE(got == render(fresh, a, {}, 0));
    // The rate alone changes the length, from about 903 to about 983 frames per tick, so equal
    // sizes would mean that the new rate was not taken up.
    EXPECT_NE(got.size(), before.size());
}

TEST(Emulator, RandomRegistersMatchTheReference)
{
    // Any register values, short periods and shape writes on most ticks:
    // every corner of the batched counters against single steps.
    uint32_t seed = 12345;
    auto random = [&] {
        // The multiplication wraps at 32 bits by design, and the fixed seed gives the same
        // registers on each run. In such a generator the low bits repeat after very few calls, so
        // the lowest eight are thrown away.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    auto frames = [&](int ticks) {
        std::vector<RegisterFrame> v(ticks);
        for (auto& f : v) {
            // Half of the frames get tiny periods, zero included: tone A 0 to 7, tone C 0 to 2 and
            // the envelope 0 to 3. Counters then run out within a few steps, or several times
            // inside one sample.
            const bool small = random() % 2;
            f.ToneA = static_cast<uint16_t>(small ? random() % 8 : random());
            f.ToneB = static_cast<uint16_t>(random() % 300);
            f.ToneC = static_cast<uint16_t>(small ? random() % 3 : random() % 5000);
            f.Noise = static_cast<uint8_t>(random());
            f.Mixer = static_cast<uint8_t>(random());
            f.AmplitudeA = static_cast<uint8_t>(random());
            // Bit 4 hands the channel's level to the envelope, so channel B follows it in each
            // frame while A and C do so by chance.
            f.AmplitudeB = static_cast<uint8_t>(random() | 0x10);
            f.AmplitudeC = static_cast<uint8_t>(random());
            f.EnvelopePeriod = static_cast<uint16_t>(small ? random() % 4 : random() % 400);
            f.EnvelopeShape = static_cast<uint8_t>(random());
            // A shape is written on two ticks of three on average, so some ticks restart the
            // envelope and others let it run on.
            f.EnvelopeShapeWritten = random() % 3 != 0;
        }
        return v;
    };
    for (const auto& c : { configs[0], configs[1], configs[4] }) {
        SCOPED_TRACE(c.name);
        const auto a = frames(40);
        const auto b = frames(40);
        // The two rates give about 4.96 and 19.84 chip steps per sample, so the batches have quite
        // different lengths.
        for (int rate : { 44100, 11025 }) {
            AYEmulator emu;
            apply(emu, c);
            emu.Config().SetSampleRate(rate);
            emu.Config().SetChannelAllocation(3);
            ReferenceRenderer ref(emu);
            // Buffers of 333 frames do not line up with the ticks: at 44100 a tick of about 903
            // frames is cut into 333, 333 and a rest, while at 11025 a buffer holds more than one
            // tick.
            EXPECT_TRUE(render(emu, a, b, 333) == ref.render(a, b)) << rate;
        }
    }
}

TEST(Emulator, PerformanceFormatsAndLongTicksMatchTheReference)
{
    // Every output format with two chips of their own periods, loud enough
    // to clip; ticks of 4410 samples span many internal chunks and, with
    // 2500-frame buffers, start and restart envelopes mid-buffer.
    auto shapes = [](std::vector<RegisterFrame> v, bool loud) {
        for (size_t t = 0; t < v.size(); ++t) {
            // Ticks 1, 4, 7 and so on up to 22 write shapes 1, 4, 7, 10, 13, 0, 3 and 6, a mix of
            // rising and falling starts. The ticks between keep what the song wrote.
            if (t % 3 == 1) {
                v[t].EnvelopeShape = static_cast<uint8_t>(t % 16);
                v[t].EnvelopeShapeWritten = true;
            }
            if (loud)
                v[t].AmplitudeA = v[t].AmplitudeC = 15;
        }
        return v;
    };
    const auto a = shapes(song(24, 11), false);
    const auto b = shapes(song(24, 12), true);
    for (int bits : { 8, 16 }) {
        for (int channels : { 1, 2 }) {
            SCOPED_TRACE(std::to_string(bits) + "-bit, " + std::to_string(channels) + " channel(s)");
            AYEmulator emu;
            emu.Config().SetOptimization(OptimizationMode::ForPerformance);
            emu.Config().SetSampleBits(bits);
            emu.Config().SetChannelCount(channels);
            // Ten ticks a second make 44100 / 10 = 4410 samples per tick.
            emu.Config().SetIntFreq(10000);
            ReferenceRenderer ref(emu);
            const auto expected = ref.render(a, b);
            // With buffers of 2500 frames the first tick fills one and 1910 frames of the next, so
            // the second tick and its envelope start at frame 1910 of a buffer.
            for (size_t chunk : { size_t(0), size_t(2500) })
                EXPECT_TRUE(render(emu, a, b, chunk) == expected) << chunk;
            // The one-chip song gets a reference of its own, so nothing from the two-chip render
            // can carry over into it.
            ReferenceRenderer single(emu);
            EXPECT_TRUE(render(emu, b, {}, 2500) == single.render(b));
            // The top value has to occur in the expected output; otherwise the songs were too
            // quiet and the clipping was never exercised.
            if (bits == 8) {
                EXPECT_NE(std::find(expected.begin(), expected.end(), 255), expected.end());
            } else {
                const auto v = samples16(expected);
                EXPECT_NE(std::find(v.begin(), v.end(), 32767), v.end());
            }
        }
    }
}

TEST(Emulator, TickSplitAcrossBuffersGivesTheSameSamples)
{
    const auto a = song(40, 3);
    for (const auto& c : configs) {
        SCOPED_TRACE(c.name);
        AYEmulator emu;
        apply(emu, c);
        // More frames than the 36000 or so of the whole song, so no tick is split and this result
        // can serve as the standard.
        const auto whole = render(emu, a, {}, 1 << 20);
        // Size 1 cuts after each frame, 7 at odd places and 451 about halfway through a tick. 903
        // is nearly one tick, but in quality mode a tick lasts 4480 / 4.9603 = 903.17 samples, so
        // the cuts drift slowly against the ticks.
        for (size_t chunk : { 1u, 7u, 451u, 903u, 4410u }) {
            SCOPED_TRACE(chunk);
            EXPECT_TRUE(render(emu, a, {}, chunk) == whole);
        }
    }
}

TEST(Emulator, TickEndingAsTheBufferFillsIsComplete)
{
    for (auto mode : { OptimizationMode::ForQuality, OptimizationMode::ForPerformance }) {
        AYEmulator emu;
        emu.Config().SetOptimization(mode);
        emu.Config().SetChipFreq(1764000); // exactly 5 steps per sample
        emu.Config().SetIntFreq(49000); // 4500 steps, 900 samples per tick
        // An increment without a fraction makes the last step of the tick fall exactly on the end
        // of sample 900. With a fraction the tick could end between samples and the case under
        // test would not arise.
        ASSERT_EQ(emu.Config().Derived().StepIncrement, 5u << 16);
        ASSERT_EQ(emu.Config().Derived().SamplesPerTick, 900u);
        emu.ResetChip(0);
        std::vector<uint8_t> bytes(900 * 4);
        // Memory, capacity in frames and frames already filled. A frame takes 4 bytes in the
        // default 16-bit stereo.
        OutputBuffer out { bytes.data(), 900, 0 };
        RegisterFrame f;
        emu.BeginTick({ &f, 1 });
        // The tick and the buffer end together, and this must count as a finished tick. If a full
        // buffer were reported first, the caller would go on with a tick that has nothing left to
        // render.
        EXPECT_TRUE(emu.RenderTick(out));
        EXPECT_EQ(out.filled, 900u);
        EXPECT_FALSE(emu.TickUnfinished());

        // A buffer one frame short leaves the tick unfinished; the next
        // buffer finishes it with the one frame.
        emu.BeginTick({ &f, 1 });
        OutputBuffer shorter { bytes.data(), 899, 0 };
        EXPECT_FALSE(emu.RenderTick(shorter));
        EXPECT_TRUE(emu.TickUnfinished());
        OutputBuffer next { bytes.data(), 900, 0 };
        // The result is true because the tick is done, though 899 of the 900 frames are still
        // free. The caller can begin the next tick in the same buffer.
        EXPECT_TRUE(emu.RenderTick(next));
        EXPECT_EQ(next.filled, 1u);
        // A full buffer renders nothing and leaves the tick as it is.
        emu.BeginTick({ &f, 1 });
        OutputBuffer none { bytes.data(), 0, 0 };
        EXPECT_FALSE(emu.RenderTick(none));
        EXPECT_TRUE(emu.TickUnfinished());
    }
}

TEST(Emulator, TwoChipsAreSummed)
{
    // Quiet enough that the sum never clips.
    auto quiet = [](std::vector<RegisterFrame> v) {
        for (auto& f : v) {
            // The mask keeps levels 0 to 7 and clears bit 4, so the envelope cannot bring a
            // channel to full volume.
            f.AmplitudeA = f.AmplitudeA & 7;
            f.AmplitudeB = 6;
            f.AmplitudeC = f.AmplitudeC & 7;
        }
        return v;
    };
    const auto a = quiet(song(30, 2));
    const auto b = quiet(song(30, 5));
    for (const auto& c : { configs[0], configs[4] }) {
        SCOPED_TRACE(c.name);
        AYEmulator emu;
        apply(emu, c);
        const auto one = samples16(render(emu, a, {}, 0));
        const auto other = samples16(render(emu, b, {}, 0));
        const auto both = samples16(render(emu, a, b, 0));
        ASSERT_EQ(both.size(), one.size());
        // Averaging truncates the sum once instead of each part.
        const int slack = c.mode == OptimizationMode::ForQuality ? 1 : 0;
        bool nonzero = false;
        for (size_t i = 0; i < both.size(); ++i) {
            ASSERT_GE(both[i], one[i] + other[i]);
            ASSERT_LE(both[i], one[i] + other[i] + slack);
            nonzero = nonzero || (one[i] != 0 && other[i] != 0);
        }
        // Silence would meet both bounds, so at some sample both chips have to be heard.
        EXPECT_TRUE(nonzero);
    }
}

TEST(Emulator, VolumeZeroSilencesAndEightBitIsOffset)
{
    const auto a = song(20, 4);
    for (const auto& c : configs) {
        SCOPED_TRACE(c.name);
        AYEmulator emu;
        apply(emu, c);
        emu.Config().RebuildLevelTables(0);
        const auto bytes = render(emu, a, a, 0);
        // Counting in an empty result would give 0 of 0 and pass.
        ASSERT_FALSE(bytes.empty());
        // 8-bit samples are unsigned with their zero at 128. A 16-bit zero is two zero bytes, so
        // counting bytes works for both formats.
        const uint8_t silence = c.bits == 8 ? 128 : 0;
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), silence), std::ptrdiff_t(bytes.size()));
    }
    // Full level, everything off in the mixer (output 1): 8-bit tops out
    // near 255, 16-bit near 32767; two chips clip.
    RegisterFrame loud;
    loud.Mixer = 0x3F;
    loud.AmplitudeA = loud.AmplitudeB = loud.AmplitudeC = 15;
    // Three ticks are far more than the filter needs to settle: order 512 looks back 512 steps,
    // and one tick has 4480.
    const std::vector<RegisterFrame> frames(3, loud);
    for (const auto& c : configs) {
        SCOPED_TRACE(c.name);
        AYEmulator emu;
        apply(emu, c);
        emu.Config().RebuildLevelTables(64);
        const auto one = render(emu, frames, {}, 0);
        const auto two = render(emu, frames, frames, 0);
        // Offset of the last sample, one or two bytes from the end. In stereo that is the right
        // channel, and by then the filter has reached its constant level.
        const size_t last = one.size() - (c.bits == 8 ? 1 : 2);
        if (c.bits == 8) {
            EXPECT_GE(one[last], 250); // r = 32385 / m truncates
            EXPECT_EQ(two[last], 255);
        } else {
            int16_t v1, v2;
            std::memcpy(&v1, &one[last], 2);
            std::memcpy(&v2, &two[last], 2);
            EXPECT_GE(v1, 32700);
            EXPECT_EQ(v2, 32767);
        }
    }
}

TEST(Emulator, ResetChipAndEnvelopeWrites)
{
    AYEmulator emu;
    const auto a = song(5, 8);
    render(emu, a, a, 0);
    // The song must have moved the noise register away from its reset value, or the check after
    // the reset would show nothing.
    ASSERT_NE(emu.Chip(0).NoiseRegister, NoiseResetValue);
    // Half a tick, then a reset drops the rest of it.
    std::vector<uint8_t> bytes(400 * 4);
    OutputBuffer out { bytes.data(), 400, 0 };
    // The count is the number of chips, so the first two frames of the song go to chips 0 and 1
    // within a single tick. 400 frames hold less than half of it.
    emu.BeginTick({ a.data(), 2 });
    EXPECT_FALSE(emu.RenderTick(out));
    emu.ResetChip(0);
    emu.ResetChip(1);
    emu.ResetChip(2); // no such chip
    EXPECT_FALSE(emu.TickUnfinished());
    for (int chip = 0; chip < 2; ++chip) {
        const ChipState& s = emu.Chip(chip);
        // The extra parentheses keep the macro from splitting its arguments at the commas between
        // the braces.
        EXPECT_EQ(s.Tone, (std::array<uint16_t, 3> { 0, 0, 0 }));
        EXPECT_EQ(s.Mixer, 0);
        EXPECT_EQ(s.NoiseRegister, NoiseResetValue);
        EXPECT_EQ(s.EnvelopeShape, 0);
        EXPECT_EQ(s.EnvelopePosition, 0);
        EXPECT_FALSE(s.EnvelopeActive);
        EXPECT_EQ(s.ToneCounter, (std::array<uint32_t, 3> { 0, 0, 0 }));
        EXPECT_EQ(s.EnvelopeCounter, 0u);
    }
    // Only the low four bits count, so 0x1A is stored as 10. The write also starts the envelope at
    // position 32, and it must leave chip 0 inactive.
    emu.WriteEnvelopeShape(1, 0x1A);
    emu.WriteEnvelopeShape(-1, 4); // ignored
    EXPECT_EQ(emu.Chip(1).EnvelopeShape, 10);
    EXPECT_EQ(emu.Chip(1).EnvelopePosition, 32);
    EXPECT_TRUE(emu.Chip(1).EnvelopeActive);
    EXPECT_FALSE(emu.Chip(0).EnvelopeActive);
}

TEST(Emulator, TablesChangeBetweenTicks)
{
    AYEmulator emu;
    emu.Config().SetOptimization(OptimizationMode::ForPerformance);
    RegisterFrame loud;
    loud.Mixer = 0x3F;
    loud.AmplitudeA = 15;
    std::vector<uint8_t> bytes(903 * 4);
    // There is no chip reset between calls, so the second tick continues from the first and only
    // the tables differ. In performance mode a tick is exactly 903 frames here, so this buffer
    // always finishes it.
    auto tick = [&] {
        OutputBuffer out { bytes.data(), 903, 0 };
        emu.BeginTick({ &loud, 1 });
        EXPECT_TRUE(emu.RenderTick(out));
        return samples16(bytes);
    };
    // With the mixer off the level is constant, so the last sample stands for the whole tick.
    EXPECT_GT(tick().back(), 0);
    emu.Config().RebuildLevelTables(0);
    EXPECT_EQ(tick().back(), 0);
}

TEST(Emulator, PitchFollowsTheChipClock)
{
    // A tone of period P completes a cycle every 2P steps of clock / 8; a
    // saw (shape 8) of period E every 32E steps.
    for (auto mode : { OptimizationMode::ForQuality, OptimizationMode::ForPerformance }) {
        SCOPED_TRACE(static_cast<int>(mode));
        AYEmulator emu;
        emu.Config().SetOptimization(mode);
        emu.Config().SetFilter(false, 64);
        emu.Config().SetChannelCount(1);
        emu.Config().SetChipFreq(2000000);
        const int ticks = 49; // about one second
        // The modes round the length of a tick differently, so the time is taken from what each
        // renders: 49 x 5120 steps / 250000 = 1.00352 s in quality mode and 49 x 903 samples /
        // 44100 = 1.00333 s in performance mode.
        const double seconds = mode == OptimizationMode::ForQuality
            ? ticks * emu.Config().Derived().ChipStepsPerTick / 250000.0
            : ticks * emu.Config().Derived().SamplesPerTick / 44100.0;

        RegisterFrame tone;
        tone.ToneA = 250; // 2000000 / 16 / 250 = 500 Hz
        tone.Mixer = 0x3E;
        tone.AmplitudeA = 15;
        const auto t = samples16(render(emu, std::vector<RegisterFrame>(ticks, tone), {}, 0));
        int rises = 0;
        // Counting upward crossings of one threshold finds a cycle once, even if averaging puts a
        // sample of middling height on the edge.
        for (size_t i = 1; i < t.size(); ++i)
            rises += t[i - 1] < 4000 && t[i] >= 4000;
        EXPECT_NEAR(rises / seconds, 500.0, 2.0);

        std::vector<RegisterFrame> saw(ticks);
        for (auto& f : saw) {
            f.Mixer = 0x3F;
            f.AmplitudeA = 0x10;
            f.EnvelopePeriod = 25; // 2000000 / 256 / 25 = 312.5 Hz
        }
        // Only the first frame writes the shape. A write on each tick would restart the envelope
        // and spoil the count.
        saw[0].EnvelopeShape = 8;
        saw[0].EnvelopeShapeWritten = true;
        const auto s = samples16(render(emu, saw, {}, 0));
        int jumps = 0; // averaging may spread a jump over two samples
        // Shape 8 falls step by step and jumps up once per cycle. A rise of more than 1000 counts
        // only if the step before was not one too, so a jump spread over two samples counts once.
        // Looking two samples back is why i starts at 2.
        for (size_t i = 2; i < s.size(); ++i)
            jumps += s[i] - s[i - 1] > 1000 && s[i - 1] - s[i - 2] <= 1000;
        EXPECT_NEAR(jumps / seconds, 312.5, 2.0);
    }
}

TEST(Emulator, ExtremeRatesMatchTheReference)
{
    const struct {
        int rate, clock, tick, ticks;
    } cases[] = {
        { 96000, 1000000, 50000, 10 }, // barely more than one step per sample
        { 8000, 3546800, 48828, 10 }, // 55 steps per sample
        { 44100, 1750000, 2000000, 200 }, // 110 steps per tick
        { 22050, 1000000, 1000, 1 }, // a tick of a second
    };
    // The songs must be as long as the largest tick count in the table, since the cases take their
    // frames from the front.
    const auto a = song(200, 21);
    const auto b = song(200, 22);
    for (const auto& c : configs) {
        // Order 512 is left out for time: the direct sum would take 513 products for each of the
        // 125000 steps in the one-second tick.
        if (c.order == 512)
            continue;
        for (const auto& x : cases) {
            SCOPED_TRACE(
                std::string(c.name) + " rate " + std::to_string(x.rate) + " tick " + std::to_string(x.tick));
            AYEmulator emu;
            apply(emu, c);
            emu.Config().SetSampleRate(x.rate);
            emu.Config().SetChipFreq(x.clock);
            emu.Config().SetIntFreq(x.tick);
            const std::vector<RegisterFrame> fa(a.begin(), a.begin() + x.ticks),
                fb(b.begin(), b.begin() + x.ticks);
            ReferenceRenderer ref(emu);
            // A buffer of 1000 frames is a small part of the 22050-frame tick, but holds about 45
            // ticks of the 2000000 case.
            EXPECT_TRUE(render(emu, fa, fb, 1000) == ref.render(fa, fb));
        }
    }
}

TEST(Emulator, FirstSamplesFromTheStepsByHand)
{
    // Default clock and rate: 325079 / 65536 = 4.96 chip steps per sample,
    // so quality samples average 4, 5, 5, 5 steps. "ABC" YM at full volume:
    // channel A at amplitude 15 weighs 19076 (16-bit) or 73 (8-bit) on the
    // left and 973 or 4 on the right. Tone period 1 sounds on odd steps; the
    // noise (period 1) first shifts on step 2 and then outputs bit 16 of
    // 0x1FFFE, so only step 1 is silent. Performance mode flips the tone on
    // odd step counts: 4, 5, 5, 5 steps give 0, 1, 0, 1.
    constexpr uint8_t toneA = 0x3E, noiseA = 0x37;
    // The four quality samples cover steps 1-4, 5-9, 10-14 and 15-19, in which the tone sounds on
    // 2, 3, 2 and 3 steps: 19076 x 2 / 4 = 9538, 19076 x 3 / 5 = 11445, 19076 x 2 / 5 = 7630. In
    // 8-bit the offset of 128 is added after truncating: 73 x 2 / 4 = 36, giving 164.
    const struct {
        const char* what;
        OptimizationMode mode;
        int bits;
        uint8_t mixer;
        std::array<int, 4> left, right;
    } cases[] = {
        { "quality tone", OptimizationMode::ForQuality, 16, toneA, { 9538, 11445, 7630, 11445 },
            { 486, 583, 389, 583 } },
        { "quality tone 8-bit", OptimizationMode::ForQuality, 8, toneA, { 164, 171, 157, 171 },
            { 130, 130, 129, 130 } },
        { "quality noise", OptimizationMode::ForQuality, 16, noiseA, { 14307, 19076, 19076, 19076 },
            { 729, 973, 973, 973 } },
        { "performance tone", OptimizationMode::ForPerformance, 16, toneA, { 0, 19076, 0, 19076 },
            { 0, 973, 0, 973 } },
        { "performance tone 8-bit", OptimizationMode::ForPerformance, 8, toneA, { 128, 201, 128, 201 },
            { 128, 132, 128, 132 } },
        { "performance noise", OptimizationMode::ForPerformance, 16, noiseA, { 19076, 19076, 19076, 19076 },
            { 973, 973, 973, 973 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AYEmulator emu;
        emu.Config().SetOptimization(c.mode);
        emu.Config().SetFilter(false, 32);
        emu.Config().SetSampleBits(c.bits);
        emu.Config().RebuildLevelTables(64);
        emu.ResetChip(0);
        RegisterFrame f;
        f.ToneA = 1;
        f.Noise = 1;
        f.Mixer = c.mixer;
        f.AmplitudeA = 15;
        emu.BeginTick({ &f, 1 });
        // Room for four frames of the widest format; 8-bit stereo uses only the first half.
        std::vector<uint8_t> bytes(4 * 4);
        OutputBuffer out { bytes.data(), 4, 0 };
        // Four frames are a tiny part of the tick, so it stays unfinished.
        EXPECT_FALSE(emu.RenderTick(out));
        for (int i = 0; i < 4; ++i) {
            int l, r;
            // Left comes before right in a frame, which is 4 bytes in 16-bit and 2 bytes in 8-bit.
            if (c.bits == 16) {
                int16_t v[2];
                std::memcpy(v, &bytes[4 * i], 4);
                l = v[0];
                r = v[1];
            } else {
                l = bytes[2 * i];
                r = bytes[2 * i + 1];
            }
            EXPECT_EQ(l, c.left[i]) << i;
            EXPECT_EQ(r, c.right[i]) << i;
        }
    }
}
