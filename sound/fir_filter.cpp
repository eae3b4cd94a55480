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

// n rounded up to whole blocks.
inline size_t wholeBlocks(uint32_t n)
{
    return (size_t(n) + FilterBlock - 1) & ~size_t { FilterBlock - 1 };
}

inline void addBlocks(double* __restrict left, double* __restrict right, const double* __restrict k,
    double dl, double dr, size_t n)
{
    for (size_t t = 0; t < n; ++t) {
        left[t] += dl * k[t];
        right[t] += dr * k[t];
    }
}

// The work of the changes still young: for each, left[t] += dl * k[age + i]
// and right[t] += dr * k[age + i] over its steps of the chunk, in whole
// blocks (the coefficients end in zeros, the accumulators have room past the
// chunk). The hot loop of the filter: built for AVX2 too, chosen at run
// time. Every product and sum is an exact integer, so the vector width
// changes no bit of the result.
ZK_VECTOR_CLONES void addYoung(double* __restrict left, double* __restrict right, const double* __restrict k,
    const uint64_t* born, const int32_t* deltaLeft, const int32_t* deltaRight, size_t from, size_t to,
    uint64_t now, uint32_t length, uint32_t order)
{
    for (size_t j = from; j < to; ++j) {
        const uint32_t start = born[j] > now ? static_cast<uint32_t>(born[j] - now) : 0;
        const uint32_t age = static_cast<uint32_t>(now + start - born[j]);
        const uint32_t n = std::min(length - start, order - age);
        addBlocks(left + start, right + start, k + age, deltaLeft[j], deltaRight[j], wholeBlocks(n));
    }
}

// acc[t] = C[q] * x[t], run by run, in whole blocks: a block that runs past
// its run is overwritten by the next one; the block after the steps is
// cleared, as the young changes' blocks may reach into it. This is where
// the accumulators start, so they need no clearing of their own.
ZK_VECTOR_CLONES void settledRuns(double* __restrict accLeft, double* __restrict accRight,
    const StepRun* runs, size_t runCount, uint32_t length, double full)
{
    size_t from = 0;
    for (size_t i = 0; i < runCount; ++i) {
        const double baseLeft = full * runs[i].left, baseRight = full * runs[i].right;
        const size_t n = wholeBlocks(runs[i].count);
        double* const al = accLeft + from;
        double* const ar = accRight + from;
        for (size_t t = 0; t < n; ++t) {
            al[t] = baseLeft;
            ar[t] = baseRight;
        }
        from += runs[i].count;
    }
    for (size_t t = 0; t < FilterBlock; ++t)
        accLeft[length + t] = accRight[length + t] = 0.0;
}

// out[t] = acc[t] / 2^24 towards zero over whole blocks. Exact integers
// again, so any vector width.
ZK_VECTOR_CLONES void scaleSteps(const double* __restrict accLeft, const double* __restrict accRight,
    int32_t* __restrict outLeft, int32_t* __restrict outRight, uint32_t length)
{
    const size_t n = wholeBlocks(length);
    for (size_t t = 0; t < n; ++t) {
        outLeft[t] = scaleDown(accLeft[t]);
        outRight[t] = scaleDown(accRight[t]);
    }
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
    int64_t sum = 0;
    for (size_t i = 0; i < k.size(); ++i) {
        sum += k[i];
        prefix_[i] = sum;
    }
    order_ = k.empty() ? 0 : static_cast<uint32_t>(k.size() - 1);
    full_ = k.empty() ? 0 : static_cast<double>(prefix_[order_]);
    young_.assign(size_t(order_) + FilterBlock, 0.0);
    for (uint32_t a = 0; a < order_; ++a)
        young_[a] = static_cast<double>(prefix_[a] - prefix_[order_]);
    // Alive: at most q older changes and one per step of a chunk.
    born_.assign(2 * (size_t(order_) + FilterChunk) + 2, 0);
    deltaLeft_.assign(born_.size(), 0);
    deltaRight_.assign(born_.size(), 0);
    accLeft_.assign(FilterChunk + FilterBlock, 0.0);
    accRight_.assign(FilterChunk + FilterBlock, 0.0);
    clear();
}

void FirFilter::clear()
{
    head_ = tail_ = 0;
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
    while (head_ < tail_ && now_ - born_[head_] >= order_)
        ++head_; // settled: C[q] * x holds it now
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
    double* accLeft = accLeft_.data();
    double* accRight = accRight_.data();
    settledRuns(accLeft, accRight, runs, runCount, length, full_);
    addYoung(accLeft, accRight, young_.data(), born_.data(), deltaLeft_.data(), deltaRight_.data(), head_,
        tail_, now_, length, order_);
    scaleSteps(accLeft, accRight, outLeft, outRight, length);
    now_ += length;
}

void FirFilter::push(int32_t left, int32_t right, int64_t& outLeft, int64_t& outRight)
{
    int32_t l[1 + FilterBlock], r[1 + FilterBlock];
    const StepRun run { 1, left, right };
    filter(&run, 1, l, r);
    outLeft = l[0];
    outRight = r[0];
}

} // namespace zk
