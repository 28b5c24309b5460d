#pragma once

#include <cmath>
#include <cstdint>

namespace vesk {

// The whole part of a time as a 32-bit seed, wrapping modulo 2^32 like the
// seed sums it is added to. A plain cast of a large or non-finite double
// would be undefined; those give the wrapped value or 0.
inline std::uint32_t wrapSeed(double value)
{
    double const whole = std::trunc(value);
    if (!std::isfinite(whole))
        return 0;
    double wrapped = std::fmod(whole, 4294967296.0);
    if (wrapped < 0.0)
        wrapped += 4294967296.0;
    return static_cast<std::uint32_t>(wrapped);
}

} // namespace vesk
