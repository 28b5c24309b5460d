/*
 * Checks two hand-offs between Ecology and Physics. syncColliders rebuilds the collider list from
 * the live organisms that need no placement, in list order. receiveContacts applies each recorded
 * external impulse to the first live organism with its id, turns fast contacts into damage and
 * bond breaks, and empties the impulse list.
 */
#include <gtest/gtest.h>

#include <limits>

#include "eco_world.h"

namespace vesk {
namespace {

using testing::block;
using testing::bond;
using testing::ofKind;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(SyncColliders, MirrorsEveryLivePlacedOrganismInListOrder)
{
    Ecology ecology;
    // The tree's half extents 1, 2, 3 give a box of volume 48, which is why its collider mass is
    // 80 · 48; the default block's mass is 80.
    ecology.organisms = {block(4, {1.0, 2.0, 3.0}), block(5, {}), block(6, {}),
                         ofKind(LifeKind::Tree, 9, {5.0, 0.0, 0.0}, {1.0, 2.0, 3.0})};
    ecology.organisms[0].velocity = {0.5, 0.0, -1.0};
    ecology.organisms[0].orientation = testing::turn({0.0, 1.0, 0.0}, 0.3);
    ecology.organisms[1].alive = false;
    ecology.organisms[2].needsPlacement = true;
    Physics physics;
    // Seven stale entries stand in for the previous step's list, which must be replaced, not
    // appended to.
    physics.colliders.resize(7); // last step's list is replaced
    ecology.syncColliders(physics);

    ASSERT_EQ(physics.colliders.size(), 2u);
    EXPECT_EQ(physics.colliders[0].organism, 4u);
    EXPECT_EQ(physics.colliders[1].organism, 9u);
    Polyhedron const& shape = physics.colliders[0].shape;
    EXPECT_EQ(shape.center, (Vec3{1.0, 2.0, 3.0}));
    EXPECT_EQ(shape.velocity, (Vec3{0.5, 0.0, -1.0}));
    EXPECT_EQ(shape.orientation, ecology.organisms[0].orientation);
    EXPECT_EQ(shape.mass, 80.0);
    EXPECT_EQ(physics.colliders[1].shape.mass, 80.0 * 48.0);

    // An empty organism list leaves an empty collider list.
    ecology.organisms.clear();
    ecology.syncColliders(physics);
    EXPECT_TRUE(physics.colliders.empty());
}

TEST(ReceiveContacts, AddsTheImpulseAndHitsAboveThreeMetresPerSecond)
{
    // Trees of 80 kg: an applied hit of size s costs s / 9.6 health.
    struct Case {
        double speed;
        double hit;
    };
    // An impulse of 960 on 80 kg gives 12 m/s at every speed. The expected hits equal 960 · (1 − 3
    // / speed), so 0 at 3 m/s, 240 at 4 m/s and 480 at 6 m/s, and at s / 9.6 those cost 0, 25 and
    // 50 health.
    for (Case const c : {Case{3.0, 0.0}, Case{4.0, 960.0 / 4.0}, Case{6.0, 480.0}}) {
        Ecology ecology;
        ecology.organisms = {ofKind(LifeKind::Tree, 3, {}, {0.5, 0.5, 0.5})};
        Physics physics;
        physics.externalImpulses = {{3, {0.0, 960.0, 0.0}, c.speed}};
        ecology.receiveContacts(physics);
        Organism const& tree = ecology.organisms[0];
        EXPECT_EQ(tree.velocity, (Vec3{0.0, 12.0, 0.0})) << c.speed;
        EXPECT_NEAR(tree.health, 100.0 - c.hit / 9.6, 1e-12) << c.speed;
        // The records are consumed, so a later call will not apply them again.
        EXPECT_TRUE(physics.externalImpulses.empty());
    }
}

TEST(ReceiveContacts, FindsTheFirstLiveOrganismOfTheIdAndDropsTheRest)
{
    Ecology ecology;
    ecology.organisms = {block(2, {}), block(2, {}), block(5, {}), block(7, {})};
    ecology.organisms[0].alive = false; // died earlier in the tick
    // Index 0 is dead, so both id 2 records go to index 1: 80 / 80 along x and 160 / 80 along z.
    ecology.organisms[2].alive = false;
    ecology.bonds = {bond(7, 1, 60.0 * 9.0)};
    Physics physics;
    // At 30 m/s the 80 N s record makes a hit of 80 · (1 − 3/30) = 72, which ends the bond from
    // block 7.
    physics.externalImpulses = {
        {2, {80.0, 0.0, 0.0}, 1.0},
        {5, {80.0, 0.0, 0.0}, 100.0}, // dead
        {6, {80.0, 0.0, 0.0}, 100.0}, // gone
        {2, {0.0, 0.0, 160.0}, 1.0},  // records add up
        {7, {0.0, 80.0, 0.0}, 30.0},  // hit of 72 N s breaks the bond
    };
    ecology.receiveContacts(physics);
    EXPECT_EQ(ecology.organisms[0].velocity, Vec3{});
    EXPECT_EQ(ecology.organisms[1].velocity, (Vec3{1.0, 0.0, 2.0}));
    EXPECT_EQ(ecology.organisms[2].velocity, Vec3{});
    // The hit is not added to the velocity a second time.
    EXPECT_EQ(ecology.organisms[3].velocity, (Vec3{0.0, 1.0, 0.0}));
    EXPECT_FALSE(ecology.bonds[0].active);
    EXPECT_EQ(ecology.bondsBroken, 1u);
    EXPECT_TRUE(physics.externalImpulses.empty());
}

TEST(ReceiveContacts, SkipsRecordsThatAreNotFinite)
{
    struct Case {
        Vec3 impulse;
        double speed;
    };
    Case const cases[] = {
        {{nan, 0.0, 0.0}, 10.0},
        {{0.0, inf, 0.0}, 10.0},
        {{0.0, 0.0, 1.0}, nan},
        {{0.0, 0.0, 1.0}, inf},
    };
    for (Case const& c : cases) {
        Ecology ecology;
        ecology.organisms = {ofKind(LifeKind::Tree, 1, {}, {0.5, 0.5, 0.5}), block(2, {3.0, 0.0, 0.0})};
        Physics physics;
        // Each non-finite record is skipped for the tree and the block alike, while the finite 8 N
        // s record after them still gives the 80 kg block 0.1 m/s.
        physics.externalImpulses = {{1, c.impulse, c.speed}, {2, c.impulse, c.speed}, {2, {0.0, 8.0, 0.0}, 1.0}};
        ecology.receiveContacts(physics);
        EXPECT_EQ(ecology.organisms[0].velocity, Vec3{}) << c.speed;
        EXPECT_EQ(ecology.organisms[0].health, 100.0);
        EXPECT_TRUE(ecology.organisms[0].alive);
        EXPECT_EQ(ecology.organisms[1].velocity, (Vec3{0.0, 0.1, 0.0})); // the finite record after them still counts
        EXPECT_TRUE(physics.externalImpulses.empty());
    }
}

} // namespace
} // namespace vesk
