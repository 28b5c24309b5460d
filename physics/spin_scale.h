#pragma once

#include <algorithm>
#include <cmath>

namespace vesk {

// Divides the spin-loss rates: heavy bodies lose their spin more slowly.
// Up to 76800 kg (64 blocks of 1200 kg) it is 1, and below 63 blocks the
// cube root cannot reach 1, so it is skipped there.
inline double spinScale(double mass)
{
    double const ratio = mass / 1200.0;
    if (ratio < 63.0)
        return 1.0;
    return std::max(0.25 * std::cbrt(ratio), 1.0);
}

} // namespace vesk
