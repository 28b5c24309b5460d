/*
 * Exercises Physics through its public members. add numbers pieces from 1, sets each mass from the
 * box volume and refuses pieces that fail validation. addBond joins only distinct existing pieces
 * whose faces touch. clear empties the world's contents and run-time state but keeps its tuning
 * values, and the counters read the assemblies that refreshTopology builds. Each validate case
 * spoils one field of a small valid world, with accepted and rejected values placed on either side
 * of each limit.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "physics/physics.h"
#include "tests/physics/world_pieces.h"

namespace vesk {
namespace {

using testing::block;
using testing::manualBond;

// Mass comes out at 1200 per cubic metre of box: half extents of 0.5 give a 1 m cube and 1200, and
// the 2 × 1 × 1 box gives 2400. The first piece's touchedAt becomes the world time 3.5, while the
// second keeps its own 2.0.
TEST(PhysicsAdd, NumbersPiecesAndOverwritesMass)
{
    Physics world;
    world.time = 3.5;
    // Cleared first, so the check after the first add shows that add itself raises the flag.
    world.topologyDirty = false;

    MatterPiece first = block({0, 0, 0});
    first.mass = 1.0; // ignored: density decides
    MatterPiece second = block({5, 0, 0}, {1.0, 0.5, 0.5});
    second.touchedAt = 2.0;

    EXPECT_EQ(world.add(first), 1u);
    EXPECT_TRUE(world.topologyDirty);
    EXPECT_EQ(world.add(second), 2u);
    ASSERT_EQ(world.pieces.size(), 2u);
    struct Expect {
        std::uint32_t id;
        double mass;
        double touchedAt;
    } const expected[] = {{1, 1200.0, 3.5}, {2, 2400.0, 2.0}};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(world.pieces[i].id, expected[i].id);
        EXPECT_DOUBLE_EQ(world.pieces[i].mass, expected[i].mass);
        EXPECT_EQ(world.pieces[i].touchedAt, expected[i].touchedAt);
    }
}

TEST(PhysicsAdd, RefusesPiecesThatFailValidate)
{
    double const inf = std::numeric_limits<double>::infinity();
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // {s, s, 0, 0} has length one (0.5 + 0.5), so the turned cases test size alone, not a bad
    // orientation.
    double const s = std::sqrt(0.5);
    struct Case {
        char const* name;
        Vec3 center;
        Vec3 half;
        Quaternion orientation;
        Vec3 velocity;
        Vec3 spin;
        bool accepted;
    } const cases[] = {
        {"sound", {1, 2, 3}, {0.5, 0.5, 0.5}, {}, {1, 0, 0}, {0, 1, 0}, true},
        {"flat: no mass", {}, {1, 1, 0}, {}, {}, {}, false},
        {"thinnest accepted", {}, {0.001, 1, 1}, {}, {}, {}, true},
        {"cube of 1e4", {}, {1e4, 1e4, 1e4}, {}, {}, {}, false},
        {"turned 1e6 slab", {}, {0.5, 0.5, 1e6}, {s, s, 0, 0}, {}, {}, false},
        {"largest accepted", {}, {577, 577, 577}, {s, s, 0, 0}, {}, {}, true},
        {"orientation far from unit", {}, {0.5, 0.5, 0.5}, {-1e12, 0, 0, 0}, {}, {}, false},
        {"orientation nearly unit", {}, {0.5, 0.5, 0.5}, {1.004, 0, 0, 0}, {}, {}, true},
        {"centre too far", {2e12, 0, 0}, {0.5, 0.5, 0.5}, {}, {}, {}, false},
        {"centre not a number", {nan, 0, 0}, {0.5, 0.5, 0.5}, {}, {}, {}, false},
        {"infinite velocity", {}, {0.5, 0.5, 0.5}, {}, {inf, 0, 0}, {}, false},
        {"undefined spin", {}, {0.5, 0.5, 0.5}, {}, {}, {0, nan, 0}, false},
        {"negative half extent", {}, {-0.5, 0.5, 0.5}, {}, {}, {}, false},
    };
    for (Case const& c : cases) {
        Physics world;
        // An anchored floor goes in first, so an accepted piece gets id 2. refreshTopology clears
        // the dirty flag, so only an accepted add can raise it again.
        world.add(block({0, -5, 0}, {5, 0.5, 5}, true));
        world.refreshTopology();
        MatterPiece piece = block(c.center, c.half);
        piece.orientation = c.orientation;
        piece.velocity = c.velocity;
        piece.angularVelocity = c.spin;
        // A refused add returns id 0 and leaves the piece list and the dirty flag untouched.
        EXPECT_EQ(world.add(piece), c.accepted ? 2u : 0u) << c.name;
        EXPECT_EQ(world.pieces.size(), c.accepted ? 2u : 1u) << c.name;
        EXPECT_EQ(world.topologyDirty, c.accepted) << c.name;
        // What was accepted passes validate, and a step keeps it finite.
        EXPECT_TRUE(world.validate()) << c.name;
        // One 60 Hz step runs on each world, whether the piece was accepted or not, and every
        // centre must stay finite.
        world.step(1.0 / 60.0);
        for (MatterPiece const& p : world.pieces) EXPECT_TRUE(std::isfinite(length(p.center))) << c.name;
    }
}

// Pieces 1 and 2 are unit cubes at y = 0 and y = 1 sharing the face at y = 0.5, so the bond normal
// points from first to second along +y. Piece 3 sits 4 m clear of piece 1.
TEST(PhysicsAddBond, FormsBondsOnlyBetweenTouchingFaces)
{
    Physics world;
    world.add(block({0, 0, 0}));
    world.add(block({0, 1, 0}));
    world.add(block({5, 0, 0}));
    world.topologyDirty = false;

    world.addBond(1, 2);
    ASSERT_EQ(world.bonds.size(), 1u);
    EXPECT_EQ(world.bonds[0].first, 1u);
    EXPECT_EQ(world.bonds[0].second, 2u);
    EXPECT_EQ(world.bonds[0].normal, (Vec3{0, 1, 0}));
    EXPECT_FALSE(world.topologyDirty); // the caller refreshes

    world.addBond(1, 3); // apart
    world.addBond(1, 2); // no duplicate check: a second bond on the same face
    // Only the duplicate was added; the bond to the distant piece was refused.
    EXPECT_EQ(world.bonds.size(), 2u);
}

TEST(PhysicsAddBond, RefusesIdsThatNameNoOtherPiece)
{
    Physics world;
    world.add(block({0, 0, 0}));
    world.add(block({0, 1, 0}));
    // Id 0, ids past the two pieces, a piece paired with itself and the largest 32-bit id are all
    // refused, in either order.
    std::pair<std::uint32_t, std::uint32_t> const refused[] = {{0, 1}, {2, 0}, {1, 3}, {3, 1}, {1, 1}, {2, 2}, {0xFFFFFFFFu, 1}};
    for (auto [a, b] : refused) {
        world.addBond(a, b);
        EXPECT_TRUE(world.bonds.empty()) << a << " " << b;
    }
}

TEST(PhysicsClear, ResetsTheWorldButKeepsItsSettings)
{
    Physics world;
    world.add(block({0, 0, 0}));
    world.add(block({0, 1, 0}));
    world.addBond(1, 2);
    world.refreshTopology();
    world.brokenPairs.insert(7);
    world.sounds.push_back({});
    world.colliders.push_back({});
    world.externalImpulses.push_back({});
    world.gravity = {0, -1, 0};
    world.time = 12;
    world.motionDeadline = 40;
    world.lastFreezeTime = 3;
    world.pendingFreezeTime = 4;
    world.frozen = true;
    world.pendingFreeze = true;
    world.nextSlidingSound = 9;
    // The chained assignment sets all four counters to 5, so a zero sum after clear proves each
    // one was reset.
    world.piecesSplit = world.bondsBroken = world.bondsFormed = world.contactTests = 5;
    world.groundLevel = -20;
    world.fractureBudget = 17;
    world.linearDrag = 0.5;
    world.angularDrag = 0.6;
    world.contactLinearDamping = 0.7;
    world.contactAngularDamping = 0.8;
    world.lastImpactImpulse = 1;
    world.impulseToBodies = 2;
    world.impulseToGround = 3;
    world.impactExhausted = true;

    world.clear();

    EXPECT_TRUE(world.pieces.empty() && world.bonds.empty() && world.assemblies.empty());
    EXPECT_TRUE(world.grid.empty() && world.gridEntries.empty() && world.adjacency.empty());
    EXPECT_TRUE(world.brokenPairs.empty() && world.sounds.empty());
    EXPECT_TRUE(world.colliders.empty() && world.externalImpulses.empty());
    // Gravity returns to standard gravity along −y, replacing the −1 set above.
    EXPECT_EQ(world.gravity, (Vec3{0, -9.80665, 0}));
    EXPECT_EQ(world.time, 0.0);
    EXPECT_EQ(world.motionDeadline, 10.0);
    EXPECT_EQ(world.lastFreezeTime, -1.0);
    EXPECT_EQ(world.pendingFreezeTime, -1.0);
    EXPECT_FALSE(world.frozen);
    EXPECT_FALSE(world.pendingFreeze);
    EXPECT_EQ(world.nextSlidingSound, 0.0);
    EXPECT_TRUE(world.topologyDirty);
    EXPECT_EQ(world.piecesSplit + world.bondsBroken + world.bondsFormed + world.contactTests, 0u);
    // kept
    EXPECT_EQ(world.groundLevel, -20.0);
    EXPECT_EQ(world.fractureBudget, 17u);
    EXPECT_EQ(world.linearDrag, 0.5);
    EXPECT_EQ(world.angularDrag, 0.6);
    EXPECT_EQ(world.contactLinearDamping, 0.7);
    EXPECT_EQ(world.contactAngularDamping, 0.8);
    EXPECT_EQ(world.lastImpactImpulse, 1.0);
    EXPECT_EQ(world.impulseToBodies, 2.0);
    EXPECT_EQ(world.impulseToGround, 3.0);
    EXPECT_TRUE(world.impactExhausted);

    EXPECT_EQ(world.add(block({0, 0, 0})), 1u); // numbering starts over
}

// Piece 4 is dead, so the alive count is 3 and the total mass is 3 × 1200 = 3600. The bonded pair
// 1–2 forms one assembly and lone piece 3 forms another. Piece 3 sleeps, which leaves one awake
// assembly whose two pieces are the moving ones.
TEST(PhysicsCounters, CountAlivePiecesMassAndAwakeAssemblies)
{
    Physics world;
    world.add(block({0, 0, 0}));
    world.add(block({0, 1, 0}));
    world.add(block({5, 0, 0}));
    world.add(block({9, 0, 0}));
    world.pieces[2].asleep = true; // its lone assembly sleeps
    world.pieces[3].alive = false;
    world.addBond(1, 2);
    world.refreshTopology();
    EXPECT_EQ(world.aliveCount(), 3u);
    EXPECT_DOUBLE_EQ(world.totalMass(), 3600.0);
    EXPECT_EQ(world.assemblies.size(), 2u);
    EXPECT_EQ(world.awakeCount(), 1u);
    EXPECT_EQ(world.movingPieceCount(), 2u);
}

// Kept at namespace scope so the captureless lambdas below, which must convert to the spoil
// function pointer, can use them.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Neighbouring cases bracket each limit: a centre at 1e12 passes and 2e12 fails, and orientation
// length 1.004 passes while 1.02 fails. A 0.0009 half extent fails even though add accepts 0.001.
// The last case shows that validate does not reject dead pieces, zero mass or broken bonds.
TEST(PhysicsValidate, FlagsBrokenInvariants)
{
    struct Case {
        char const* name;
        void (*spoil)(Physics&);
        bool valid;
    } const cases[] = {
        {"untouched", [](Physics&) {}, true},
        {"second piece has id 3", [](Physics& w) { w.pieces[1].id = 3; }, false},
        {"centre too far", [](Physics& w) { w.pieces[0].center = {2e12, 0, 0}; }, false},
        {"centre at 1e12", [](Physics& w) { w.pieces[0].center = {1e12, 0, 0}; }, true},
        {"infinite velocity", [](Physics& w) { w.pieces[0].velocity = {inf, 0, 0}; }, false},
        {"NaN spin", [](Physics& w) { w.pieces[0].angularVelocity = {0, nan, 0}; }, false},
        {"orientation off unit", [](Physics& w) { w.pieces[0].orientation = {1.02, 0, 0, 0}; }, false},
        {"orientation nearly unit", [](Physics& w) { w.pieces[0].orientation = {1.004, 0, 0, 0}; }, true},
        {"tiny half extent", [](Physics& w) { w.pieces[0].halfExtents = {0.0009, 1, 1}; }, false},
        {"NaN half extent", [](Physics& w) { w.pieces[0].halfExtents = {nan, 1, 1}; }, false},
        {"huge half extents", [](Physics& w) { w.pieces[0].halfExtents = {800, 800, 1}; }, false},
        {"bond to itself", [](Physics& w) { w.bonds[0].second = 1; }, false},
        {"bond past the list", [](Physics& w) { w.bonds[0].second = 3; }, false},
        {"bond to id 0", [](Physics& w) { w.bonds[0].first = 0; }, false},
        {"zero area", [](Physics& w) { w.bonds[0].area = 0; }, false},
        {"NaN area", [](Physics& w) { w.bonds[0].area = nan; }, false},
        {"dead, broken and massless pass", [](Physics& w) {
             w.pieces[0].alive = false;
             w.pieces[0].mass = 0;
             w.bonds[0].intact = false;
         }, true},
    };
    for (Case const& c : cases) {
        Physics world;
        // The base world is two touching cubes joined by one bond, and it validates before
        // spoiling.
        world.add(block({0, 0, 0}));
        world.add(block({0, 1, 0}));
        world.addBond(1, 2);
        // Stops the case if the bond was not formed, since several spoil functions index bonds[0].
        ASSERT_EQ(world.bonds.size(), 1u);
        c.spoil(world);
        EXPECT_EQ(world.validate(), c.valid) << c.name;
    }
}

} // namespace
} // namespace vesk
