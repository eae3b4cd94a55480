// FIR low-pass filter of the quality-mode downsampler: a Hamming-windowed
// sinc with its cutoff at half the output rate, applied to every chip step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace zk {

constexpr int FilterScaleBits = 24;

// `count` steps of equal input.
struct StepRun {
    uint32_t count;
    int32_t left, right;
};

// order + 1 coefficients scaled by 2^24, normalised to their sum and
// symmetric; order is even (16..512 in use).
std::vector<int32_t> firCoefficients(int order, int sampleRate, int ayFreq);

// The filter over the per-step left and right sums x. The output of step n
// is the 64-bit sum over i of K[i] * x[n - i], divided by 2^24 towards zero,
// with x = 0 before the last clear().
//
// The input is piecewise constant, so the filter keeps the changes of x
// instead of its samples: with C[k] = K[0] + ... + K[k], the sum equals the
// sum over changes d at age a (steps since) of d * C[min(a, q)], and only
// changes younger than q steps need work per step. The sums are exact
// integers below 2^53 (|x| < 2^17, |C| < 2^25, at most q changes), which
// lets the kernel add them as doubles without changing a bit of the result.
constexpr uint32_t FilterChunk = 1024;

// Storage for the vector kernels: cache-line aligned, so that their speed
// does not depend on where the heap happens to place the arrays.
template <class T> struct CacheAligned {
    using value_type = T;
    static constexpr std::align_val_t alignment { 64 };
    CacheAligned() = default;
    template <class U> CacheAligned(const CacheAligned<U>&) { }
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), alignment)); }
    void deallocate(T* p, size_t) { ::operator delete(p, alignment); }
    template <class U> bool operator==(const CacheAligned<U>&) const { return true; }
};
using AlignedDoubles = std::vector<double, CacheAligned<double>>;

class FirFilter {
public:
    void setCoefficients(const std::vector<int32_t>& k);
    void clear();

    // Filters the steps of `runs` (at most FilterChunk of them in all) into
    // outLeft and outRight, one value per step.
    void filter(const StepRun* runs, size_t runCount, int32_t* outLeft, int32_t* outRight);

    // One step.
    void push(int32_t left, int32_t right, int64_t& outLeft, int64_t& outRight);

private:
    std::vector<int64_t> prefix_; // C[0..q]
    AlignedDoubles prefixDouble_; // the same, for the kernel
    uint32_t order_ = 0; // q
    // Changes younger than q steps, oldest first, in [head_, tail_).
    std::vector<uint64_t> born_;
    std::vector<int32_t> deltaLeft_, deltaRight_;
    size_t head_ = 0, tail_ = 0;
    int64_t settledLeft_ = 0, settledRight_ = 0; // sum of d * C[q] of older changes
    int32_t lastLeft_ = 0, lastRight_ = 0;
    uint64_t now_ = 0; // steps filtered since clear()
    AlignedDoubles accLeft_, accRight_; // FilterChunk each
    // Changes that settle within the chunk: the step, and d * C[q].
    std::vector<uint32_t> settleAt_;
    AlignedDoubles settleLeft_, settleRight_;
};

} // namespace zk
