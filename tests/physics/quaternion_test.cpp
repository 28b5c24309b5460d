#include "physics/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "earth/hash.h"
#include "rotations.h"

namespace vesk {
namespace {

using testing::expectNear;
using testing::randomRotation;

TEST(Vec3, CrossFollowsTheRightHand)
{
    EXPECT_EQ(cross({1, 0, 0}, {0, 1, 0}), (Vec3{0, 0, 1}));
    EXPECT_EQ(cross({0, 0, 1}, {1, 0, 0}), (Vec3{0, 1, 0}));
    EXPECT_EQ(dot({1, 2, 3}, {4, -5, 6}), 12.0);
    EXPECT_EQ(length({3, 4, 12}), 13.0);
}

TEST(Quaternion, ProductRotatesByTheRightFactorFirst)
{
    for (std::uint32_t seed = 1; seed < 200; ++seed) {
        Quaternion const a = randomRotation(seed);
        Quaternion const b = randomRotation(seed + 1000u);
        Vec3 const v{randomUnit(seed + 7000u) * 4 - 2, randomUnit(seed + 8000u) * 4 - 2, randomUnit(seed + 9000u) * 4 - 2};
        expectNear((a * b).rotate(v), a.rotate(b.rotate(v)));
    }
}

TEST(Quaternion, IdentityAndConjugate)
{
    Quaternion const identity;
    Quaternion const q = randomRotation(42);
    EXPECT_EQ(identity * q, q);
    EXPECT_EQ(q * identity, q);
    Quaternion const p = q * q.conjugate();
    EXPECT_NEAR(p.w, 1.0, 1e-15);
    EXPECT_NEAR(p.x, 0.0, 1e-15);
    EXPECT_NEAR(p.y, 0.0, 1e-15);
    EXPECT_NEAR(p.z, 0.0, 1e-15);
    Vec3 const v{0.3, -1.2, 2.5};
    EXPECT_EQ(identity.rotate(v), v);
    expectNear(q.conjugate().rotate(q.rotate(v)), v);
    EXPECT_EQ((Quaternion{0, 1, 0, 0}.rotate({0, 1, 0})), (Vec3{0, -1, 0}));
}

TEST(Quaternion, IntegrateIsOneEulerStepThenRenormalised)
{
    Quaternion doubled{2, 0, 0, 0};
    doubled.integrate({}, 1.0 / 60.0);
    EXPECT_EQ(doubled, Quaternion{});

    Quaternion zero{0, 0, 0, 0};
    zero.integrate({1, 2, 3}, 0.5);
    EXPECT_EQ(zero, (Quaternion{0, 0, 0, 0}));

    Quaternion large;
    large.integrate({0, 0, 10}, 1.0);
    double const n = std::sqrt(26.0);
    EXPECT_DOUBLE_EQ(large.w, 1.0 / n);
    EXPECT_DOUBLE_EQ(large.z, 5.0 / n);
    EXPECT_EQ(large.x, 0.0);
    EXPECT_EQ(large.y, 0.0);
}

TEST(Quaternion, SmallStepsFollowTheWorldAngularVelocity)
{
    // Spin about world y from a turned start: a quarter turn in 1 s.
    Quaternion q = randomRotation(7);
    Quaternion const start = q;
    Vec3 const omega{0, M_PI / 2, 0};
    for (int i = 0; i < 6000; ++i)
        q.integrate(omega, 1.0 / 6000.0);
    Vec3 const v{1, 0.5, -0.25};
    Vec3 const before = start.rotate(v);
    expectNear(q.rotate(v), {before.z, before.y, -before.x}, 1e-3);
}

} // namespace
} // namespace vesk
