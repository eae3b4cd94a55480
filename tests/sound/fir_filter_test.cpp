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
        for (int i = 0; i <= c.order; ++i)
            EXPECT_EQ(k[i], k[c.order - i]);
        const int64_t sum = std::accumulate(k.begin(), k.end(), int64_t(0));
        EXPECT_LE(std::abs(sum - (int64_t(1) << 24)), c.order / 2 + 1);
        // The centre tap is the largest: d / sum of the unscaled taps.
        EXPECT_EQ(*std::max_element(k.begin(), k.end()), k[c.order / 2]);
        const double d = c.rate * 3.141592653589793 / (c.clock / 8);
        EXPECT_GT(k[c.order / 2], d / 3.14159 * (1 << 24) * 0.95);
    }
}

TEST(FirFilter, ConstantInputSettlesAndHistoryClears)
{
    FirFilter f;
    const auto k = firCoefficients(16, 44100, 1750000);
    f.setCoefficients(k);
    const int64_t sum = std::accumulate(k.begin(), k.end(), int64_t(0));
    int64_t l = 0, r = 0;
    f.push(1000, -1000, l, r);
    EXPECT_EQ(l, 1000 * int64_t(k[0]) / (1 << 24));
    EXPECT_EQ(r, -1000 * int64_t(k[0]) / (1 << 24)); // towards zero
    for (int i = 0; i < 16; ++i)
        f.push(1000, -1000, l, r);
    EXPECT_EQ(l, 1000 * sum / (1 << 24));
    EXPECT_EQ(r, -l);
    f.clear();
    f.push(0, 0, l, r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 0);
}
