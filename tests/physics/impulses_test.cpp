/*
 * Tests impulse handling on a small Physics world. A single cube is pushed both off its centre and
 * through it. A sleeping assembly moves only when the wake flag is set. Negative indices send the
 * impulse's magnitude to impulseToGround, and bad indices or non-finite, negligible impulses leave
 * everything at rest. The file also checks that updateMembers turns pieces about the assembly's
 * previous centre, and that contactImpulse refuses bad ids and impulses before it sets
 * pendingFreeze.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "physics/physics.h"
#include "step_world.h"

namespace vesk {
namespace {

using testing::block;
using testing::cube;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// refreshTopology has to follow add, or assemblies[0], which every test here indexes, would not
// exist.
Physics oneCube(bool asleep = false)
{
    Physics world;
    MatterPiece piece = cube({1, 2, 3});
    piece.asleep = asleep;
    world.add(piece);
    world.refreshTopology();
    return world;
}

TEST(Impulses, ImpulseAtAPointPushesAndTurns)
{
    Physics world = oneCube();
    world.time = 4.0;
    // The point lies 0.5 along x from the centre (1, 2, 3), so the push both moves and turns the
    // cube. An impulse of 1200 giving 1 m/s means the cube's mass is 1200.
    world.applyAssemblyImpulse(0, {0, 0, 1200}, {1.5, 2, 3}, false);
    Assembly const& a = world.assemblies[0];
    EXPECT_EQ(a.velocity, (Vec3{0, 0, 1}));
    // r × J = (0.5, 0, 0) × (0, 0, 1200) = (0, -600, 0); Iyy = 1200 × 0.5 / 3.
    EXPECT_DOUBLE_EQ(a.angularVelocity.y, -600.0 / 200.0);
    // The assembly's motion is copied down to its only piece, so the two compare exactly equal.
    EXPECT_EQ(world.pieces[0].angularVelocity, a.angularVelocity);
    EXPECT_EQ(world.pieces[0].velocity, a.velocity);
}

TEST(Impulses, SleepingAssemblyOnlyMovesWhenWoken)
{
    Physics world = oneCube(true);
    world.time = 2.5;
    // With the last argument false, the impulse on a sleeping assembly is dropped entirely: no
    // velocity change and no waking.
    world.applyAssemblyImpulse(0, {1200, 0, 0}, {1, 2, 3}, false);
    EXPECT_EQ(world.assemblies[0].velocity, (Vec3{}));
    EXPECT_TRUE(world.assemblies[0].asleep);
    // Setting a non-zero restTime shows that waking resets it to zero.
    world.assemblies[0].restTime = 0.7;
    world.applyAssemblyImpulse(0, {1200, 0, 0}, {1, 2, 3}, true);
    EXPECT_FALSE(world.assemblies[0].asleep);
    EXPECT_EQ(world.assemblies[0].restTime, 0.0);
    // activeSince and the piece's touchedAt both take world.time, 2.5, at the moment of waking.
    EXPECT_EQ(world.assemblies[0].activeSince, 2.5);
    EXPECT_FALSE(world.pieces[0].asleep);
    EXPECT_EQ(world.pieces[0].touchedAt, 2.5);
    EXPECT_EQ(world.pieces[0].velocity, (Vec3{1, 0, 0}));
}

TEST(Impulses, GroundTakesNegativeIndicesAndBadInputsAreRefused)
{
    Physics world = oneCube();
    // Index -1 is the ground. The length of (3, 4, 0), which is 5, is added to impulseToGround and
    // no assembly moves.
    world.applyAssemblyImpulse(-1, {3, 4, 0}, {}, true);
    EXPECT_EQ(world.impulseToGround, 5.0);

    // There is only one assembly, so index 1 is already out of range. An impulse of 1e-13 counts
    // as negligible.
    struct Case {
        int index;
        Vec3 impulse;
        Vec3 point;
    } const refused[] = {
        {1, {1200, 0, 0}, {}},       // past the list
        {99, {1200, 0, 0}, {}},      // far past the list
        {0, {1e-13, 0, 0}, {}},      // negligible
        {0, {nan, 0, 0}, {}},        // undefined
        {0, {inf, 0, 0}, {}},        // infinite
        {0, {1200, 0, 0}, {nan, 0, 0}}, // undefined point
        {-1, {nan, 0, 0}, {}},       // the ground takes no undefined impulse either
    };
    for (Case const& c : refused) {
        world.applyAssemblyImpulse(c.index, c.impulse, c.point, true);
        EXPECT_EQ(world.assemblies[0].velocity, (Vec3{})) << c.index;
        EXPECT_EQ(world.assemblies[0].angularVelocity, (Vec3{})) << c.index;
    }
    // The refused ground case with NaN adds nothing, so the total stays at 5.
    EXPECT_EQ(world.impulseToGround, 5.0);
}

TEST(Impulses, UpdateMembersTurnsAboutThePreviousCentre)
{
    Physics world;
    world.add(cube({0, 0, 0}));
    world.add(cube({1, 0, 0}));
    // Piece ids start at 1, so ids 1 and 2 bond pieces[0] and pieces[1] into one assembly centred
    // at (0.5, 0, 0).
    world.addBond(1, 2);
    world.refreshTopology();
    ASSERT_EQ(world.assemblies.size(), 1u);
    Assembly& a = world.assemblies[0];
    Vec3 const previous = a.center; // (0.5, 0, 0)
    a.center = {0.5, 1, 0};
    a.angularVelocity = {0, 0, 2};
    double const half = std::sqrt(0.5);
    Quaternion const quarter{half, 0, 0, half}; // 90 degrees about z
    // Piece 1's offset (0.5, 0, 0) turns to (0, 0.5, 0), and adding the new centre gives (0.5,
    // 1.5, 0). Piece 0's offset (-0.5, 0, 0) turns to (0, -0.5, 0), giving (0.5, 0.5, 0). For
    // piece 1, ω × (c − G) = (0, 0, 2) × (0, 0.5, 0) = (-1, 0, 0).
    world.updateMembers(a, previous, quarter);
    EXPECT_NEAR(world.pieces[0].center.x, 0.5, 1e-12);
    EXPECT_NEAR(world.pieces[0].center.y, 0.5, 1e-12);
    EXPECT_NEAR(world.pieces[1].center.y, 1.5, 1e-12);
    EXPECT_NEAR(world.pieces[1].orientation.z, half, 1e-12);
    // Velocity of a point on the turning body: ω × (c − G).
    EXPECT_NEAR(world.pieces[1].velocity.x, -1.0, 1e-12);
    EXPECT_EQ(world.pieces[1].angularVelocity, (Vec3{0, 0, 2}));
}

TEST(Impulses, ContactImpulseRefusals)
{
    Physics world;
    // Id 1 is this first block. The cases below show that contactImpulse refuses it.
    world.add(block({0, -1, 0}, {5, 0.5, 5}, {}, true));
    world.add(cube({0, 3, 0}));
    MatterPiece dead = cube({5, 3, 0});
    dead.alive = false;
    world.add(dead);
    world.refreshTopology();

    struct Case {
        std::uint32_t id;
        Vec3 impulse;
    } const cases[] = {{0, {100, 0, 0}}, {4, {100, 0, 0}}, {3, {100, 0, 0}}, {2, {1e-9, 0, 0}},
                       {2, {nan, 0, 0}}, {2, {inf, 0, 0}}, {1, {100, 0, 0}}};
    // The refused ids are 0 (ids start at 1), 4 (past the three pieces), 3 (dead) and 1. Id 2 is
    // refused for impulses that are negligible (1e-9), NaN or infinite.
    for (Case const& c : cases) {
        world.contactImpulse(c.id, c.impulse, {0, 3, 0});
        EXPECT_FALSE(world.pendingFreeze) << c.id;
        EXPECT_EQ(world.pieces[1].velocity, (Vec3{})) << c.id;
        EXPECT_EQ(world.pieces[0].velocity, (Vec3{})) << c.id;
    }
    // A valid push on the live cube gives 1200 / 1200 = 1 m/s and schedules a freeze.
    world.contactImpulse(2, {1200, 0, 0}, {0, 3, 0});
    EXPECT_TRUE(world.pendingFreeze);
    EXPECT_EQ(world.pieces[1].velocity, (Vec3{1, 0, 0}));
}

} // namespace
} // namespace vesk
