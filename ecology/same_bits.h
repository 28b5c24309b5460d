#pragma once

#include <bit>
#include <cstdint>

#include "physics/quaternion.h"
#include "physics/vec3.h"

namespace vesk {

// Equality bit for bit, for answers kept while their inputs stay as they
// were: 0 and -0 differ, and a NaN equals only the same NaN.
inline bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
inline bool sameBits(Vec3 a, Vec3 b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z); }
inline bool sameBits(Quaternion a, Quaternion b)
{
    return sameBits(a.w, b.w) && sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
}

} // namespace vesk
