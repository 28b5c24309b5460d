#include "earth/noise.h"

#include <cmath>
#include <cstdint>

#include "earth/hash.h"

namespace vesk {

namespace {

// floor(v) as a lattice index, or false when it has none (NaN, infinities,
// beyond the 32-bit range): converting those is undefined behaviour.
bool latticeLine(double v, std::int32_t& line)
{
    double const f = std::floor(v);
    if (!(f >= -2147483648.0 && f <= 2147483647.0))
        return false;
    line = static_cast<std::int32_t>(f);
    return true;
}

} // namespace

double noise(double x, double y)
{
    std::int32_t ix = 0;
    std::int32_t iy = 0;
    if (!latticeLine(x, ix) || !latticeLine(y, iy))
        return 0.0;
    double const fx = x - ix;
    double const fy = y - iy;
    double const sx = fx * fx * (3.0 - 2.0 * fx);
    double const sy = fy * fy * (3.0 - 2.0 * fy);
    // Signed lattice lines enter by their bit pattern; ix + 1 wraps.
    std::uint32_t const ux = static_cast<std::uint32_t>(ix);
    std::uint32_t const uy = static_cast<std::uint32_t>(iy);
    std::uint32_t const h0 = hash32(ux);
    std::uint32_t const h1 = hash32(ux + 1u);
    double const c00 = randomUnit(h0 ^ uy);
    double const c10 = randomUnit(h1 ^ uy);
    double const c01 = randomUnit(h0 ^ (uy + 1u));
    double const c11 = randomUnit(h1 ^ (uy + 1u));
    return (c00 * (1.0 - sx) + c10 * sx) * (1.0 - sy) + (c01 * (1.0 - sx) + c11 * sx) * sy;
}

} // namespace vesk
