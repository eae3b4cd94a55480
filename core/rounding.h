// Integer division rounded to nearest, as every derived rate, length and
// time of the program rounds it.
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

} // namespace zk
