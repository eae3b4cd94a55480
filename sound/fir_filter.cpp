// FIR coefficient design and the direct-form filter.
#include "sound/fir_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zk {

std::vector<int32_t> firCoefficients(int order, int sampleRate, int ayFreq)
{
    const int q = order < 2 ? 2 : order & ~1;
    const int stepRate = ayFreq / 8;
    const double d = sampleRate * std::numbers::pi / (stepRate > 0 ? stepRate : 1);
    std::vector<double> h(q + 1);
    const int half = q / 2;
    // The second half mirrors the first so the taps are exactly symmetric.
    for (int i = 0; i <= half; ++i) {
        if (i == half) {
            h[i] = d;
        } else {
            const double n = i - half;
            h[i] = std::sin(d * n) / n * (0.54 - 0.46 * std::cos(2 * std::numbers::pi * i / q));
        }
        h[q - i] = h[i];
    }
    double sum = 0;
    for (double v : h)
        sum += v;
    std::vector<int32_t> k(q + 1);
    for (int i = 0; i <= q; ++i)
        k[i] = static_cast<int32_t>(std::nearbyint(h[i] / sum * (1 << FilterScaleBits)));
    return k;
}

void FirFilter::setCoefficients(const std::vector<int32_t>& k)
{
    k_.assign(k.begin(), k.end());
    left_.assign(k.size(), 0);
    right_.assign(k.size(), 0);
    index_ = 0;
}

void FirFilter::clear()
{
    std::fill(left_.begin(), left_.end(), 0);
    std::fill(right_.begin(), right_.end(), 0);
    index_ = 0;
}

void FirFilter::push(int32_t left, int32_t right, int64_t& outLeft, int64_t& outRight)
{
    const size_t n = k_.size();
    if (n == 0) {
        outLeft = left;
        outRight = right;
        return;
    }
    left_[index_] = left;
    right_[index_] = right;
    int64_t sl = 0, sr = 0;
    // Tap i meets the input of i steps ago.
    size_t j = index_;
    for (size_t i = 0; i < n; ++i) {
        sl += k_[i] * left_[j];
        sr += k_[i] * right_[j];
        j = j == 0 ? n - 1 : j - 1;
    }
    index_ = index_ + 1 == n ? 0 : index_ + 1;
    outLeft = sl / (int64_t(1) << FilterScaleBits);
    outRight = sr / (int64_t(1) << FilterScaleBits);
}

} // namespace zk
