/*
 * Checks the CollisionSound records. emitSound is expected to set pitch and duration from the
 * piece's size, drop faint or NaN strengths, fill in a missing impulse and keep at most twelve
 * entries. step is expected to emit rushing sounds (kind 2) for fast bodies on a 0.1 s timer and
 * to stay silent for a gentle landing. Each test reads world.sounds right after the call or step
 * that should fill it.
 */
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

TEST(Sounds, PitchAndDurationFollowTheSize)
{
    struct Case {
        double half;
        double pitch;
        double duration;
    } const cases[] = {{0.5, 1200.0, 0.25}, {0.05, 3200.0, 0.2}, {20.0, 35.0, 1.8}};
    for (Case const& c : cases) {
        Physics world;
        world.add(block({}, {c.half, c.half, c.half}));
        world.emitSound(world.pieces[0], {1, 2, 3}, 5.0, true, 7.0);
        ASSERT_EQ(world.sounds.size(), 1u);
        CollisionSound const& s = world.sounds[0];
        EXPECT_DOUBLE_EQ(s.pitch, c.pitch) << c.half;
        EXPECT_DOUBLE_EQ(s.duration, c.duration) << c.half;
        EXPECT_EQ(s.position, (Vec3{1, 2, 3}));
        EXPECT_EQ(s.strength, 5.0);
        EXPECT_TRUE(s.fractured);
        EXPECT_EQ(s.impulse, 7.0);
        // A sound emitted directly keeps kind 0, unlike the kind 2 rush sounds below.
        EXPECT_EQ(s.kind, 0);
    }
}

TEST(Sounds, FaintSoundsAreDroppedAndImpulseDefaults)
{
    Physics world;
    world.add(cube({}));
    world.emitSound(world.pieces[0], {}, 0.09, false, 1.0);
    // A strength of 0.09 and a NaN strength must both leave the list empty.
    world.emitSound(world.pieces[0], {}, std::nan(""), false, 1.0);
    EXPECT_TRUE(world.sounds.empty());
    world.emitSound(world.pieces[0], {}, 2.0, false, 0.0);
    ASSERT_EQ(world.sounds.size(), 1u);
    // An impulse of 0 is replaced by √(2 × mass × strength), which is √(2 × 1200 × 2) = √4800 for
    // a unit cube of 1200 kg.
    EXPECT_DOUBLE_EQ(world.sounds[0].impulse, std::sqrt(4800.0));
}

TEST(Sounds, ListHoldsAtMostTwelve)
{
    Physics world;
    world.add(cube({}));
    // Strengths run from 1 to 13. The last kept entry has strength 12, so once the list is full,
    // later sounds are dropped and older ones are not replaced.
    for (int i = 0; i < 13; ++i) world.emitSound(world.pieces[0], {}, 1.0 + i, false, 0.0);
    ASSERT_EQ(world.sounds.size(), 12u);
    EXPECT_EQ(world.sounds.back().strength, 12.0);
}

TEST(Sounds, FastBodiesRushThreeAtATimeEveryTenthOfASecond)
{
    Physics world;
    world.setGravity({});
    // Four cubes 5 m apart all move at 10 m/s along z with no gravity, but one check records only
    // three.
    for (int i = 0; i < 4; ++i) world.add(cube({5.0 * i, 0, 0}, {0, 0, 10}));
    world.step(tick);
    ASSERT_EQ(world.sounds.size(), 3u);
    Assembly const& first = world.assemblies[0];
    double const v = length(first.velocity);
    CollisionSound const& s = world.sounds[0];
    EXPECT_EQ(s.kind, 2);
    // Strength is the kinetic energy ½ m v² scaled by 1 - e^(-0.2 × 0.12). For 1200 kg at 10 m/s
    // that is 60000 × 0.0237.
    EXPECT_DOUBLE_EQ(s.strength, 0.5 * 1200.0 * v * v * (1.0 - std::exp(-0.2 * 0.12)));
    EXPECT_NEAR(s.strength, 1423.0, 8.0); // 1423 at 10 m/s; drag has taken a little already
    EXPECT_DOUBLE_EQ(s.pitch, 500.0);
    EXPECT_EQ(s.duration, 0.13);
    EXPECT_DOUBLE_EQ(s.impulse, 0.05 * std::sqrt(2.0 * 1200.0 * s.strength));
    EXPECT_EQ(s.position, world.pieces[0].center);
    EXPECT_EQ(world.sounds[2].position, world.pieces[2].center);
    // After the first check, the next one is due at 0.1 s.
    EXPECT_DOUBLE_EQ(world.nextSlidingSound, 0.1);

    // Later checks come whenever the step's start time reaches the timer.
    double due = 0.1;
    int checks = 0;
    // Between checks the list must be empty, so each step clears it. Over 14 more steps, two
    // starts reach the timer, and each check moves the timer to that start + 0.1.
    for (int i = 0; i < 14; ++i) {
        double const start = world.time;
        world.step(tick);
        if (start >= due) {
            EXPECT_EQ(world.sounds.size(), 3u) << i;
            due = start + 0.1;
            ++checks;
        } else {
            EXPECT_TRUE(world.sounds.empty()) << i;
        }
    }
    EXPECT_EQ(checks, 2);
}

TEST(Sounds, SmallFastBodyRushesAtTheTopPitch)
{
    Physics world;
    world.setGravity({});
    world.add(block({}, {0.05, 0.05, 0.05}, {0, 0, 200})); // mass 1.2, s = 0.1
    world.step(tick);
    ASSERT_EQ(world.sounds.size(), 1u);
    // The 1.2 kg cube at 200 m/s rushes at 1600 Hz, against 500 Hz for the 1200 kg cubes at 10
    // m/s.
    EXPECT_EQ(world.sounds[0].pitch, 1600.0);
}

TEST(Sounds, ApproachAtExactlyHalfAMetrePerSecondIsSilent)
{
    Physics world;
    frictionless(world);
    world.add(block({0, -0.5, 0}, {5, 0.5, 5}, {}, true));
    // One tick at 0.5 m/s moves the cube 0.5/60 down, leaving it 0.001 into the floor. An approach
    // of exactly 0.5 m/s must make no sound, so that speed itself is below the threshold.
    world.add(cube({0, 0.5 + 0.5 / 60.0 - 0.001, 0}, {0, -0.5, 0}));
    world.step(tick);
    EXPECT_TRUE(world.sounds.empty());
}

} // namespace
} // namespace vesk
