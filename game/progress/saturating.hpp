#pragma once
// Coin balances and level numbers live in plain ints in the save; a sum past
// the type's range must stop at the limit instead of wrapping to a negative
// balance or level.

#include <limits>

namespace ts {

constexpr int saturating_add(int a, int b) {
    constexpr int hi = std::numeric_limits<int>::max();
    constexpr int lo = std::numeric_limits<int>::min();
    if (b > 0 && a > hi - b) return hi;
    if (b < 0 && a < lo - b) return lo;
    return a + b;
}

}  // namespace ts
