// FIR coefficient design and the filter's history of input changes.
#include "sound/fir_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zk {

namespace {

constexpr double Scale = 1.0 / (1 << FilterScaleBits);

// x / 2^24 towards zero for an integer-valued double below 2^53: the scaling
// is exact and the conversion truncates.
inline int32_t scaleDown(double x)
{
    return static_cast<int32_t>(x * Scale);
}

// The AVX2 builds are chosen by a resolver the loader runs before any
// sanitizer runtime is up; under ThreadSanitizer that resolver would crash,
// so those builds keep the one plain version.
#if defined(__SANITIZE_THREAD__)
#define ZK_VECTOR_CLONES
#else
#define ZK_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif

// left[t] += dl * k[t], right[t] += dr * k[t] for t < n. The hot loop of
// the filter: built for AVX2 too, chosen at run time. Every product and sum
// is an exact integer, so the vector width changes no bit of the result.
ZK_VECTOR_CLONES void addScaled(double* __restrict left, double* __restrict right, const double* __restrict k,
    double dl, double dr, uint32_t n)
{
    for (uint32_t t = 0; t < n; ++t) {
        left[t] += dl * k[t];
        right[t] += dr * k[t];
    }
}

// out[t] = (acc[t] + run) / 2^24 towards zero for t in [from, to): a stretch
// without a settling change. Exact integers again, so any vector width.
ZK_VECTOR_CLONES void scaleStretch(
    const double* __restrict acc, int32_t* __restrict out, double run, uint32_t from, uint32_t to)
{
    for (uint32_t t = from; t < to; ++t)
        out[t] = scaleDown(acc[t] + run);
}

} // namespace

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
    prefixDouble_.resize(k.size());
    int64_t sum = 0;
    for (size_t i = 0; i < k.size(); ++i) {
        sum += k[i];
        prefix_[i] = sum;
        prefixDouble_[i] = static_cast<double>(sum);
    }
    order_ = k.empty() ? 0 : static_cast<uint32_t>(k.size() - 1);
    // Alive: at most q older changes and one per step of a chunk.
    born_.assign(2 * (size_t(order_) + FilterChunk) + 2, 0);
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

void FirFilter::filter(const StepRun* runs, size_t runCount, int32_t* outLeft, int32_t* outRight)
{
    uint32_t length = 0;
    if (prefix_.empty()) {
        for (size_t i = 0; i < runCount; ++i) {
            std::fill(outLeft + length, outLeft + length + runs[i].count, runs[i].left);
            std::fill(outRight + length, outRight + length + runs[i].count, runs[i].right);
            length += runs[i].count;
        }
        return;
    }
    const int64_t full = prefix_[order_];
    while (head_ < tail_ && now_ - born_[head_] >= order_) {
        settledLeft_ += deltaLeft_[head_] * full;
        settledRight_ += deltaRight_[head_] * full;
        ++head_;
    }
    if (born_.size() - tail_ < FilterChunk) { // compact: the alive ones move to the front
        const size_t alive = tail_ - head_;
        std::copy(born_.begin() + head_, born_.begin() + tail_, born_.begin());
        std::copy(deltaLeft_.begin() + head_, deltaLeft_.begin() + tail_, deltaLeft_.begin());
        std::copy(deltaRight_.begin() + head_, deltaRight_.begin() + tail_, deltaRight_.begin());
        head_ = 0;
        tail_ = alive;
    }
    for (size_t i = 0; i < runCount; ++i) {
        const StepRun& run = runs[i];
        if (run.count == 0)
            continue;
        if (run.left != lastLeft_ || run.right != lastRight_) {
            born_[tail_] = now_ + length;
            deltaLeft_[tail_] = run.left - lastLeft_;
            deltaRight_[tail_] = run.right - lastRight_;
            ++tail_;
            lastLeft_ = run.left;
            lastRight_ = run.right;
        }
        length += run.count;
    }
    accLeft_.resize(FilterChunk);
    accRight_.resize(FilterChunk);
    settleLeft_.resize(born_.size());
    settleRight_.resize(born_.size());
    settleAt_.resize(born_.size());
    double* accLeft = accLeft_.data();
    double* accRight = accRight_.data();
    std::fill(accLeft, accLeft + length, 0.0);
    std::fill(accRight, accRight + length, 0.0);
    const double* c = prefixDouble_.data();
    const double fullDouble = prefixDouble_[order_];
    // Each change adds d * C[age] while it is younger than q steps, then
    // d * C[q] for good from the step it settles on. Changes settle in the
    // order they were born, so the settled sum is constant between them.
    size_t settles = 0;
    for (size_t j = head_; j < tail_; ++j) {
        const uint64_t born = born_[j];
        const uint32_t start = born > now_ ? static_cast<uint32_t>(born - now_) : 0;
        const uint32_t age = static_cast<uint32_t>(now_ + start - born);
        const uint32_t end
            = static_cast<uint32_t>(std::min<uint64_t>(length, uint64_t(start) + (order_ - age)));
        const double dl = deltaLeft_[j], dr = deltaRight_[j];
        addScaled(accLeft + start, accRight + start, c + age, dl, dr, end - start);
        if (end < length) {
            settleAt_[settles] = end;
            settleLeft_[settles] = dl * fullDouble;
            settleRight_[settles] = dr * fullDouble;
            ++settles;
        }
    }
    double runLeft = static_cast<double>(settledLeft_), runRight = static_cast<double>(settledRight_);
    uint32_t from = 0;
    for (size_t k = 0; k <= settles; ++k) {
        const uint32_t to = k < settles ? settleAt_[k] : length;
        scaleStretch(accLeft, outLeft, runLeft, from, to);
        scaleStretch(accRight, outRight, runRight, from, to);
        from = to;
        if (k < settles) {
            runLeft += settleLeft_[k];
            runRight += settleRight_[k];
        }
    }
    now_ += length;
}

void FirFilter::push(int32_t left, int32_t right, int64_t& outLeft, int64_t& outRight)
{
    int32_t l, r;
    const StepRun run { 1, left, right };
    filter(&run, 1, &l, &r);
    outLeft = l;
    outRight = r;
}

} // namespace zk
