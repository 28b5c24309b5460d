/*
 * Tests the motion window, which limits how long the world may move. step integrates only up to
 * motionDeadline, then freezes the world, puts assemblies to sleep and zeroes velocities. A
 * contactImpulse on a frozen world reopens motion for a quarter second through pendingFreeze.
 * expireMotion, beginWeaponImpact and stopMotion close or reopen the window directly.
 */
#include <gtest/gtest.h>

#include "physics/physics.h"
#include "step_world.h"

namespace vesk {
namespace {

using testing::cube;
using testing::frictionless;

constexpr double tick = 1.0 / 60.0;

TEST(MotionWindow, StepIntegratesOnlyUpToTheDeadline)
{
    Physics world;
    frictionless(world);
    world.add(cube({0, 0, 0}, {1, 0, 0}));
    // The deadline 0.005 falls inside the first 1/60 tick. The cube moving at 1 m/s travels only
    // 0.005, while world.time still advances a full tick.
    world.motionDeadline = 0.005;
    world.refreshTopology();
    double const x0 = world.assemblies[0].center.x;
    world.step(tick);
    EXPECT_EQ(world.time, tick);
    EXPECT_NEAR(world.pieces[0].center.x, x0 + 0.005, 1e-15);
    EXPECT_TRUE(world.frozen);
    // lastFreezeTime records the deadline itself, not the end of the tick.
    EXPECT_EQ(world.lastFreezeTime, 0.005);
    EXPECT_TRUE(world.assemblies[0].asleep);
    EXPECT_EQ(world.pieces[0].velocity, (Vec3{}));
}

TEST(MotionWindow, PushOnAFrozenWorldMovesForAQuarterSecond)
{
    Physics world;
    frictionless(world);
    world.add(cube({0, 0, 0}));
    // A zero deadline makes the very first step freeze the world.
    world.motionDeadline = 0.0;
    world.step(tick);
    ASSERT_TRUE(world.frozen);
    double const pushed = world.time;
    world.contactImpulse(1, {1200, 0, 0}, world.pieces[0].center);
    EXPECT_TRUE(world.pendingFreeze);
    // The freeze is scheduled 0.25 after the time of the push.
    EXPECT_EQ(world.pendingFreezeTime, pushed + 0.25);
    EXPECT_FALSE(world.assemblies[0].asleep);
    EXPECT_EQ(world.pieces[0].velocity, (Vec3{1, 0, 0}));

    double const x0 = world.pieces[0].center.x;
    while (world.pendingFreeze) world.step(tick);
    EXPECT_TRUE(world.frozen);
    EXPECT_TRUE(world.assemblies[0].asleep);
    // It moved for exactly the quarter second at 1 m/s.
    EXPECT_NEAR(world.pieces[0].center.x - x0, 0.25, 1e-12);
    double const x1 = world.pieces[0].center.x;
    // Once frozen again, a further step leaves the position unchanged to the bit.
    world.step(tick);
    EXPECT_EQ(world.pieces[0].center.x, x1);
}

TEST(MotionWindow, ExpireStopAndReopen)
{
    Physics world;
    world.add(cube({0, 0, 0}, {1, 0, 0}));
    world.refreshTopology();
    world.expireMotion(); // deadline 10 still ahead
    EXPECT_FALSE(world.frozen);
    // Being 1e-10 short of the deadline counts as reaching it. lastFreezeTime takes the deadline,
    // 10, not the current time.
    world.time = 10.0 - 1e-10; // within the tolerance
    world.expireMotion();
    EXPECT_TRUE(world.frozen);
    EXPECT_EQ(world.lastFreezeTime, 10.0);
    EXPECT_EQ(world.pieces[0].velocity, (Vec3{}));

    world.beginWeaponImpact();
    EXPECT_FALSE(world.frozen);
    // beginWeaponImpact reopens a 10-second window from now without waking any assembly.
    EXPECT_EQ(world.motionDeadline, world.time + 10.0);
    EXPECT_TRUE(world.assemblies[0].asleep); // stays asleep until something wakes it

    world.pieces[0].velocity = {3, 0, 0};
    // stopMotion freezes at once and zeroes velocities, even inside an open window.
    world.stopMotion();
    EXPECT_TRUE(world.frozen);
    EXPECT_EQ(world.pieces[0].velocity, (Vec3{}));
}

} // namespace
} // namespace vesk
