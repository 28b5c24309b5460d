/*
 * Tests Ecology::fracture, which splits one live water organism carrying fractureMark into four
 * boxes that tile its horizontal footprint. The cut fractions along x and z come from randomUnit
 * seeded by the parent id plus 501 and 502, so the tests recompute the expected geometry. The
 * first piece replaces the parent in its slot and three more are appended; all four take fresh ids
 * from nextId. Other tests cover water too narrow to split, a capacity with too little room, and
 * indices that must be ignored.
 */
#include <gtest/gtest.h>

#include "earth/hash.h"
#include "eco_world.h"

namespace vesk {
namespace {

using testing::block;
using testing::ofKind;

// Every field is set away from its default, so the tests can tell fields copied from the parent
// from those reset on the pieces (generation, health, mark, brightness).
Organism water(std::uint32_t id, Vec3 center, Vec3 half)
{
    Organism o = ofKind(LifeKind::Water, id, center, half);
    o.fractureMark = true;
    o.landed = true;
    o.generation = 1;
    o.health = -3.0;
    o.brightness = 1.07;
    o.velocity = {0.0, -2.0, 0.5};
    o.color = {0.84, 0.89, 0.92};
    o.speciesId = "pool";
    o.orientation = testing::turn({0.0, 1.0, 0.0}, 0.2);
    return o;
}

TEST(Fracture, SplitsWaterIntoFourThatFillItsBox)
{
    // 0xFFFFFFFF makes id + 501 wrap around in 32-bit arithmetic.
    for (std::uint32_t const id : {7u, 8u, 1000u, 0xFFFFFFFFu}) {
        Ecology ecology;
        ecology.organisms = {block(3, {9.0, 0.0, 0.0}), water(id, {2.0, 1.0, -1.0}, {0.5, 0.3, 0.75})};
        // The four pieces take ids 20 to 23, so nextId ends at 24, while births rises by only 3
        // because the first piece replaces the parent.
        ecology.nextId = 20;
        ecology.births = 5;
        ecology.fracture(1);

        ASSERT_EQ(ecology.organisms.size(), 5u);
        EXPECT_EQ(ecology.births, 8u);
        EXPECT_EQ(ecology.nextId, 24u);
        EXPECT_EQ(ecology.organisms[0].id, 3u);
        // The parent spans x 1.5 to 2.5 and z -1.75 to -0.25. The low-x pieces have half width
        // 0.5·sx, so their full width is sx and the cut lies at 1.5 + sx. In z the cut lies at
        // -1.75 + 1.5·sz.
        double const sx = 0.38 + 0.24 * randomUnit(id + 501u);
        double const sz = 0.38 + 0.24 * randomUnit(id + 502u);
        // In the list: (low x, low z) in place, then (low x, high z), (high x, low z), (high x, high z).
        Organism const* pieces[] = {&ecology.organisms[1], &ecology.organisms[2], &ecology.organisms[3],
                                    &ecology.organisms[4]};
        for (int p = 0; p < 4; ++p) {
            Organism const& o = *pieces[p];
            bool const highX = p >= 2;
            bool const highZ = p % 2 == 1;
            EXPECT_EQ(o.id, 20u + p) << p;
            EXPECT_NEAR(o.halfExtents.x, 0.5 * (highX ? 1.0 - sx : sx), 1e-15);
            EXPECT_NEAR(o.halfExtents.z, 0.75 * (highZ ? 1.0 - sz : sz), 1e-15);
            // The outer faces lie in the faces of the split body.
            double const minX = o.center.x - o.halfExtents.x;
            double const maxX = o.center.x + o.halfExtents.x;
            double const minZ = o.center.z - o.halfExtents.z;
            double const maxZ = o.center.z + o.halfExtents.z;
            EXPECT_NEAR(highX ? maxX : minX, highX ? 2.5 : 1.5, 1e-15);
            EXPECT_NEAR(highZ ? maxZ : minZ, highZ ? -0.25 : -1.75, 1e-15);
            EXPECT_NEAR(highX ? minX : maxX, 1.5 + sx, 1e-15); // the cuts meet
            EXPECT_NEAR(highZ ? minZ : maxZ, -1.75 + 1.5 * sz, 1e-15);
            EXPECT_EQ(o.center.y, 1.0);
            EXPECT_EQ(o.halfExtents.y, 0.3);
            EXPECT_EQ(o.generation, 2u);
            EXPECT_EQ(o.health, 100.0);
            EXPECT_FALSE(o.fractureMark);
            EXPECT_FALSE(o.needsPlacement);
            EXPECT_GE(o.brightness, 0.9);
            EXPECT_LE(o.brightness, 1.08);
            // Each piece's brightness is the parent's 1.07 scaled by 0.98 + 0.04·randomUnit(piece
            // id), then capped at 1.08, which this parent can reach.
            EXPECT_NEAR(o.brightness, std::min(1.08, 1.07 * (0.98 + 0.04 * randomUnit(o.id))), 1e-15);
            // Everything else is copied.
            EXPECT_EQ(o.kind, LifeKind::Water);
            EXPECT_TRUE(o.landed);
            EXPECT_TRUE(o.alive);
            EXPECT_EQ(o.velocity, (Vec3{0.0, -2.0, 0.5}));
            EXPECT_EQ(o.color, (Vec3{0.84, 0.89, 0.92}));
            EXPECT_EQ(o.speciesId, "pool");
            EXPECT_EQ(o.orientation, testing::turn({0.0, 1.0, 0.0}, 0.2));
        }
        // The low and high x halves together equal the parent's half width of 0.5.
        double const widths = pieces[0]->halfExtents.x + pieces[2]->halfExtents.x;
        EXPECT_NEAR(widths, 0.5, 1e-15);
    }
}

// Each horizontal half extent must be at least 0.25 to split. A narrower body loses its mark for
// good. With room for fewer than three more organisms the mark stays, so a later call can still
// split it.
TEST(Fracture, ClearsTheMarkOfNarrowWaterAndWaitsForRoom)
{
    struct Case {
        Vec3 half;
        std::uint64_t spare; // capacity beyond the current count
        bool split;
        bool marked;
    };
    Case const cases[] = {
        {{0.25, 1.0, 0.25}, 3, true, false},
        {{0.2499, 1.0, 3.0}, 3, false, false},
        {{3.0, 1.0, 0.2499}, 3, false, false},
        {{3.0, 1.0, 3.0}, 2, false, true}, // postponed
    };
    for (Case const& c : cases) {
        Ecology ecology;
        ecology.organisms = {water(5, {}, c.half)};
        // capacity counts all organisms, so spare 3 leaves exactly room for three new pieces.
        ecology.capacity = 1 + c.spare;
        ecology.nextId = 6;
        ecology.fracture(0);
        EXPECT_EQ(ecology.organisms.size(), c.split ? 4u : 1u) << c.half.x << " " << c.spare;
        EXPECT_EQ(ecology.organisms[0].fractureMark, c.marked);
        EXPECT_EQ(ecology.births, c.split ? 3u : 0u);
        EXPECT_EQ(ecology.nextId, c.split ? 10u : 6u);
    }
}

// Dead water, unmarked water, a marked tree and the out-of-range indices 4 and 99 must all be left
// alone: no pieces, no ids taken, and marks unchanged.
TEST(Fracture, IgnoresAllButLiveMarkedWater)
{
    Ecology ecology;
    ecology.organisms = {water(1, {}, {2.0, 1.0, 2.0}), water(2, {}, {2.0, 1.0, 2.0}),
                         water(3, {}, {2.0, 1.0, 2.0}), ofKind(LifeKind::Tree, 4, {}, {2.0, 1.0, 2.0})};
    ecology.organisms[0].alive = false;
    ecology.organisms[1].fractureMark = false;
    ecology.organisms[3].fractureMark = true;
    for (std::uint64_t i : {0u, 1u, 3u, 4u, 99u})
        ecology.fracture(i);
    EXPECT_EQ(ecology.organisms.size(), 4u);
    EXPECT_EQ(ecology.nextId, 1u);
    EXPECT_TRUE(ecology.organisms[0].fractureMark);
    EXPECT_TRUE(ecology.organisms[3].fractureMark);
    EXPECT_EQ(ecology.organisms[0].halfExtents.x, 2.0);
}

} // namespace
} // namespace vesk
