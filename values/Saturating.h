// SPDX-License-Identifier: GPL-3.0-or-later
// Counters that stop at their largest value instead of wrapping: a long-running monitor must
// never show a negative visitor or hit count.
#pragma once

#include <concepts>
#include <limits>

namespace ostrel::values {

/// a + b, held at the type's largest (or smallest) value instead of overflowing.
template <std::signed_integral T>
constexpr T saturatingAdd(T a, T b)
{
    if (b > 0 && a > std::numeric_limits<T>::max() - b)
        return std::numeric_limits<T>::max();
    if (b < 0 && a < std::numeric_limits<T>::min() - b)
        return std::numeric_limits<T>::min();
    return T(a + b);
}

/// Raises a counter by one; a counter at its largest value stays there.
template <std::signed_integral T>
constexpr void raiseCounter(T& counter)
{
    counter = saturatingAdd(counter, T(1));
}

}  // namespace ostrel::values
