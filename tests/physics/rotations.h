#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "earth/hash.h"
#include "physics/quaternion.h"

namespace vesk::testing {

// A rotation by angle about axis (any length).
inline Quaternion turn(Vec3 axis, double angle)
{
    double const s = std::sin(angle / 2) / length(axis);
    return {std::cos(angle / 2), axis.x * s, axis.y * s, axis.z * s};
}

// A unit quaternion drawn from the seed, for tests over many poses.
inline Quaternion randomRotation(std::uint32_t seed)
{
    Quaternion q{randomUnit(seed * 4u) - 0.5, randomUnit(seed * 4u + 1u) - 0.5, randomUnit(seed * 4u + 2u) - 0.5,
                 randomUnit(seed * 4u + 3u) - 0.5};
    double const n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return {q.w / n, q.x / n, q.y / n, q.z / n};
}

inline void expectNear(Vec3 a, Vec3 b, double tolerance = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace vesk::testing
