/*
 * Tests static Ecology helpers. It covers mass from kind and size with a 1 kg floor, the single
 * box that bodies and body give back with the organism's pose and motion, the world bounds of a
 * turned box, and ability colours where out-of-range values fall back to the first entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "eco_world.h"

namespace vesk {
namespace {

using testing::ofKind;
using testing::turn;

TEST(Bodies, MassByDensityWithAOneKilogramFloor)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        LifeKind kind;
        Vec3 half;
        double mass;
    };
    // The expected masses imply density 80 for blocks and trees and 8 for water. A 0.2 half-extent
    // water cube would weigh 0.512, so the floor lifts it to 1. A zero or NaN extent also gives 1,
    // and unknown kind 7 weighs like a block.
    Case const cases[] = {
        {LifeKind::Block, {0.5, 0.5, 0.5}, 80.0},
        {LifeKind::Block, {0.2, 0.2, 0.2}, 5.12},
        {LifeKind::Tree, {1.0, 2.0, 0.5}, 640.0},
        {LifeKind::Water, {5.0, 1.0, 5.0}, 1600.0},
        {LifeKind::Water, {0.2, 0.2, 0.2}, 1.0}, // not 0.512
        {LifeKind::Block, {0.0, 1.0, 1.0}, 1.0},
        {LifeKind::Block, {nan, 1.0, 1.0}, 1.0},
        {static_cast<LifeKind>(7), {0.5, 0.5, 0.5}, 80.0},
    };
    for (Case const& c : cases)
        EXPECT_NEAR(Ecology::mass(ofKind(c.kind, 1, {}, c.half)), c.mass, 1e-12) << c.half.x;
}

TEST(Bodies, OneBoxWithTheOrganismsMotion)
{
    Organism o = ofKind(LifeKind::Block, 3, {1.0, 2.0, 3.0}, {0.5, 0.25, 1.0});
    o.velocity = {4.0, 5.0, 6.0};
    o.angularVelocity = {0.1, 0.2, 0.3};
    o.orientation = turn({0.0, 0.0, 1.0}, 1.5707963267948966);
    std::vector<Polyhedron> const list = Ecology::bodies(o);
    ASSERT_EQ(list.size(), 1u);
    Polyhedron const& box = list[0];
    EXPECT_EQ(box.center, o.center);
    EXPECT_EQ(box.halfExtents, o.halfExtents);
    EXPECT_EQ(box.velocity, o.velocity);
    EXPECT_EQ(box.angularVelocity, o.angularVelocity);
    EXPECT_EQ(box.orientation, o.orientation);
    EXPECT_EQ(box.mass, 80.0);
    Polyhedron const single = Ecology::body(o);
    EXPECT_EQ(single.center, box.center);
    EXPECT_EQ(single.mass, box.mass);

    // Turned a quarter about z: x and y extents swap in the bounds.
    Box const b = Ecology::bounds(o);
    EXPECT_NEAR(b.min.x, 0.75, 1e-12);
    EXPECT_NEAR(b.max.x, 1.25, 1e-12);
    EXPECT_NEAR(b.min.y, 1.5, 1e-12);
    EXPECT_NEAR(b.max.y, 2.5, 1e-12);
    EXPECT_NEAR(b.min.z, 2.0, 1e-12);
    EXPECT_NEAR(b.max.z, 4.0, 1e-12);
}

TEST(Bodies, AbilityColours)
{
    EXPECT_EQ(Ecology::abilityColor(Ability::Propulsion), (Vec3{0.95, 0.13, 0.10}));
    EXPECT_EQ(Ecology::abilityColor(Ability::Feeding), (Vec3{0.12, 0.82, 0.20}));
    EXPECT_EQ(Ecology::abilityColor(Ability::Adhesion), (Vec3{0.12, 0.35, 0.95}));
    // A value outside the table does not read past it.
    EXPECT_EQ(Ecology::abilityColor(static_cast<Ability>(9)), (Vec3{0.95, 0.13, 0.10}));
    // A negative value also falls back to the first colour.
    EXPECT_EQ(Ecology::abilityColor(static_cast<Ability>(-1)), (Vec3{0.95, 0.13, 0.10}));
}

} // namespace
} // namespace vesk
