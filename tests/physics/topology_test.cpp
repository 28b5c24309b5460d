/*
 * Checks refreshTopology. Load paths hand each piece's weight down through bonds to anchors,
 * setting bond and piece stress. Overstressed bonds break in the same pass, and the pieces they
 * held regroup into assemblies. Each assembly gathers its unanchored bonded pieces' mass, center,
 * momentum and full inertia tensor. The motion deadline freezes the world once it has passed.
 * Bonds come from connectTouching, addBond or manualBond, which sets area, point and normal
 * directly.
 */
#include <gtest/gtest.h>

#include "physics/physics.h"
#include "tests/physics/world_pieces.h"

namespace vesk {
namespace {

using testing::block;
using testing::manualBond;
using testing::pairKey;

constexpr double g = 9.80665;

// Anchored floor (id 1) with three unit cubes stacked on it (ids 2 to 4).
Physics tower()
{
    Physics world;
    world.add(block({0, 0, 0}, {2, 0.5, 2}, true));
    for (int i = 1; i <= 3; ++i) world.add(block({0, static_cast<double>(i), 0}));
    // connectTouching creates bonds between touching pieces, and the tests below read the stress
    // it leaves on each.
    world.connectTouching();
    return world;
}

TEST(PhysicsLoadPaths, TowerHandsItsWeightDownToTheAnchor)
{
    Physics world = tower();
    ASSERT_EQ(world.bonds.size(), 3u);
    // connectTouching bonds 1-2, 2-3, 3-4 (each from the smaller id).
    double const expected[] = {35303.94, 23535.96, 11767.98};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(world.bonds[i].first, static_cast<std::uint32_t>(i + 1));
        EXPECT_NEAR(world.bonds[i].stress, expected[i], 1e-6) << "bond " << i;
        EXPECT_NEAR(world.pieces[i + 1].stress, expected[i], 1e-6) << "piece " << i + 2;
    }
    for (MatterPiece const& piece : world.pieces) EXPECT_TRUE(piece.supported);
    // Every piece is held by the anchor, so none belongs to an assembly.
    EXPECT_TRUE(world.assemblies.empty());
    EXPECT_FALSE(world.topologyDirty);
    // Piece 2 (index 1) touches bonds 0 and 1.
    EXPECT_EQ(world.adjacency[1], (std::vector<std::uint64_t>{0, 1}));

    // With no gravity, every stress drops to 0, yet the pieces stay supported.
    world.gravity = {0, 0, 0};
    world.refreshTopology();
    for (Bond const& bond : world.bonds) EXPECT_EQ(bond.stress, 0.0);
    for (MatterPiece const& piece : world.pieces) EXPECT_TRUE(piece.supported);
}

TEST(PhysicsLoadPaths, LoadSplitsByBondArea)
{
    // Floor 1; cubes 2 and 3 on it; piece 4 hangs on 2 by area 1 and on 3 by
    // area 3, both bonds right under its centre.
    Physics world;
    world.add(block({0, 0, 0}, {4, 0.5, 4}, true));
    world.add(block({-1, 1, 0}));
    world.add(block({1, 1, 0}));
    world.add(block({0, 2, 0}));
    Vec3 const up{0, 1, 0};
    world.bonds.push_back(manualBond(1, 2, 1, {-1, 0.5, 0}, up));
    world.bonds.push_back(manualBond(1, 3, 1, {1, 0.5, 0}, up));
    world.bonds.push_back(manualBond(2, 4, 1, {0, 1.5, 0}, up));
    world.bonds.push_back(manualBond(3, 4, 3, {0, 1.5, 0}, up));
    world.refreshTopology();
    // Piece 4's weight w divides in proportion to bond area, 1 : 3, so both upper bonds see the
    // same stress. Each lower bond adds its own cube's w over area 1.
    double const w = 1200 * g;
    EXPECT_NEAR(world.bonds[2].stress, w / 4, 1e-6);     // share w/4 over area 1
    EXPECT_NEAR(world.bonds[3].stress, w / 4, 1e-6);     // share 3w/4 over area 3
    EXPECT_NEAR(world.bonds[0].stress, w * 1.25, 1e-6);  // own weight plus a quarter
    EXPECT_NEAR(world.bonds[1].stress, w * 1.75, 1e-6);  // own weight plus three quarters
}

TEST(PhysicsLoadPaths, SidewaysBondCarriesShearAndLever)
{
    // A cube glued to the side of an anchored wall: σ = 0, τ = share / area,
    // plus the 0.5 m lever × share / k × 0.12, with k = area·√area past 1 m².
    double const w = 1200 * g;
    struct Case {
        double area;
        double stress;
    } const cases[] = {{1, w + 0.5 * w * 0.12}, {0.25, w / 0.25 + 0.5 * w / 0.25 * 0.12}, {4, w / 4 + 0.5 * w / 8 * 0.12}};
    for (Case const& c : cases) {
        Physics world;
        world.add(block({0, 0, 0}, {0.5, 3, 3}, true));
        world.add(block({1, 0, 0}));
        world.bonds.push_back(manualBond(1, 2, c.area, {0.5, 0, 0}, {1, 0, 0}));
        world.refreshTopology();
        EXPECT_NEAR(world.bonds[0].stress, c.stress, 1e-6) << c.area;
    }
}

TEST(PhysicsLoadPaths, ABreakFreesPiecesIntoAnAssemblyInTheSameRefresh)
{
    // Cube 2 sits on the floor by a bond of 1 cm² (σ ≈ 2.4e8 Pa with cube 3
    // on top): it breaks, and both cubes fall free together.
    Physics world;
    world.add(block({0, 0, 0}, {2, 0.5, 2}, true));
    world.add(block({0, 1, 0}));
    world.add(block({0, 2, 0}));
    world.bonds.push_back(manualBond(1, 2, 1e-4, {0, 0.5, 0}, {0, 1, 0}));
    world.addBond(2, 3);
    // Every piece starts asleep at time 2.5, so waking and the 2.5 time stamps below come from the
    // break.
    for (MatterPiece& piece : world.pieces) piece.asleep = true;
    world.time = 2.5;
    world.refreshTopology();

    EXPECT_FALSE(world.bonds[0].intact);
    EXPECT_TRUE(world.bonds[1].intact);
    EXPECT_EQ(world.bondsBroken, 1u);
    // The broken floor and cube pair is recorded, which the resting tests show keeps it from being
    // glued again.
    EXPECT_TRUE(world.brokenPairs.contains(pairKey(1, 2)));
    EXPECT_FALSE(world.topologyDirty);
    ASSERT_EQ(world.assemblies.size(), 1u);
    EXPECT_EQ(world.assemblies[0].members, (std::vector<std::uint32_t>{2, 3}));
    EXPECT_FALSE(world.assemblies[0].asleep);
    EXPECT_EQ(world.assemblies[0].activeSince, 2.5);
    for (int i : {1, 2}) {
        EXPECT_FALSE(world.pieces[i].supported);
        EXPECT_FALSE(world.pieces[i].asleep);
        EXPECT_EQ(world.pieces[i].touchedAt, 2.5);
        EXPECT_EQ(world.pieces[i].assembly, 0);
    }
    EXPECT_TRUE(world.pieces[0].supported);
    EXPECT_EQ(world.pieces[0].assembly, -1);
    // The broken bond no longer appears in the floor's adjacency.
    EXPECT_TRUE(world.adjacency[0].empty());
}

TEST(PhysicsLoadPaths, AKilledAnchorDropsWhatHungOnIt)
{
    Physics world = tower();
    // Killing the anchor marks its bond not intact, but does not count it as a break or record it
    // in brokenPairs. All three cubes fall as one 3600 kg assembly.
    world.pieces[0].alive = false;
    world.refreshTopology();
    EXPECT_FALSE(world.bonds[0].intact);
    EXPECT_FALSE(world.brokenPairs.contains(pairKey(1, 2))); // a dead end is no break
    EXPECT_EQ(world.bondsBroken, 0u);
    EXPECT_FALSE(world.pieces[0].supported);
    ASSERT_EQ(world.assemblies.size(), 1u);
    EXPECT_EQ(world.assemblies[0].members, (std::vector<std::uint32_t>{2, 3, 4}));
    EXPECT_DOUBLE_EQ(world.assemblies[0].mass, 3600.0);
}

TEST(PhysicsAssemblies, CarryMomentumAndInertiaOfTheirPieces)
{
    Physics world;
    world.add(block({0, 0, 0}));
    world.add(block({0, 1, 0}));
    // Opposite velocities give zero net momentum, but the pair carries Lz = 600 + 600 = 1200 about
    // its center, so ωz = 1200/1000 = 1.2.
    world.pieces[0].velocity = {1, 0, 0};
    world.pieces[1].velocity = {-1, 0, 0};
    world.pieces[0].touchedAt = 4;
    world.pieces[1].touchedAt = 7;
    world.pieces[0].asleep = true;
    world.addBond(1, 2);
    world.refreshTopology();
    ASSERT_EQ(world.assemblies.size(), 1u);
    Assembly const& a = world.assemblies[0];
    EXPECT_DOUBLE_EQ(a.mass, 2400.0);
    EXPECT_EQ(a.center, (Vec3{0, 0.5, 0}));
    EXPECT_EQ(a.velocity, (Vec3{0, 0, 0}));
    // Izz = 0.5 m + 2 m (0.25 + 0.25) / 3 = 5/6 m; Lz = m.
    EXPECT_NEAR(a.inertia.x, 1000.0, 1e-9);
    // Both offsets lie along y, so Iyy has no parallel-axis term: 2 × 1200 × (1 + 1)/12 = 400.
    EXPECT_NEAR(a.inertia.y, 400.0, 1e-9);
    EXPECT_NEAR(a.inertia.z, 1000.0, 1e-9);
    EXPECT_NEAR(a.angularVelocity.x, 0.0, 1e-12);
    EXPECT_NEAR(a.angularVelocity.y, 0.0, 1e-12);
    EXPECT_NEAR(a.angularVelocity.z, 1.2, 1e-12);
    // activeSince takes the latest member touchedAt, here 7. One member awake keeps the whole
    // assembly awake.
    EXPECT_EQ(a.activeSince, 7.0);
    EXPECT_FALSE(a.asleep); // one member awake
    EXPECT_EQ(a.restTime, 0.0);
}

TEST(PhysicsAssemblies, ARigidSpinSurvivesRepeatedRefreshes)
{
    // Two cubes bonded across a diagonal: their products of inertia are not
    // zero, so the spin must be recovered from the full tensor, or every
    // refresh would speed it up.
    for (Vec3 const spin : {Vec3{1, 0, 0}, Vec3{0.3, -0.7, 0.2}}) {
        Physics world;
        world.add(block({0, 0, 0}));
        world.add(block({1, 1, 0}));
        world.bonds.push_back(manualBond(1, 2, 1.0, {0.5, 0.5, 0}, {1, 0, 0}));
        world.refreshTopology();
        ASSERT_EQ(world.assemblies.size(), 1u);
        world.assemblies[0].angularVelocity = spin;
        // updateMembers pushes the assembly's motion out to its pieces, and each refresh rebuilds
        // the assembly from them. After 200 rounds the spin must match to within 1e-12.
        world.updateMembers(world.assemblies[0], world.assemblies[0].center, Quaternion{});
        for (int i = 0; i < 200; ++i) {
            world.refreshTopology();
            world.updateMembers(world.assemblies[0], world.assemblies[0].center, Quaternion{});
        }
        Vec3 const after = world.assemblies[0].angularVelocity;
        EXPECT_NEAR(after.x, spin.x, 1e-12);
        EXPECT_NEAR(after.y, spin.y, 1e-12);
        EXPECT_NEAR(after.z, spin.z, 1e-12);
        EXPECT_EQ(world.assemblies[0].velocity, (Vec3{}));
    }
}

TEST(PhysicsAssemblies, ALonePieceKeepsItsMotion)
{
    Physics world;
    MatterPiece piece = block({3, 4, 5}, {0.5, 1, 2});
    piece.velocity = {1, 2, 3};
    piece.angularVelocity = {0.1, -0.2, 0.3};
    piece.touchedAt = -1;
    piece.asleep = true;
    world.time = -3; // touchedAt becomes -3; activeSince is at least 0
    world.add(piece);
    world.time = 0;
    world.refreshTopology();
    ASSERT_EQ(world.assemblies.size(), 1u);
    Assembly const& a = world.assemblies[0];
    EXPECT_EQ(a.velocity, piece.velocity);
    EXPECT_NEAR(a.angularVelocity.x, 0.1, 1e-15);
    EXPECT_NEAR(a.angularVelocity.y, -0.2, 1e-15);
    EXPECT_NEAR(a.angularVelocity.z, 0.3, 1e-15);
    EXPECT_EQ(a.activeSince, 0.0);
    // A lone asleep piece makes an asleep assembly.
    EXPECT_TRUE(a.asleep);
}

TEST(PhysicsAssemblies, AreNumberedByTheirFirstPieceAndReusedCleanly)
{
    Physics world;
    // Assemblies are ordered by their first piece: {1, 3} is assembly 0 and {2} is assembly 1. The
    // anchored piece 4 gets -1.
    world.add(block({0, 0, 0}));   // 1: with 3
    world.add(block({10, 0, 0}));  // 2: alone
    world.add(block({0, 1, 0}));   // 3
    world.add(block({20, 0, 0}, {0.5, 0.5, 0.5}, true)); // 4: anchored, in none
    world.addBond(1, 3);
    world.refreshTopology();
    ASSERT_EQ(world.assemblies.size(), 2u);
    EXPECT_EQ(world.assemblies[0].members, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(world.assemblies[1].members, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(world.pieces[2].assembly, 0);
    EXPECT_EQ(world.pieces[1].assembly, 1);
    EXPECT_EQ(world.pieces[3].assembly, -1);

    // After the bond is cut, assembly 0 is rebuilt as {1} with restTime 0 and mass 1200. It keeps
    // nothing of the old assembly 0, whose restTime was 5.
    world.bonds[0].intact = false;
    world.assemblies[0].restTime = 5;
    world.refreshTopology();
    ASSERT_EQ(world.assemblies.size(), 3u);
    EXPECT_EQ(world.assemblies[0].members, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(world.assemblies[0].restTime, 0.0);
    EXPECT_DOUBLE_EQ(world.assemblies[0].mass, 1200.0);
    EXPECT_EQ(world.assemblies[2].members, (std::vector<std::uint32_t>{3}));
}

TEST(PhysicsTopology, FreezesOnceTheMotionWindowHasPassed)
{
    struct Case {
        double time;
        bool freezes;
    } const cases[] = {{10 - 1e-10, true}, {10, true}, {10 - 2e-9, false}};
    for (Case const& c : cases) {
        Physics world;
        MatterPiece piece = block({0, 0, 0});
        piece.velocity = {1, 0, 0};
        world.add(piece);
        world.time = c.time;
        world.pendingFreeze = true;
        world.refreshTopology();
        EXPECT_EQ(world.frozen, c.freezes) << c.time;
        EXPECT_EQ(world.pieces[0].asleep, c.freezes);
        EXPECT_EQ(world.assemblies[0].asleep, c.freezes);
        EXPECT_EQ(world.assemblies[0].velocity.x, c.freezes ? 0.0 : 1.0);
        EXPECT_EQ(world.lastFreezeTime, c.freezes ? 10.0 : -1.0);
        EXPECT_EQ(world.pendingFreeze, !c.freezes);
    }
    // Moving the deadline away reopens the window; bodies stay asleep.
    Physics world;
    world.add(block({0, 0, 0}));
    // At time 10 the first refresh freezes the world. Moving the deadline to 20 lifts frozen, but
    // the body must stay asleep.
    world.time = 10;
    world.refreshTopology();
    world.motionDeadline = 20;
    world.refreshTopology();
    EXPECT_FALSE(world.frozen);
    EXPECT_TRUE(world.assemblies[0].asleep);
}

TEST(PhysicsTopology, EmptyWorldOnlyAppliesTheDeadline)
{
    Physics world;
    world.refreshTopology();
    EXPECT_TRUE(world.assemblies.empty() && world.adjacency.empty() && world.grid.empty());
    EXPECT_FALSE(world.topologyDirty);
    EXPECT_FALSE(world.frozen);
    // Past the default deadline of 10, even an empty world freezes.
    world.time = 11;
    world.refreshTopology();
    EXPECT_TRUE(world.frozen);
}

} // namespace
} // namespace vesk
