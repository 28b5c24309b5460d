/*
 * Checks how EcologyTestAccess::place moves an organism flagged as needing placement. If its box
 * overlaps a wall or another organism, the search walks spots on up to three rings around where it
 * was added, each ring wider and higher than the last. If every spot is busy, the organism is
 * marked dead at the last spot. Each test builds its own Physics and Ecology, so the tests share
 * no state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "eco_world.h"

namespace vesk {
namespace {

using testing::addWall;
using testing::block;
using testing::farAvatar;
using testing::floorWorld;

constexpr Vec3 cube{0.5, 0.5, 0.5};
constexpr Vec3 start{0.0, 5.0, 0.0};

// Takes an index into ecology.organisms rather than an organism, so a test can also pass an index
// past the end of the list.
void place(Ecology& ecology, std::uint64_t index, Physics const& physics, Vec3 avatar = farAvatar)
{
    EcologyTestAccess::place(ecology, index, physics, avatar);
}

// The default half size of 0.5 gives a half-diagonal of sqrt(0.75), about 0.866, which every ring
// radius below adds 1 to.
Organism unplaced(std::uint32_t id, Vec3 center, Vec3 half = cube)
{
    Organism o = block(id, center, half);
    o.needsPlacement = true;
    return o;
}

TEST(Placement, AFreeOrganismStaysWhereItWasAdded)
{
    Physics const physics = floorWorld();
    Ecology ecology;
    // The cube rests at y 0.5 and overlaps nothing, so placement only clears the flag and keeps
    // the centre and life as they were.
    ecology.organisms = {unplaced(1, {0.0, 0.5, 0.0})};
    place(ecology, 0, physics);
    EXPECT_FALSE(ecology.organisms[0].needsPlacement);
    EXPECT_EQ(ecology.organisms[0].center, (Vec3{0.0, 0.5, 0.0}));
    EXPECT_TRUE(ecology.organisms[0].alive);
}

TEST(Placement, TriesThreeRingsOfSpotsFromPlusZTowardsPlusX)
{
    // A cube of half size 0.5 added at (0, 5, 0) inside an anchored wall;
    // the rings lie at (sqrt(0.75) + 1) (r + 2) and 2r + 0.02 up.
    double const size = std::sqrt(0.75) + 1.0;
    struct Case {
        Vec3 wallCenter;
        Vec3 wallHalf;
        Vec3 offset; // from the centre it was added at
    };
    // Each wall is sized so that only the expected spot is clear. In the second case the wall
    // spans x from -20.2 to 2.2. The +z spot lies inside it, and the 45° spot, at x = z ≈ 2.64,
    // reaches down to x 2.14. Only the +x spot at 3.73 is clear. With half size 10 the wall ends
    // at x 1.0, so the 45° spot is already clear.
    Case const cases[] = {
        {{0.0, 5.0, 0.0}, {1.0, 5.0, 1.0}, {0.0, 0.02, 2.0 * size}},      // first spot
        {{-9.0, 5.0, 0.0}, {11.2, 5.0, 20.0}, {2.0 * size, 0.02, 0.0}},   // third spot, at +x
        {{-9.0, 5.0, 0.0}, {10.0, 5.0, 20.0}, {std::sqrt(2.0) * size, 0.02, std::sqrt(2.0) * size}}, // second
        {{0.0, 5.0, 0.0}, {5.0, 5.0, 5.0}, {0.0, 2.02, 3.0 * size}},      // second ring
        {{0.0, 5.0, 0.0}, {6.9, 5.0, 6.9}, {0.0, 4.02, 4.0 * size}},      // third ring
    };
    // Ring 1 has radius 3 × 1.866 ≈ 5.60, so its cube reaches 6.10. That clears a wall of half
    // size 5 but not one of 6.9, where only ring 2 at 7.46 (cube from 6.96) is clear.
    for (Case const& c : cases) {
        Physics physics;
        addWall(physics, c.wallCenter, c.wallHalf);
        Ecology ecology;
        ecology.organisms = {unplaced(1, start)};
        place(ecology, 0, physics);
        Organism const& o = ecology.organisms[0];
        EXPECT_TRUE(o.alive);
        EXPECT_FALSE(o.needsPlacement);
        Vec3 const moved = o.center - start;
        EXPECT_NEAR(moved.x, c.offset.x, 1e-12) << c.wallHalf.x;
        EXPECT_NEAR(moved.y, c.offset.y, 1e-12) << c.wallHalf.x;
        EXPECT_NEAR(moved.z, c.offset.z, 1e-12) << c.wallHalf.x;
        EXPECT_EQ(ecology.deaths, 0u);
    }
}

TEST(Placement, CapsTheRingRadiusAt48Metres)
{
    Physics physics;
    addWall(physics, start, {1.0, 1.0, 1.0});
    Ecology ecology;
    // A half size of 20 gives a half-diagonal near 34.6, so the first ring would be about 71.3 m
    // out. The test expects exactly 48 along +z instead.
    ecology.organisms = {unplaced(1, start, {20.0, 20.0, 20.0})};
    place(ecology, 0, physics);
    EXPECT_FALSE(ecology.organisms[0].needsPlacement);
    Vec3 const moved = ecology.organisms[0].center - start;
    EXPECT_EQ(moved.z, 48.0);
    EXPECT_NEAR(moved.y, 0.02, 1e-12);
}

TEST(Placement, DiesAtTheLastSpotWhenAllTwentyAreBusy)
{
    Physics physics;
    // The wall covers x and z within ±20 and y from -5 to 15. Every spot, out to 7.46 m wide and
    // 4.02 m up, stays inside it.
    addWall(physics, {0.0, 5.0, 0.0}, {20.0, 10.0, 20.0});
    Ecology ecology;
    ecology.organisms = {unplaced(1, start)};
    // Starting deaths at 4 shows that the count is incremented, not set.
    ecology.deaths = 4;
    place(ecology, 0, physics);
    Organism const& o = ecology.organisms[0];
    EXPECT_FALSE(o.alive);
    EXPECT_EQ(ecology.deaths, 5u);
    double const rho = (std::sqrt(0.75) + 1.0) * 4.0;
    Vec3 const moved = o.center - start; // spot 19: 135 degrees on the third ring
    EXPECT_NEAR(moved.x, rho * std::sin(3.0 * 0.7853981633974483), 1e-12);
    EXPECT_NEAR(moved.y, 4.02, 1e-12);
    EXPECT_NEAR(moved.z, rho * std::cos(3.0 * 0.7853981633974483), 1e-12);
}

TEST(Placement, LaterUnplacedOrganismsAlreadyCount)
{
    Physics const physics = floorWorld();
    Ecology ecology;
    // Both start on the same spot. Organism 0, placed first, still sees organism 1 (unplaced) as
    // an obstacle and moves out to the first spot. Organism 1 then finds its start empty and
    // stays.
    ecology.organisms = {unplaced(1, {0.0, 0.5, 0.0}), unplaced(2, {0.0, 0.5, 0.0})};
    place(ecology, 0, physics);
    place(ecology, 1, physics);
    EXPECT_NEAR(ecology.organisms[0].center.z, 2.0 * (std::sqrt(0.75) + 1.0), 1e-12);
    EXPECT_EQ(ecology.organisms[1].center, (Vec3{0.0, 0.5, 0.0}));
    EXPECT_FALSE(ecology.organisms[0].needsPlacement);
    EXPECT_FALSE(ecology.organisms[1].needsPlacement);
}

TEST(Placement, LeavesOrganismsThatNeedNoPlacementAlone)
{
    Physics physics;
    addWall(physics, start, {20.0, 10.0, 20.0});
    Ecology ecology;
    // Organism 0 needs no placement, organism 1 is dead, and index 2 lies past the list. Although
    // the wall covers them all, none is moved and no death is counted.
    ecology.organisms = {block(1, start, cube), unplaced(2, start)};
    ecology.organisms[1].alive = false;
    place(ecology, 0, physics);
    place(ecology, 1, physics);
    place(ecology, 2, physics); // past the list
    EXPECT_TRUE(ecology.organisms[0].alive);
    EXPECT_EQ(ecology.organisms[0].center, start);
    EXPECT_EQ(ecology.organisms[1].center, start);
    EXPECT_EQ(ecology.deaths, 0u);
}

TEST(Placement, LiftsAgainstTheWorldsGravity)
{
    Physics physics;
    // With gravity along +z, the 0.02 lift is applied towards -z. The expected z is therefore the
    // first ring's 2 × 1.866 minus 0.02, and y stays unchanged.
    physics.gravity = {0.0, 0.0, 9.8}; // up is -z
    addWall(physics, start, {1.0, 1.0, 1.0});
    Ecology ecology;
    ecology.organisms = {unplaced(1, start)};
    place(ecology, 0, physics);
    Vec3 const moved = ecology.organisms[0].center - start;
    EXPECT_NEAR(moved.z, 2.0 * (std::sqrt(0.75) + 1.0) - 0.02, 1e-12);
    EXPECT_EQ(moved.y, 0.0);
}

} // namespace
} // namespace vesk
