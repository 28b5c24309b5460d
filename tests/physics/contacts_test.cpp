#include <gtest/gtest.h>

#include <cmath>

#include "physics/physics.h"
#include "step_world.h"

namespace vesk {
namespace {

using testing::block;
using testing::cube;
using testing::frictionless;

constexpr double tick = 1.0 / 60.0;

Vec3 momentum(Physics const& world)
{
    Vec3 sum;
    for (Assembly const& a : world.assemblies) sum += a.velocity * a.mass;
    return sum;
}

Vec3 angularMomentum(Physics const& world)
{
    Vec3 sum;
    for (Assembly const& a : world.assemblies) {
        Vec3 const w = a.angularVelocity;
        sum += cross(a.center, a.velocity * a.mass) + Vec3{a.inertia.x * w.x, a.inertia.y * w.y, a.inertia.z * w.z};
    }
    return sum;
}

// Cube 1 runs into cube 2 at 2 m/s; after integration they overlap by
// 0.002, below the correction threshold, so only impulses act.
Physics collision(double offsetY)
{
    Physics world;
    frictionless(world);
    world.add(cube({0, 0, 0}, {2, 0, 0}));
    world.add(cube({1.0 + 2.0 / 60.0 - 0.002, offsetY, 0}));
    world.refreshTopology();
    return world;
}

TEST(Contacts, HeadOnPairBouncesWithRestitutionAndKeepsMomentum)
{
    Physics world = collision(0.0);
    Vec3 const before = momentum(world);
    world.step(tick);
    Vec3 const after = momentum(world);
    EXPECT_NEAR(after.x, before.x, 1e-9);
    double const separation = world.assemblies[1].velocity.x - world.assemblies[0].velocity.x;
    EXPECT_NEAR(separation, 0.08 * 2.0, 1e-12);
    EXPECT_NEAR(world.assemblies[0].velocity.x, 0.92, 1e-12);
}

TEST(Contacts, OffCentrePairKeepsLinearAndAngularMomentum)
{
    Physics world = collision(0.4);
    Vec3 const p0 = momentum(world);
    Vec3 const l0 = angularMomentum(world);
    world.step(tick);
    Vec3 const p1 = momentum(world);
    Vec3 const l1 = angularMomentum(world);
    EXPECT_NEAR(length(p1 - p0), 0.0, 1e-9);
    EXPECT_NEAR(length(l1 - l0), 0.0, 1e-9);
    EXPECT_GT(std::fabs(world.assemblies[1].angularVelocity.z), 0.1); // the blow turned it
    EXPECT_EQ(world.sounds.size(), 1u);
}

TEST(Contacts, FrictionIsCappedByTheNormalImpulse)
{
    Physics world;
    frictionless(world);
    world.add(block({0, -0.5, 0}, {20, 0.5, 20}, {}, true));
    world.add(cube({0, 0.5 + 1.0 / 60.0 - 0.001, 0}, {10, -1, 0}));
    world.step(tick);
    double const j = 1.08 * 1.0 * 1200.0;
    double const jt = 0.68 * j; // the sliding speed alone would ask for 4800 N s
    EXPECT_NEAR(world.assemblies[0].velocity.x, 10.0 - jt / 1200.0, 1e-9);
    // The scraping check of the first step reports the friction sum.
    ASSERT_EQ(world.sounds.size(), 2u);
    EXPECT_EQ(world.sounds[1].kind, 1);
    EXPECT_NEAR(world.sounds[1].strength, 10.0 * jt, 1e-6);
}

TEST(Contacts, GentleTouchOnASleeperTreatsItAsGround)
{
    Physics world;
    frictionless(world);
    world.add(cube({0, 0, 0}, {0.5, 0, 0}));
    MatterPiece sleeper = cube({1.0 + 0.5 / 60.0 - 0.01, 0, 0});
    sleeper.asleep = true;
    world.add(sleeper);
    world.step(tick);
    EXPECT_TRUE(world.assemblies[1].asleep);
    EXPECT_EQ(world.pieces[1].center, sleeper.center);
    EXPECT_LE(world.assemblies[0].velocity.x, 0.0); // bounced off as off a wall, then snapped to rest
}

TEST(Contacts, HardTouchCorrectsASleeperThatAbsorbsNoImpulse)
{
    Physics world;
    frictionless(world);
    world.add(cube({0, 0, 0}, {2, 0, 0}));
    // 64 times the mass: j / M_b stays below 0.3, so it is not woken.
    MatterPiece sleeper = block({2.5 + 2.0 / 60.0 - 0.01, 0, 0}, {2, 2, 2});
    sleeper.asleep = true;
    world.add(sleeper);
    world.step(tick);
    EXPECT_TRUE(world.assemblies[1].asleep);
    EXPECT_EQ(world.assemblies[1].velocity, (Vec3{}));
    EXPECT_GT(world.pieces[1].center.x, sleeper.center.x); // pushed by the correction
    EXPECT_LT(world.assemblies[0].velocity.x, 2.0);
}

TEST(Contacts, PairsAreHandledOncePerPass)
{
    Physics world = collision(0.0);
    world.step(tick);
    EXPECT_EQ(world.contactTests, 3u); // one test in each of the three passes
}

} // namespace
} // namespace vesk
