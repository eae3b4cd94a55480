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

// The filter over the per-step left and right sums x. The output of step n
// is the 64-bit sum over i of K[i] * x[n - i], divided by 2^24 towards zero,
// with x = 0 before the last clear().
//
// The input is piecewise constant, so the filter keeps the changes of x
// instead of its samples: with C[k] = K[0] + ... + K[k], the sum equals
// sum over changes d at age a (steps since) of d * C[min(a, q)] exactly, and
// only changes younger than q steps need work per step.
class FirFilter {
public:
    void setCoefficients(const std::vector<int32_t>& k);
    void clear();

    // Filters `count` steps of constant input; sink(steps, left, right) gets
    // the output as runs of equal values.
    template <class Sink> void filterRun(int32_t left, int32_t right, uint32_t count, Sink&& sink);

    // One step.
    void push(int32_t left, int32_t right, int64_t& outLeft, int64_t& outRight);

private:
    static int32_t scaleDown(int64_t v) { return static_cast<int32_t>(v / (int64_t(1) << FilterScaleBits)); }

    std::vector<int64_t> prefix_; // C[0..q]
    uint32_t order_ = 0; // q
    // Changes younger than q steps, oldest first, in [head_, tail_).
    std::vector<uint64_t> born_;
    std::vector<int32_t> deltaLeft_, deltaRight_;
    size_t head_ = 0, tail_ = 0;
    int64_t settledLeft_ = 0, settledRight_ = 0; // sum of d * C[q] of older changes
    int32_t lastLeft_ = 0, lastRight_ = 0;
    uint64_t now_ = 0; // steps filtered since clear()
};

template <class Sink> void FirFilter::filterRun(int32_t left, int32_t right, uint32_t count, Sink&& sink)
{
    if (prefix_.empty()) {
        sink(count, left, right);
        return;
    }
    if (left != lastLeft_ || right != lastRight_) {
        if (tail_ == born_.size()) { // compact: at most q changes are alive
            const size_t alive = tail_ - head_;
            for (size_t i = 0; i < alive; ++i) {
                born_[i] = born_[head_ + i];
                deltaLeft_[i] = deltaLeft_[head_ + i];
                deltaRight_[i] = deltaRight_[head_ + i];
            }
            head_ = 0;
            tail_ = alive;
        }
        born_[tail_] = now_;
        deltaLeft_[tail_] = left - lastLeft_;
        deltaRight_[tail_] = right - lastRight_;
        ++tail_;
        lastLeft_ = left;
        lastRight_ = right;
    }
    const int64_t full = prefix_[order_];
    const int64_t* c = prefix_.data();
    while (count > 0) {
        while (head_ < tail_ && now_ - born_[head_] >= order_) {
            settledLeft_ += deltaLeft_[head_] * full;
            settledRight_ += deltaRight_[head_] * full;
            ++head_;
        }
        if (head_ == tail_) {
            sink(count, scaleDown(settledLeft_), scaleDown(settledRight_));
            now_ += count;
            return;
        }
        // Steps until the oldest change settles; the sums move every step.
        const uint32_t steps
            = static_cast<uint32_t>(std::min<uint64_t>(count, order_ - (now_ - born_[head_])));
        for (uint32_t i = 0; i < steps; ++i) {
            int64_t sl = settledLeft_, sr = settledRight_;
            for (size_t j = head_; j < tail_; ++j) {
                const int64_t k = c[now_ - born_[j]];
                sl += deltaLeft_[j] * k;
                sr += deltaRight_[j] * k;
            }
            sink(1, scaleDown(sl), scaleDown(sr));
            ++now_;
        }
        count -= steps;
    }
}

} // namespace zk
