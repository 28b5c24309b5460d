#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "physics/physics.h"
#include "world_pieces.h"

namespace vesk {
namespace {

using testing::block;

TEST(Blast, RefusesAnEmptyOrUndefinedBlast)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double energy, radius;
    };
    for (Case const c : {Case{100.0, 0.0}, Case{0.0, 5.0}, Case{-1.0, 5.0}, Case{100.0, -1.0}, Case{nan, 5.0},
                         Case{100.0, nan}}) {
        Physics world;
        world.add(block({}));
        world.refreshTopology();
        world.blast({}, c.energy, c.radius);
        EXPECT_EQ(world.pieces[0].velocity, Vec3{}) << c.energy << " " << c.radius;
        EXPECT_EQ(world.lastImpactImpulse, 0.0);
        EXPECT_TRUE(world.sounds.empty());
    }
}

TEST(Blast, PieceAtTheCentreIsPushedStraightUpWithItsMassCappedAt120)
{
    struct Case {
        double half;
        double pushedMass;
    };
    for (Case const c : {Case{0.5, 120.0}, Case{0.2, 76.8}}) {
        Physics world;
        world.add(block({3.0, 4.0, 5.0}, {c.half, c.half, c.half}));
        world.time = 20.0;
        world.refreshTopology();
        ASSERT_TRUE(world.frozen);
        world.blast({3.0, 4.0, 5.0}, 2.0, 3.0);
        MatterPiece const& piece = world.pieces[0];
        double const magnitude = std::sqrt(2.0 * c.pushedMass * 2.0);
        EXPECT_NEAR(piece.velocity.y, magnitude / piece.mass, 1e-12) << c.half;
        EXPECT_EQ(piece.velocity.x, 0.0);
        EXPECT_EQ(piece.velocity.z, 0.0);
        EXPECT_NEAR(world.lastImpactImpulse, magnitude, 1e-12);
        EXPECT_FALSE(world.frozen); // every blow of a blast opens the window
        EXPECT_EQ(world.motionDeadline, 30.0);
        EXPECT_EQ(world.piecesSplit, 0u);
    }
}

TEST(Blast, EnergyIsSharedByDistanceAndPushesAway)
{
    // Faces at 1 and 3 from the centre: weights 1/4 and 1/16, so the nearer
    // piece takes 0.8 of the energy and the farther 0.2; the third piece
    // lies beyond the radius.
    Physics world;
    world.add(block({1.5, 0.0, 0.0}));
    world.add(block({0.0, 0.0, -3.5}));
    world.add(block({0.0, 6.0, 0.0}));
    world.refreshTopology();
    world.blast({}, 10.0, 4.0);
    EXPECT_NEAR(world.pieces[0].velocity.x, std::sqrt(240.0 * 8.0) / 1200.0, 1e-12);
    EXPECT_NEAR(world.pieces[1].velocity.z, -std::sqrt(240.0 * 2.0) / 1200.0, 1e-12);
    EXPECT_NEAR(world.pieces[0].velocity.y, 0.0, 1e-15);
    EXPECT_EQ(world.pieces[2].velocity, Vec3{});
    EXPECT_EQ(world.sounds.size(), 2u);
}

TEST(Blast, PieceSplitByAnEarlierBlowOfTheSameBlastTakesNoBlow)
{
    // Two bonded cubes with the blast on their shared face: the first blow
    // reaches both along the bond and splits both, so only one blow lands.
    Physics world;
    world.add(block({-0.5, 0.0, 0.0}));
    world.add(block({0.5, 0.0, 0.0}));
    world.connectNew(1);
    world.blast({0.0, 0.0, 0.0}, 4e6, 1.0);
    EXPECT_FALSE(world.pieces[0].alive);
    EXPECT_FALSE(world.pieces[1].alive);
    EXPECT_EQ(world.sounds.size(), 1u);
    EXPECT_NEAR(world.lastImpactImpulse, std::sqrt(2.0 * 120.0 * 2e6), 1e-6);
    EXPECT_TRUE(world.validate());
}

} // namespace
} // namespace vesk
