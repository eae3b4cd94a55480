// The generators' step rules: envelope shapes, noise, period 0.
#include <gtest/gtest.h>

#include "sound/chip_batch.h"
#include "sound/chip_rules.h"

#include <vector>

using namespace zk;

namespace {

std::vector<int> down() // 31..0
{
    std::vector<int> v;
    for (int i = 31; i >= 0; --i)
        v.push_back(i);
    return v;
}

std::vector<int> up() // 0..31
{
    std::vector<int> v;
    for (int i = 0; i <= 31; ++i)
        v.push_back(i);
    return v;
}

std::vector<int> hold(int value, int n)
{
    return std::vector<int>(n, value);
}

// Glues ramps and holds end to end, so that an expected envelope reads as its phases: down() and
// hold(0, 40) give 32 + 40 = 72 positions.
std::vector<int> join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> v;
    for (const auto& p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

// Envelope positions of the first n steps after writing `shape`, with the
// rule running every step (period 1).
std::vector<int> quality(int shape, size_t n, uint16_t period = 1)
{
    ChipState s;
    s.EnvelopePeriod = period;
    // The write leaves the position one outside the ramp, so the first step already lands on 0 or
    // 31 and the start value itself is not recorded.
    writeEnvelopeShape(s, shape);
    std::vector<int> v;
    while (v.size() < n) {
        qualityStep(s);
        v.push_back(s.EnvelopePosition);
    }
    return v;
}

} // namespace

TEST(EnvelopeShapes, EveryShapeAsASequence)
{
    const auto fallHold = join({ down(), hold(0, 40) });
    const auto riseDrop = join({ up(), hold(0, 40) });
    const std::vector<int> fallFall = join({ down(), down(), down() });
    const std::vector<int> riseRise = join({ up(), up(), up() });
    const auto fallRise = join({ down(), up(), down(), up() });
    const auto riseFall = join({ up(), down(), up(), down() });
    const auto fallTop = join({ down(), hold(31, 40) });
    const auto riseTop = join({ up(), hold(31, 40) });
    const struct {
        int shape;
        const std::vector<int>& expected;
    } cases[] = { { 0, fallHold }, { 1, fallHold }, { 2, fallHold }, { 3, fallHold }, { 4, riseDrop },
        { 5, riseDrop }, { 6, riseDrop }, { 7, riseDrop }, { 8, fallFall }, { 9, fallHold }, { 10, fallRise },
        { 11, fallTop }, { 12, riseRise }, { 13, riseTop }, { 14, riseFall }, { 15, riseDrop } };
    // The expected sequence also sets how many steps run: 72 for the shapes that settle, which
    // shows them staying put for 40 steps, and 96 or 128 for the repeating ones, which shows what
    // happens at each ramp's end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        EXPECT_EQ(quality(c.shape, c.expected.size()), c.expected);
    }
}

TEST(EnvelopeShapes, PeriodHoldsEachPositionAndZeroActsAsOne)
{
    // Period 3: each position lasts three steps, starting at once.
    const auto v = quality(13, 12, 3);
    EXPECT_EQ(v, (std::vector<int> { 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3 }));
    // 130 steps cover four ramps of 32 and the start of a fifth, so the comparison takes in the
    // turns of shape 10 too.
    EXPECT_EQ(quality(10, 130, 0), quality(10, 130, 1));
}

TEST(EnvelopeShapes, ShapeIsMaskedAndRestartIsImmediate)
{
    ChipState s;
    s.EnvelopePeriod = 100;
    // Only the low four bits count. A rising shape waits at -1, one below the ramp, while the
    // falling shape 8 further down waits at 32, one above it.
    writeEnvelopeShape(s, 0x1D); // 13
    EXPECT_EQ(s.EnvelopeShape, 13);
    EXPECT_EQ(s.EnvelopePosition, -1);
    // One step out of a period of 100 is enough, because the first move after a write does not
    // wait for the period to run out.
    qualityStep(s);
    EXPECT_EQ(s.EnvelopePosition, 0);
    writeEnvelopeShape(s, 8);
    EXPECT_EQ(s.EnvelopePosition, 32);
    qualityStep(s);
    EXPECT_EQ(s.EnvelopePosition, 31);
}

TEST(EnvelopeShapes, PerformanceModeNeverMixesStartValues)
{
    // A long period: the first whole period ends far later, yet the rule has
    // run as soon as the shape is written.
    for (int shape : { 8, 13 }) {
        ChipState s;
        s.EnvelopePeriod = 5000;
        writeEnvelopeShape(s, shape);
        // 325079 / 65536 is 4.96 steps, far short of the 5000 in a period. Without the immediate
        // run the position would still be 32 or -1, outside the 32 levels.
        performanceStep(s, 325079);
        EXPECT_GE(s.EnvelopePosition, 0);
        EXPECT_LE(s.EnvelopePosition, 31);
    }
    // Period 1 with ~5 steps per sample: the rule runs once per whole step.
    ChipState s;
    s.EnvelopePeriod = 1;
    writeEnvelopeShape(s, 12);
    // From -1 to 5 is six moves: the immediate one to 0, then one for each of the five whole
    // steps.
    performanceStep(s, 5 << 16);
    EXPECT_EQ(s.EnvelopePosition, 5);
}

TEST(EnvelopeShapes, HoldingMeansTheRuleChangesNothing)
{
    // The batched renderer skips the rule while envelopeHolds; both read the
    // one shape table, and a skipped rule must be one that changes nothing,
    // while a shape that has not settled must move.
    for (int shape = 0; shape < 16; ++shape) {
        for (bool active : { false, true }) {
            for (int position = 0; position < 32; ++position) {
                SCOPED_TRACE(::testing::Message() << shape << " " << active << " " << position);
                ChipState s;
                s.EnvelopeShape = static_cast<uint8_t>(shape);
                s.EnvelopeActive = active;
                s.EnvelopePosition = position;
                // The rule works on a copy, so envelopeHolds below is asked about the state before
                // it. Activity counts as well as position: a rule that only clears EnvelopeActive
                // still changes something.
                ChipState after = s;
                envelopeRule(after);
                const bool unchanged = after.EnvelopePosition == position && after.EnvelopeActive == active;
                EXPECT_EQ(envelopeHolds(s), unchanged);
                EXPECT_GE(after.EnvelopePosition, 0);
                EXPECT_LE(after.EnvelopePosition, 31);
            }
        }
    }
}

TEST(Noise, NeverSticksAndPeriodZeroActsAsOne)
{
    // The inverted feedback makes all ones the only stuck state; from the
    // reset value the register runs through every other 17-bit value.
    uint32_t r = NoiseResetValue;
    uint32_t period = 0;
    // The bound on period ends the loop if the register falls into a cycle that misses the reset
    // value; the count check below then fails instead of the test hanging.
    do {
        r = nextNoise(r);
        ASSERT_NE(r, 0x1FFFFu);
        ASSERT_LE(r, 0x1FFFFu);
        ++period;
    } while (r != NoiseResetValue && period <= 0x20000);
    // 17 bits have 131072 values. Without all ones 131071 remain, which is 0x1FFFF, so each of
    // them came up once before the reset value returned.
    EXPECT_EQ(period, 0x1FFFFu);
    ChipState zero, one;
    one.Noise = 1;
    for (int i = 0; i < 1000; ++i) {
        qualityStep(zero);
        qualityStep(one);
        ASSERT_EQ(zero.NoiseRegister, one.NoiseRegister);
    }
    // Period 1 shifts every second step.
    ChipState s;
    s.Noise = 1;
    qualityStep(s);
    EXPECT_EQ(s.NoiseRegister, NoiseResetValue);
    qualityStep(s);
    EXPECT_EQ(s.NoiseRegister, nextNoise(NoiseResetValue));
}

TEST(Tone, PeriodZeroAndOneFlipEveryStep)
{
    for (int mode = 0; mode < 2; ++mode) {
        ChipState zero, one;
        one.Tone = { 1, 1, 1 };
        for (int i = 0; i < 50; ++i) {
            if (mode == 0) {
                qualityStep(zero);
                qualityStep(one);
                // The bit starts at 0, so after i + 1 flips it equals the parity of i + 1.
                ASSERT_EQ(zero.ToneBit[0], (i + 1) & 1);
            } else {
                performanceStep(zero, 3 << 16);
                performanceStep(one, 3 << 16);
                // An odd number of flips keeps the same parity as in quality mode. With an even
                // number the bit would look the same after each sample and prove nothing.
                ASSERT_EQ(zero.ToneBit[0], (i + 1) & 1); // three flips per sample
            }
            ASSERT_EQ(zero.ToneBit, one.ToneBit);
        }
    }
}

TEST(Registers, FrameIsMaskedAndShapeRestartsOnlyWhenWritten)
{
    ChipState s;
    RegisterFrame f;
    f.ToneA = 0xFFFF;
    f.Noise = 0xFF;
    f.Mixer = 0xFF;
    f.AmplitudeB = 0xFF;
    f.EnvelopeShape = 0xFE;
    f.EnvelopePeriod = 0xFFFF;
    writeRegisters(s, f);
    EXPECT_EQ(s.Tone[0], 0x0FFF);
    EXPECT_EQ(s.Noise, 0x1F);
    EXPECT_EQ(s.Mixer, 0x3F);
    EXPECT_EQ(s.Amplitude[1], 0x1F);
    EXPECT_EQ(s.EnvelopePeriod, 0xFFFF);
    // The frame carries a shape, but without the written flag the envelope stays idle at 0. The
    // second write below starts it, at -1 because shape 14 begins with a rise.
    EXPECT_FALSE(s.EnvelopeActive);
    EXPECT_EQ(s.EnvelopePosition, 0);
    f.EnvelopeShapeWritten = true;
    writeRegisters(s, f);
    EXPECT_EQ(s.EnvelopeShape, 14);
    EXPECT_TRUE(s.EnvelopeActive);
    EXPECT_EQ(s.EnvelopePosition, -1);
}

TEST(Noise, BatchedShiftsMatchSingleShifts)
{
    for (uint64_t n : { 0ull, 1ull, 13ull, 14ull, 15ull, 28ull, 100ull, 903ull, 131071ull, 131085ull }) {
        ChipState s;
        s.NoiseRegister = 0x1234A;
        uint32_t r = s.NoiseRegister;
        // The register repeats after 0x1FFFF = 131071 shifts, so whole cycles can be left out:
        // 131071 takes no single shift here and 131085 takes 14.
        for (uint64_t i = 0; i < n % 0x1FFFF; ++i)
            r = nextNoise(r);
        shiftNoise(s, n);
        EXPECT_EQ(s.NoiseRegister, r) << n;
    }
}

TEST(FastDivider, ExactForEveryKindOfDividend)
{
    const uint32_t divisors[] = { 1, 2, 3, 5, 7, 63, 64, 65536, 325079, 3629120, 0x7FFFFFFF, 0xFFFFFFFF };
    for (uint32_t d : divisors) {
        const FastDivider div(d);
        // The last multiple of d that fits and the value just below it have neighbouring
        // quotients: for d = 7, 4294967292 gives 613566756 and 4294967291 gives 613566755. For the
        // largest divisor d + 1 and 2 * d - 1 wrap, which just yields another valid dividend.
        const uint32_t xs[] = { 0, 1, d - 1, d, d + 1, 2 * d - 1, 0x7FFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF,
            0xFFFFFFFF / d * d, 0xFFFFFFFF / d * d - 1, 123456789 };
        for (uint32_t x : xs)
            ASSERT_EQ(div.divide(x), x / d) << x << " / " << d;
    }
}
