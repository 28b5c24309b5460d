/*
 * Runs Ecology::moveBodies for a single 60 Hz step on small scenes built with the eco_world
 * helpers, and checks the swept result: where a body stops, how its speed and spin decay, whether
 * it counts as grounded, and how much health a hit takes. Each test builds its own Physics and
 * quiet Ecology and moves once, with real gravity or none. It then reads the organisms' fields
 * and, where a loose piece is struck, the assembly velocity held in Physics.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "earth/earth_model.h"
#include "ecology/ecology.h"
#include "physics/physics.h"
#include "tests/ecology/eco_world.h"

namespace vesk {
namespace {

using testing::earth;
using testing::quiet;
using testing::addWall;
using testing::block;
using testing::farAvatar;
using testing::floorWorld;
using testing::ofKind;

// Every expected decay below is exp(-rate * dt) for this one step; with rate 4 that is about
// 0.9355.
constexpr double dt = 1.0 / 60.0;
constexpr Vec3 gravity{0.0, -9.80665, 0.0};
constexpr Vec3 none{0.0, 0.0, 0.0};

Organism tree(std::uint32_t id, Vec3 center)
{
    return ofKind(LifeKind::Tree, id, center, {0.5, 0.5, 0.5}); // mass 80
}

TEST(SweptMove, BlockLandingOnAnAnchoredFloor)
{
    Physics physics = floorWorld();
    Ecology ecology = quiet();
    Organism b = block(1, {0.0, 0.5, 0.0}, {0.5, 0.5, 0.5}, Ability::Adhesion);
    b.velocity = {1.0, 0.0, 0.0};
    b.angularVelocity = {0.0, 2.0, 0.0};
    ecology.organisms.push_back(b);
    ecology.organisms.push_back(tree(2, {5.0, 0.5, 0.0}));
    ecology.moveBodies(physics, earth(), farAvatar, gravity, dt);

    Organism const& landed = ecology.organisms[0];
    EXPECT_TRUE(landed.grounded);
    // Ground damping: 1 m/s times exp(-4/60) gives about 0.9355 m/s.
    EXPECT_DOUBLE_EQ(landed.velocity.x, std::exp(-4.0 * dt));
    EXPECT_EQ(landed.velocity.y, 0.0);
    EXPECT_NEAR(landed.center.y, 0.5001, 1e-9);
    // The move uses the already damped speed: 0.9355 / 60 is about 0.0156 m.
    EXPECT_NEAR(landed.center.x, std::exp(-4.0 * dt) * dt, 1e-9);
    // Spin takes both the factor exp(-0.15 dt) that a block in the open loses and a further exp(-6
    // dt) while grounded.
    EXPECT_DOUBLE_EQ(landed.angularVelocity.y, 2.0 * std::exp(-0.15 * dt) * std::exp(-6.0 * dt));
    // Far below 3 m/s the hit is nothing: the tree beside it lands unharmed.
    EXPECT_TRUE(ecology.organisms[1].grounded);
    EXPECT_EQ(ecology.organisms[1].health, 100.0);
    EXPECT_EQ(ecology.organisms[1].velocity.y, 0.0);
}

TEST(SweptMove, FiveMetresPerSecondIntoAWallHitsWithTwiceTheMass)
{
    Physics physics;
    addWall(physics, {1.05, 0.0, 0.0}, {0.5, 2.0, 2.0}); // face at x = 0.55
    Ecology ecology = quiet();
    ecology.organisms.push_back(tree(1, {0.0, 0.0, 0.0}));
    ecology.organisms[0].velocity = {5.0, 0.0, 0.0};
    // The tree's face at x = 0.5 is 0.05 m from the wall, less than the 5/60 ≈ 0.083 m it would
    // travel, so it hits within the step.
    ecology.moveBodies(physics, earth(), farAvatar, none, dt);

    Organism const& t = ecology.organisms[0];
    // Hit 2 x 80 N s; applied hits wear 100 x s / (12 m).
    EXPECT_NEAR(100.0 - t.health, 100.0 * 160.0 / (12.0 * 80.0), 1e-9 * 100.0);
    EXPECT_EQ(t.velocity.x, 0.0);
    EXPECT_NEAR(t.center.x, 0.05 - 1e-4, 1e-6); // held 1e-4 off the face
    EXPECT_FALSE(t.grounded); // no gravity, no up
}

TEST(SweptMove, HitPushesAFreePieceThroughTheWorld)
{
    Physics physics;
    physics.setGravity(none);
    MatterPiece piece;
    piece.center = {1.05, 0.0, 0.0};
    piece.halfExtents = {0.5, 0.5, 0.5};
    std::uint32_t const id = physics.add(piece);
    // The piece must belong to an assembly, as the assert below requires, because its new velocity
    // is read from that assembly.
    physics.refreshTopology();
    Ecology ecology = quiet();
    ecology.organisms.push_back(tree(1, {0.0, 0.0, 0.0}));
    ecology.organisms[0].velocity = {5.0, 0.0, 0.0};
    ecology.moveBodies(physics, earth(), farAvatar, none, dt);

    MatterPiece const& pushed = physics.pieces[id - 1];
    ASSERT_GE(pushed.assembly, 0);
    double const m = pushed.mass;
    // Reduced mass of the 80 kg tree and the piece; dividing the impulse 5 * mu by the piece's own
    // mass gives its expected speed.
    double const mu = 1.0 / (1.0 / 80.0 + 1.0 / m);
    Vec3 const v = physics.assemblies[static_cast<std::size_t>(pushed.assembly)].velocity;
    EXPECT_NEAR(v.x, 5.0 * mu / m, 1e-9);
    EXPECT_NEAR(v.y, 0.0, 1e-12);
    // The free piece counts with its own mass: the reduced mass is lighter.
    EXPECT_NEAR(100.0 - ecology.organisms[0].health, 100.0 * 2.0 * mu / (12.0 * 80.0), 1e-9);
}

TEST(SweptMove, HeadOnMeetingOfTwoOrganisms)
{
    Physics physics;
    Ecology ecology = quiet();
    ecology.organisms.push_back(tree(1, {0.0, 0.0, 0.0}));
    ecology.organisms.push_back(tree(2, {1.05, 0.0, 0.0}));
    ecology.organisms[0].velocity = {5.0, 0.0, 0.0};
    ecology.moveBodies(physics, earth(), farAvatar, none, dt);

    Organism const& mover = ecology.organisms[0];
    Organism const& struck = ecology.organisms[1];
    EXPECT_EQ(mover.velocity.x, 0.0);
    EXPECT_DOUBLE_EQ(struck.velocity.x, 2.5); // J = 5 x 40, over 80 kg
    // Both hits are n x (5 - 3) x 40.
    EXPECT_DOUBLE_EQ(mover.health, struck.health);
    // A hit of (5 - 3) * 40 = 80 wears 100 * 80 / 960 ≈ 8.33 health from each tree.
    EXPECT_NEAR(100.0 - mover.health, 100.0 * 80.0 / 960.0, 1e-9);
    // The struck one then moved on by itself, away from the first.
    EXPECT_NEAR(struck.center.x, 1.05 + 2.5 * dt, 1e-12);
}

TEST(SweptMove, EighthPassDropsTheRestAndStopsDeepHits)
{
    // A block wedged between a floor and a ceiling too close together is
    // pushed out of one into the other at every pass.
    struct Case {
        double gap;
        bool stopped;
    };
    // Both gaps are below the block's 1 m height, so it overlaps floor and ceiling by 0.1 m each
    // at 0.8 and by 0.01 m each at 0.98; only the deeper overlap is expected to cost the x speed.
    for (Case const c : {Case{0.8, true}, Case{0.98, false}}) {
        Physics physics;
        physics.setGravity(none);
        addWall(physics, {0.0, -0.5, 0.0}, {5.0, 0.5, 5.0});
        addWall(physics, {0.0, c.gap + 0.5, 0.0}, {5.0, 0.5, 5.0});
        Ecology ecology = quiet();
        ecology.organisms.push_back(block(1, {0.0, c.gap / 2.0, 0.0}, {0.5, 0.5, 0.5}, Ability::Adhesion));
        ecology.organisms[0].velocity = {1.0, 0.0, 0.0};
        ecology.moveBodies(physics, earth(), farAvatar, none, dt);
        Vec3 const v = ecology.organisms[0].velocity;
        EXPECT_EQ(v.x, c.stopped ? 0.0 : 1.0) << c.gap;
        EXPECT_EQ(v.y, 0.0) << c.gap;
        // Every pass hit at time 0: the block never moved along x.
        EXPECT_EQ(ecology.organisms[0].center.x, 0.0) << c.gap;
    }
}

TEST(SweptMove, WithoutGravityNothingIsGround)
{
    Physics physics = floorWorld();
    Ecology ecology = quiet();
    ecology.organisms.push_back(block(1, {0.0, 0.52, 0.0}, {0.5, 0.5, 0.5}, Ability::Adhesion));
    ecology.organisms[0].velocity = {1.0, -2.0, 0.0};
    // A gravity of 1e-10 is not zero, yet the test expects no ground: the block starts 0.02 m up
    // and falls 2/60 ≈ 0.033 m, so it strikes the floor and loses only its downward speed.
    ecology.moveBodies(physics, earth(), farAvatar, {0.0, -1e-10, 0.0}, dt);
    Organism const& b = ecology.organisms[0];
    EXPECT_FALSE(b.grounded);
    EXPECT_EQ(b.velocity.y, 0.0);
    EXPECT_EQ(b.velocity.x, 1.0); // no ground damping
}

TEST(SweptMove, TreeKilledByItsOwnHitStopsThere)
{
    Physics physics;
    addWall(physics, {1.05, 0.0, 0.0}, {0.5, 2.0, 2.0});
    Ecology ecology = quiet();
    ecology.organisms.push_back(tree(1, {0.0, 0.0, 0.0}));
    ecology.organisms[0].health = 10.0;
    ecology.organisms[0].velocity = {5.0, 0.0, 3.0};
    // The 0.05 m gap is crossed after 0.05 / (5/60) = 0.6 of the step, and a hit like the wall
    // test's takes about 16.7 health, more than the 10 left.
    ecology.moveBodies(physics, earth(), farAvatar, none, dt);
    Organism const& t = ecology.organisms[0];
    EXPECT_FALSE(t.alive);
    EXPECT_EQ(ecology.deaths, 1u);
    // It went 0.6 of the way, not on along the wall.
    EXPECT_NEAR(t.center.z, 3.0 * dt * 0.6, 1e-6);
    EXPECT_TRUE(physics.colliders.empty());
}

TEST(SweptMove, FallingWaterLandsSettlesAndSplits)
{
    struct Case {
        Vec3 half;
        std::size_t pieces;
    };
    // Only the wider water, 4 m across, is expected to split, into four pieces; the narrow one
    // lands whole.
    for (Case const c : {Case{{0.2, 0.5, 0.2}, 1}, Case{{2.0, 0.5, 2.0}, 4}}) {
        Physics physics = floorWorld();
        Ecology ecology = quiet();
        ecology.dayClock = 2.5;
        Organism w = ofKind(LifeKind::Water, 1, {0.0, 0.6, 0.0}, c.half);
        w.state = OrganismState::Falling;
        w.velocity = {0.0, -10.0, 0.0};
        ecology.organisms.push_back(w);
        // Its bottom at y = 0.1 lies within the 10/60 ≈ 0.17 m it falls in one step, so it lands
        // during this call.
        ecology.moveBodies(physics, earth(), farAvatar, gravity, dt);
        ASSERT_EQ(ecology.organisms.size(), c.pieces);
        for (Organism const& o : ecology.organisms) {
            EXPECT_EQ(o.state, OrganismState::Settled);
            EXPECT_TRUE(o.landed);
            EXPECT_TRUE(o.grounded);
            EXPECT_EQ(o.settled, 2.5);
            EXPECT_FALSE(o.fractureMark);
            // The landing itself does not hurt the water.
            EXPECT_EQ(o.health, 100.0);
        }
    }
}

} // namespace
} // namespace vesk
