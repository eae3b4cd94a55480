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
// sum over changes d at age a (steps since) of d * C[min(a, q)], which is
// C[q] * x now plus the sum over changes younger than q steps of
// d * (C[a] - C[q]); only those need work per step. The sums are exact
// integers below 2^53 (|d| < 2^18, |C[a] - C[q]| < 2^25, at most q changes),
// which lets the kernels add them as doubles in any order without changing a
// bit of the result.
constexpr uint32_t FilterChunk = 1024;
// The kernels work in whole blocks of this many steps: the outputs of
// filter() need room for this many values past the steps given.
constexpr uint32_t FilterBlock = 4;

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
    // outLeft and outRight, one value per step; the values after them, up to
    // FilterBlock more, are overwritten.
    void filter(const StepRun* runs, size_t runCount, int32_t* outLeft, int32_t* outRight);

    // One step.
    void push(int32_t left, int32_t right, int64_t& outLeft, int64_t& outRight);

private:
    std::vector<int64_t> prefix_; // C[0..q]
    // C[a] - C[q] for ages a < q, then zeros for the blocks that run past q.
    AlignedDoubles young_;
    double full_ = 0; // C[q]
    uint32_t order_ = 0; // q
    // Changes younger than q steps, oldest first, in [head_, tail_).
    std::vector<uint64_t> born_;
    std::vector<int32_t> deltaLeft_, deltaRight_;
    size_t head_ = 0, tail_ = 0;
    int32_t lastLeft_ = 0, lastRight_ = 0;
    uint64_t now_ = 0; // steps filtered since clear()
    AlignedDoubles accLeft_, accRight_; // FilterChunk + FilterBlock each
};

} // namespace zk
