// FIR low-pass filter of the quality-mode downsampler: a Hamming-windowed
// sinc with its cutoff at half the output rate, applied to every chip step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zk {

constexpr int FilterScaleBits = 24;

// order + 1 coefficients scaled by 2^24, normalised to their sum and
// symmetric; order is even (16..512 in use).
std::vector<int32_t> firCoefficients(int order, int sampleRate, int ayFreq);

// The filter's history of per-step left and right sums. Output for step n is
// sum over i of K[i] * x[n - i] (64-bit), divided by 2^24 towards zero, with
// x = 0 before the last clear().
class FirFilter {
public:
    void setCoefficients(const std::vector<int32_t>& k);
    void clear();
    // Pushes one step's sums and returns the filtered pair.
    void push(int32_t left, int32_t right, int64_t& outLeft, int64_t& outRight);

    // Filters a run of `count` steps whose input is constant; calls
    // sink(left, right) with each step's filtered pair.
    template <class Sink> void pushRun(int32_t left, int32_t right, uint32_t count, Sink&& sink)
    {
        for (uint32_t i = 0; i < count; ++i) {
            int64_t l, r;
            push(left, right, l, r);
            sink(l, r);
        }
    }

private:
    std::vector<int64_t> k_;
    std::vector<int64_t> left_, right_;
    size_t index_ = 0;
};

} // namespace zk
