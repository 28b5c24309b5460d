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

constexpr double dt = 1.0 / 60.0;
constexpr Vec3 none{0.0, 0.0, 0.0};

// A unit cube standing on a floor whose top is y = 0, spinning about z at
// 3 rad/s: its turn of 0.05 rad sinks a corner about 0.024 m into the floor.
struct SpinningCube {
    Physics physics;
    Ecology ecology = quiet();

    SpinningCube()
    {
        physics.setGravity(none);
        addWall(physics, {0.0, -0.5, 0.0}, {5.0, 0.5, 5.0});
        ecology.organisms.push_back(block(1, {0.0, 0.5, 0.0}, {0.5, 0.5, 0.5}, Ability::Adhesion));
        ecology.organisms[0].angularVelocity = {0.0, 0.0, 3.0};
    }

    Organism const& cube() const { return ecology.organisms[0]; }
    void step() { ecology.moveBodies(physics, earth(), farAvatar, none, dt); }
};

double sunk(double angle) { return 0.5 * (std::cos(angle) + std::sin(angle)) - 0.5; }

TEST(BlockSpin, ATurnIntoTheFloorIsPushedUpAndKept)
{
    SpinningCube s;
    s.step();
    EXPECT_NE(s.cube().orientation, Quaternion{});
    EXPECT_NEAR(s.cube().center.y, 0.5 + sunk(0.05) + 1e-4, 2e-4);
    EXPECT_GT(s.cube().center.y, 0.52);
    EXPECT_EQ(s.cube().center.x, 0.0);
    EXPECT_DOUBLE_EQ(s.cube().angularVelocity.z, 3.0 * std::exp(-0.15 * dt));
}

TEST(BlockSpin, ATurnThatCannotBeFreedIsUndoneAndHalved)
{
    SpinningCube s;
    addWall(s.physics, {0.0, 1.5, 0.0}, {5.0, 0.5, 5.0}); // a ceiling on its top face
    s.step();
    EXPECT_EQ(s.cube().orientation, Quaternion{});
    EXPECT_EQ(s.cube().center, (Vec3{0.0, 0.5, 0.0}));
    EXPECT_DOUBLE_EQ(s.cube().angularVelocity.z, 1.5 * std::exp(-0.15 * dt));
}

TEST(BlockSpin, ATurnInTheOpenOnlyLosesALittleSpin)
{
    SpinningCube s;
    s.ecology.organisms[0].center.y = 3.0;
    s.step();
    Quaternion expected;
    expected.integrate({0.0, 0.0, 3.0}, dt);
    EXPECT_EQ(s.cube().orientation, expected);
    EXPECT_EQ(s.cube().center.y, 3.0);
    EXPECT_DOUBLE_EQ(s.cube().angularVelocity.z, 3.0 * std::exp(-0.15 * dt));
}

TEST(BlockSpin, APushAgainstAnOrganismCounts)
{
    // The cube hangs free; a tree stands where its corner turns to.
    SpinningCube s;
    s.ecology.organisms[0].center.y = 3.0;
    s.ecology.organisms.push_back(testing::ofKind(LifeKind::Tree, 2, {0.0, 2.0, 0.0}, {0.5, 0.5, 0.5}));
    s.step();
    EXPECT_NE(s.cube().orientation, Quaternion{});
    EXPECT_GT(s.cube().center.y, 3.02); // pushed off the tree's top
}

TEST(BlockSpin, DeadPiecesStillInTheGridDoNotPush)
{
    // A piece registered in the grid and killed since: the grid still lists
    // it until the next rebuild, but it is no obstacle.
    SpinningCube s;
    MatterPiece ghost;
    ghost.center = {0.3, 0.8, 0.0};
    ghost.halfExtents = {1.0, 1.0, 1.0};
    ghost.anchored = true;
    std::uint32_t const id = s.physics.add(ghost);
    s.physics.rebuildGrid();
    s.physics.pieces[id - 1].alive = false;
    s.step();
    EXPECT_NE(s.cube().orientation, Quaternion{});
    EXPECT_NEAR(s.cube().center.y, 0.5 + sunk(0.05) + 1e-4, 2e-4);
    EXPECT_DOUBLE_EQ(s.cube().angularVelocity.z, 3.0 * std::exp(-0.15 * dt));
}

} // namespace
} // namespace vesk
