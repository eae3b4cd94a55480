// Integer helpers of the emulator: rounding of derived values
// (roundDivide) and fast division by a fixed divisor.
#pragma once

#include <cstdint>

#include "core/rounding.h"

namespace zk {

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
