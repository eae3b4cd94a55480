// FIR coefficient design and the filter's history.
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
    prefix_.resize(k.size());
    int64_t sum = 0;
    for (size_t i = 0; i < k.size(); ++i) {
        sum += k[i];
        prefix_[i] = sum;
    }
    order_ = k.empty() ? 0 : static_cast<uint32_t>(k.size() - 1);
    // Room for 2q changes before compacting.
    born_.assign(2 * size_t(order_) + 2, 0);
    deltaLeft_.assign(born_.size(), 0);
    deltaRight_.assign(born_.size(), 0);
    clear();
}

void FirFilter::clear()
{
    head_ = tail_ = 0;
    settledLeft_ = settledRight_ = 0;
    lastLeft_ = lastRight_ = 0;
    now_ = 0;
}

void FirFilter::push(int32_t left, int32_t right, int64_t& outLeft, int64_t& outRight)
{
    filterRun(left, right, 1, [&](uint32_t, int32_t l, int32_t r) {
        outLeft = l;
        outRight = r;
    });
}

} // namespace zk
