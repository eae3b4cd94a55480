// Integer helpers of the emulator: rounding of derived values and fast
// division by a fixed divisor.
#pragma once

#include <cstdint>

namespace zk {

// num / den rounded to nearest, ties to even; den > 0.
constexpr int64_t roundDivide(int64_t num, int64_t den)
{
    int64_t q = num / den;
    int64_t rem = num % den;
    if (rem < 0) {
        rem += den;
        --q;
    }
    const int64_t twice = 2 * rem;
    if (twice > den || (twice == den && (q & 1) != 0))
        ++q;
    return q;
}

// Exact unsigned 32-bit division by a fixed divisor through a 64-bit
// reciprocal (quotient = high word of x * ceil(2^64 / d)).
class FastDivider {
public:
    explicit FastDivider(uint32_t d = 1)
        : magic_(d <= 1 ? 0 : ~uint64_t(0) / d + 1)
        , d_(d)
    {
    }
    uint32_t divide(uint32_t x) const
    {
        return d_ <= 1 ? x : static_cast<uint32_t>((static_cast<unsigned __int128>(x) * magic_) >> 64);
    }

private:
    uint64_t magic_;
    uint32_t d_;
};

} // namespace zk
