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

// --- no fused multiply-add ---
// A fused multiply-add rounds once where the code rounds twice, so a build
// that fuses (whatever the compiler flags) no longer replays a default
// build. The references round every product on its own.

// The product passes through a volatile, which no compiler may fuse into
// the addition that follows.
double rounded(double a, double b)
{
    double volatile p = a * b;
    return p;
}

Vec3 roundedCross(Vec3 a, Vec3 b)
{
    return {rounded(a.y, b.z) - rounded(a.z, b.y), rounded(a.z, b.x) - rounded(a.x, b.z),
            rounded(a.x, b.y) - rounded(a.y, b.x)};
}

Quaternion roundedProduct(Quaternion a, Quaternion b)
{
    return {
        rounded(a.w, b.w) - rounded(a.x, b.x) - rounded(a.y, b.y) - rounded(a.z, b.z),
        rounded(a.w, b.x) + rounded(a.x, b.w) + rounded(a.y, b.z) - rounded(a.z, b.y),
        rounded(a.w, b.y) - rounded(a.x, b.z) + rounded(a.y, b.w) + rounded(a.z, b.x),
        rounded(a.w, b.z) + rounded(a.x, b.y) - rounded(a.y, b.x) + rounded(a.z, b.w),
    };
}

// The product as GCC 12 fused it for -march=x86-64-v3: the first two terms
// of each component in one vfmaddsub.
Quaternion fusedProduct(Quaternion a, Quaternion b)
{
    return {
        std::fma(a.w, b.w, -rounded(a.x, b.x)) - rounded(a.y, b.y) - rounded(a.z, b.z),
        std::fma(a.w, b.x, rounded(a.x, b.w)) + rounded(a.y, b.z) - rounded(a.z, b.y),
        std::fma(a.w, b.y, -rounded(a.x, b.z)) + rounded(a.y, b.w) + rounded(a.z, b.x),
        std::fma(a.w, b.z, rounded(a.x, b.y)) - rounded(a.y, b.x) + rounded(a.z, b.w),
    };
}

Vec3 roundedRotate(Quaternion q, Vec3 v)
{
    Vec3 const u{q.x, q.y, q.z};
    Vec3 const uv = roundedCross(u, v);
    Vec3 const uuv = roundedCross(u, uv);
    double const w2 = 2.0 * q.w;
    return {v.x + rounded(w2, uv.x) + 2.0 * uuv.x, v.y + rounded(w2, uv.y) + 2.0 * uuv.y,
            v.z + rounded(w2, uv.z) + 2.0 * uuv.z};
}

Quaternion roundedIntegrate(Quaternion q, Vec3 omega, double dt)
{
    double const h = 0.5 * dt;
    auto const [a, b, c] = omega;
    Quaternion r{
        q.w + rounded(h, -rounded(a, q.x) - rounded(b, q.y) - rounded(c, q.z)),
        q.x + rounded(h, rounded(a, q.w) + rounded(b, q.z) - rounded(c, q.y)),
        q.y + rounded(h, rounded(b, q.w) + rounded(c, q.x) - rounded(a, q.z)),
        q.z + rounded(h, rounded(c, q.w) + rounded(a, q.y) - rounded(b, q.x)),
    };
    double const n = std::sqrt(rounded(r.w, r.w) + rounded(r.x, r.x) + rounded(r.y, r.y) + rounded(r.z, r.z));
    return {r.w / n, r.x / n, r.y / n, r.z / n};
}

// Components in [-scale, scale) of 48 bits each (two hashes), so that
// products of them round.
Vec3 randomVector(std::uint32_t seed, double scale)
{
    auto const component = [&](std::uint32_t i) {
        return (randomUnit(seed + 2 * i) + randomUnit(seed + 2 * i + 1) * 0x1p-24 - 0.5) * 2 * scale;
    };
    return {component(0), component(1), component(2)};
}

TEST(NoFusedMultiplyAdd, GeometryRoundsEveryProductBeforeAddingIt)
{
    constexpr std::uint32_t cases = 500;
    std::uint32_t fusedDiffers = 0;
    for (std::uint32_t seed = 1; seed <= cases; ++seed) {
        Quaternion const p = randomRotation(seed);
        Quaternion const q = randomRotation(seed + 5000u);
        Vec3 const v = randomVector(seed * 6u + 100000u, 2.0);
        Vec3 const omega = randomVector(seed * 6u + 200000u, 10.0);

        ASSERT_EQ(p * q, roundedProduct(p, q)) << seed;
        fusedDiffers += fusedProduct(p, q) == roundedProduct(p, q) ? 0u : 1u;
        ASSERT_EQ(p.rotate(v), roundedRotate(p, v)) << seed;
        ASSERT_EQ(cross(v, omega), roundedCross(v, omega)) << seed;
        ASSERT_EQ(dot(v, omega), rounded(v.x, omega.x) + rounded(v.y, omega.y) + rounded(v.z, omega.z)) << seed;
        Quaternion turned = p;
        turned.integrate(omega, 1.0 / 60.0);
        ASSERT_EQ(turned, roundedIntegrate(p, omega, 1.0 / 60.0)) << seed;
    }
    // The inputs tell the two apart: a fusing build cannot pass by chance.
    EXPECT_GT(fusedDiffers, cases / 10);
}

} // namespace
} // namespace vesk
