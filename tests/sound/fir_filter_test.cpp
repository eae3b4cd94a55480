// FIR coefficients and the direct-form filter.
#include <gtest/gtest.h>

#include "sound/fir_filter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace zk;

TEST(FirFilter, CoefficientsAreNormalisedSymmetricAndScaled)
{
    const struct {
        int order, rate, clock;
    } cases[] = { { 16, 44100, 1750000 }, { 32, 44100, 1750000 }, { 64, 48000, 1773400 },
        { 512, 44100, 1750000 }, { 128, 11025, 3546800 }, { 16, 96000, 1000000 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        const auto k = firCoefficients(c.order, c.rate, c.clock);
        ASSERT_EQ(k.size(), size_t(c.order + 1));
        // The taps mirror around the centre, so the filter delays all frequencies equally.
        for (int i = 0; i <= c.order; ++i)
            EXPECT_EQ(k[i], k[c.order - i]);
        const int64_t sum = std::accumulate(k.begin(), k.end(), int64_t(0));
        // Rounding moves a tap by at most a half, so order + 1 taps can miss 2^24 by (order + 1) /
        // 2 in total: 8.5 for order 16, where 9 is allowed.
        EXPECT_LE(std::abs(sum - (int64_t(1) << 24)), c.order / 2 + 1);
        // The centre tap is the largest: d / sum of the unscaled taps.
        EXPECT_EQ(*std::max_element(k.begin(), k.end()), k[c.order / 2]);
        const double d = c.rate * 3.141592653589793 / (c.clock / 8);
        // Without the window the centre tap would be near d / pi, the sample rate over the step
        // rate: 44100 / 218750 = 0.2016, or about 3382000 after scaling. The factor 0.95 leaves
        // room for the window and the normalising.
        EXPECT_GT(k[c.order / 2], d / 3.14159 * (1 << 24) * 0.95);
    }
}

TEST(FirFilter, CoefficientsOfTheDefaultRates)
{
    // Order 16 at 44100 Hz and 1750000 Hz: d = 44100 pi / 218750, the
    // windowed sinc worked out in double precision, over its sum, times 2^24.
    const std::vector<int32_t> expected = { -50605, -85229, -118164, -9870, 416223, 1218674, 2227272, 3081622,
        3417368, 3081622, 2227272, 1218674, 416223, -9870, -118164, -85229, -50605 };
    // The comparison is exact, so a change in rounding or in the order of the arithmetic shows up.
    // The 17 values add up to 16777214, two short of 2^24.
    EXPECT_EQ(firCoefficients(16, 44100, 1750000), expected);
}

TEST(FirFilter, ConstantInputSettlesAndHistoryClears)
{
    FirFilter f;
    const auto k = firCoefficients(16, 44100, 1750000);
    f.setCoefficients(k);
    const int64_t sum = std::accumulate(k.begin(), k.end(), int64_t(0));
    int64_t l = 0, r = 0;
    f.push(1000, -1000, l, r);
    // The history is still empty, so only the first tap contributes: 1000 x -50605 / 2^24 = -3.02,
    // which gives -3. The right side gives 3, and a shift instead of the division would turn the
    // left into -4.
    EXPECT_EQ(l, 1000 * int64_t(k[0]) / (1 << 24));
    EXPECT_EQ(r, -1000 * int64_t(k[0]) / (1 << 24)); // towards zero
    // Sixteen more inputs fill the 17 taps. The result is then 1000 x 16777214 / 2^24, which
    // truncates to 999 and not 1000.
    for (int i = 0; i < 16; ++i)
        f.push(1000, -1000, l, r);
    EXPECT_EQ(l, 1000 * sum / (1 << 24));
    EXPECT_EQ(r, -l);
    f.clear();
    // A zero input gives zero only if the old inputs are gone; with them it would still be close
    // to 1000.
    f.push(0, 0, l, r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 0);
}

TEST(FirFilter, MatchesDirectConvolutionAcrossChunks)
{
    // Piecewise-constant input with short and long runs, fed in chunks of
    // varying size, against the plain sum of products.
    for (int order : { 16, 18, 512 }) { // 18: blocks of steps that run past the taps
        SCOPED_TRACE(order);
        const auto k = firCoefficients(order, 44100, 1750000);
        uint32_t seed = 99;
        auto random = [&] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 12;
        };
        std::vector<StepRun> runs;
        size_t steps = 0;
        while (steps < 6000) {
            // About one run in five may last up to 700 steps, longer than 513 taps, and the others
            // last 1 to 6. This covers both constant stretches and windows with many changes.
            const uint32_t count = random() % 5 == 0 ? 1 + random() % 700 : 1 + random() % 6;
            runs.push_back({ count, static_cast<int32_t>(random() % 65535),
                static_cast<int32_t>(random() % 1000) - 500 });
            steps += count;
        }
        std::vector<int32_t> x, y;
        // The runs are written out step by step before the loop below uses up their counts.
        for (const auto& r : runs) {
            x.insert(x.end(), r.count, r.left);
            y.insert(y.end(), r.count, r.right);
        }

        FirFilter f;
        f.setCoefficients(k);
        std::vector<int32_t> gotLeft, gotRight;
        size_t i = 0;
        while (i < runs.size()) {
            // Split runs so that a chunk holds at most FilterChunk steps.
            std::vector<StepRun> chunk;
            uint32_t length = 0;
            const uint32_t limit = 1 + random() % FilterChunk;
            while (i < runs.size() && length < limit) {
                // A run that does not fit is cut: 700 steps against a limit of 300 give 300 now
                // and leave 400 for the next chunk, so the filter must carry its history across
                // the cut.
                const uint32_t take = std::min(runs[i].count, limit - length);
                chunk.push_back({ take, runs[i].left, runs[i].right });
                length += take;
                runs[i].count -= take;
                if (runs[i].count == 0)
                    ++i;
            }
            // The outputs have FilterBlock spare entries because the filter works in blocks and
            // may write past the chunk. Only the first length values are kept.
            std::vector<int32_t> l(length + FilterBlock), r(length + FilterBlock);
            f.filter(chunk.data(), chunk.size(), l.data(), r.data());
            gotLeft.insert(gotLeft.end(), l.begin(), l.begin() + length);
            gotRight.insert(gotRight.end(), r.begin(), r.begin() + length);
        }
        ASSERT_EQ(gotLeft.size(), x.size());
        for (size_t n = 0; n < x.size(); ++n) {
            int64_t sl = 0, sr = 0;
            // The sum stops at the first input, which treats everything before it as zero, like a
            // filter with an empty history. It needs 64 bits, since 65534 times a scaled tap goes
            // far beyond 32.
            for (int t = 0; t <= order && t <= int(n); ++t) {
                sl += int64_t(k[t]) * x[n - t];
                sr += int64_t(k[t]) * y[n - t];
            }
            ASSERT_EQ(gotLeft[n], sl / (1 << 24)) << n;
            ASSERT_EQ(gotRight[n], sr / (1 << 24)) << n;
        }
    }
}
