// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cmath>

// Rounds to the nearest integer, a half to the even neighbour (2.5 -> 2,
// 3.5 -> 4), whatever the floating-point rounding mode is set to.
inline double RoundHalfEven(double x)
{
    const double nearest = std::round(x); // halves away from zero
    if (std::fabs(x - std::trunc(x)) == 0.5)
        return 2.0 * std::round(x / 2.0);
    return nearest;
}
