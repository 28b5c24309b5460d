/*
 * Pins randomVector and randomRotation to exact values at seed 0. Over many seeds it checks that
 * rotations are unit quaternions and that vector components lie in [-1, 1). It also checks that
 * the faces table holds unit axes in +x, −x, +y, −y, +z, −z order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ecology/block_random.h"

namespace vesk {
namespace {

TEST(RandomDraws, MatchTheHashAtSeedZero)
{
    EXPECT_EQ(randomVector(0), (Vec3{-1.0, 0.07472991943359375, -0.850540041923523}));
    double const a1 = 2.0 * std::numbers::pi * 0.5373649597167969;
    Quaternion const q = randomRotation(0);
    EXPECT_EQ(q, (Quaternion{0.0, std::sin(a1), std::cos(a1), 0.0}));
    EXPECT_NEAR(q.x, -0.2326202, 1e-7);
    EXPECT_NEAR(q.y, -0.9725676, 1e-7);
}

TEST(RandomDraws, RotationsAreUnitAndVectorsStayInTheCube)
{
    for (std::uint32_t seed = 0; seed < 4000; seed += 3) {
        // Multiplying spreads the seeds across the 32-bit range, with the unsigned product
        // wrapping modulo 2^32.
        std::uint32_t const s = seed * 2654435761u;
        Quaternion const q = randomRotation(s);
        EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0, 1e-12) << s;
        Vec3 const v = randomVector(s);
        for (double const c : {v.x, v.y, v.z}) {
            EXPECT_GE(c, -1.0);
            EXPECT_LT(c, 1.0);
        }
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
        EXPECT_EQ(length(faces[f]), 1.0);
        double const axis[3] = {faces[f].x, faces[f].y, faces[f].z};
        // Face f points along axis f/2, on the positive side when f is even.
        EXPECT_EQ(axis[f / 2], f % 2 == 0 ? 1.0 : -1.0) << f;
    }
}

} // namespace
} // namespace vesk
