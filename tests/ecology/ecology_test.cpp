/*
 * Checks the defaults of Ecology and its record types, the order of patch keys, and how
 * Ecology::add creates organisms. It covers the soft limit and cloud cap that refuse a birth, the
 * sizes drawn for trees and water, and the fields a newborn starts with. A refused add leaves
 * organisms, nextId and births untouched. An accepted one takes nextId, counts a birth and marks
 * the organism as waiting for placement.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "earth/hash.h"
#include "eco_world.h"

namespace vesk {
namespace {

using testing::block;
using testing::ofKind;

TEST(Ecology, StartsEmptyWithItsDefaults)
{
    Ecology const e;
    EXPECT_TRUE(e.patches.empty() && e.archives.empty() && e.archiveStamps.empty());
    EXPECT_EQ(e.stampCounter, 0u);
    EXPECT_EQ(e.nextId, 1u);
    EXPECT_EQ(e.elapsed, 0.0);
    EXPECT_EQ(e.sinceStep, 0.0);
    EXPECT_EQ(e.stepAccumulator, 0.0);
    EXPECT_TRUE(e.settingsValues.empty());
    EXPECT_EQ(e.capacity, 384u);
    EXPECT_EQ(e.softLimit, 288u);
    EXPECT_TRUE(e.bones);
    EXPECT_EQ(e.adhesionHeight, 0.25);
    EXPECT_EQ(e.adhesionMask, 15u);
    ASSERT_EQ(e.habitats.size(), 2592u);
    for (EcoProfile const& p : e.habitats)
        ASSERT_TRUE(p.water == 1.0 && p.trees == 3.0 && p.creatures == 1.0);
    EXPECT_TRUE(e.organisms.empty());
    // The organism list is reserved to at least the capacity. softLimit, which is lower, is where
    // add starts refusing.
    EXPECT_GE(e.organisms.capacity(), 384u);
    EXPECT_TRUE(e.bonds.empty() && e.species.empty() && e.extras.empty() && e.catalogue.empty());
    EXPECT_EQ(e.bondsBroken + e.bonesMade + e.resetReplications + e.births + e.deaths, 0u);
    EXPECT_EQ(e.releaseCenter, Vec3{});
    EXPECT_EQ(e.releaseRadius, 24.0);
    EXPECT_EQ(e.thrustScale, 1.0);
    EXPECT_EQ(e.thrustCostScale, 1.0);
    EXPECT_EQ(e.metabolismScale, 1.0);
    EXPECT_FALSE(e.useReleaseArea);
    EXPECT_EQ(e.dayClock, 0.0);
}

TEST(Ecology, RecordsStartFromTheirInitialValues)
{
    Organism const o;
    EXPECT_EQ(o.id, 0u);
    EXPECT_EQ(o.origin, 0u);
    EXPECT_EQ(o.state, OrganismState::Settled);
    EXPECT_EQ(o.velocity, Vec3{});
    EXPECT_EQ(o.color, (Vec3{0.4, 0.7, 0.2}));
    EXPECT_EQ(o.ability, Ability::Propulsion);
    EXPECT_EQ(o.direction, (Vec3{0.0, 0.0, 1.0}));
    EXPECT_EQ(o.energy, 1.0);
    EXPECT_EQ(o.cooldownUntil, 0.0);
    EXPECT_EQ(o.orientation, Quaternion{});
    EXPECT_EQ(o.angularVelocity, Vec3{});
    EXPECT_EQ(o.thrust, 6.0);
    EXPECT_EQ(o.stickiness, 800.0);
    EXPECT_EQ(o.faceMask, 63u);
    EXPECT_EQ(o.naturalLength, 1.0);
    // 2π/3 radians, that is 120 degrees.
    EXPECT_EQ(o.angle, 2.0 * 3.141592653589793 / 3.0);
    EXPECT_EQ(o.angularStiffness, 16.0);
    EXPECT_EQ(o.bondLimit, 3u);
    EXPECT_TRUE(o.speciesId.empty());
    EXPECT_FALSE(o.bone);
    EXPECT_EQ(o.born, 0.0);
    EXPECT_EQ(o.settled, 0.0);
    EXPECT_EQ(o.nextThink, 0.0);
    EXPECT_EQ(o.brightness, 1.0);
    EXPECT_EQ(o.food, 6.0);
    EXPECT_TRUE(o.alive);
    EXPECT_FALSE(o.needsPlacement || o.grounded || o.landed || o.fractureMark);
    EXPECT_EQ(o.generation, 0u);
    EXPECT_EQ(o.health, 100.0);

    BioTemplate const t;
    EXPECT_EQ(t.center, Vec3{});
    EXPECT_EQ(t.halfExtents, (Vec3{0.4, 0.4, 0.4}));
    EXPECT_EQ(t.direction, (Vec3{0.0, 0.0, 1.0}));
    EXPECT_EQ(t.ability, Ability::Propulsion);
    EXPECT_EQ(t.energy, 1.0);
    EXPECT_EQ(t.orientation, Quaternion{});
    EXPECT_EQ(t.thrust, 6.0);
    EXPECT_EQ(t.stickiness, 800.0);
    EXPECT_EQ(t.faceMask, 63u);
    EXPECT_EQ(t.naturalLength, 1.0);
    EXPECT_EQ(t.angle, o.angle);
    EXPECT_EQ(t.angularStiffness, 16.0);
    EXPECT_EQ(t.bondLimit, 3u);

    BioBond const b;
    EXPECT_TRUE(b.active);
    EXPECT_FALSE(b.toMatter);
    EXPECT_EQ(b.rotation, Quaternion{});

    EXPECT_EQ(static_cast<int>(LifeKind::Water), 0);
    EXPECT_EQ(static_cast<int>(LifeKind::Block), 2);
    EXPECT_EQ(static_cast<int>(OrganismState::Settled), 3);
    EXPECT_EQ(static_cast<int>(Ability::Adhesion), 2);
}

TEST(Ecology, PatchKeysOrderByIThenJThenNearSideFirst)
{
    // The keys are listed in ascending order: by i, then j, then true before false. Checking every
    // ordered pair also checks that no key is less than itself.
    PatchKey const keys[] = {{-2, 5, true}, {-1, -9, false}, {-1, -9, true}, {-1, 3, false}, {0, 0, false}};
    for (std::size_t a = 0; a < std::size(keys); ++a)
        for (std::size_t b = 0; b < std::size(keys); ++b)
            EXPECT_EQ(keys[a] < keys[b], a < b) << a << " " << b;
}

TEST(Add, RefusesAtTheSoftLimitAndChangesNothing)
{
    Ecology e;
    // With three organisms and a soft limit of 3, every kind is refused. Freeing one slot lets the
    // next add take id 4.
    e.softLimit = 3;
    e.organisms = {block(1, {}), block(2, {}), block(3, {})};
    e.nextId = 4;
    for (LifeKind const kind : {LifeKind::Water, LifeKind::Tree, LifeKind::Block})
        e.add(kind, {}, 0, 1u, EcoProfile{}, 0.0);
    EXPECT_EQ(e.organisms.size(), 3u);
    EXPECT_EQ(e.nextId, 4u);
    EXPECT_EQ(e.births, 0u);
    e.organisms.pop_back();
    e.add(LifeKind::Block, {}, 0, 1u, EcoProfile{}, 0.0);
    EXPECT_EQ(e.organisms.size(), 3u);
    EXPECT_EQ(e.organisms.back().id, 4u);
}

TEST(Add, RefusesWaterPast23Clouds)
{
    struct Case {
        int clouds; // live water of generation 0
        bool added;
    };
    // 23 live generation-0 waters leave room for one more. At 24 the water is refused, while a
    // tree still gets through.
    for (Case const c : {Case{23, true}, Case{24, false}}) {
        Ecology e;
        for (int i = 0; i < c.clouds; ++i)
            e.organisms.push_back(ofKind(LifeKind::Water, 0, {}, {5.0, 1.0, 5.0}));
        // Neither a dead cloud nor a pool of generation 1 counts.
        e.organisms.push_back(ofKind(LifeKind::Water, 0, {}, {5.0, 1.0, 5.0}));
        e.organisms.back().alive = false;
        e.organisms.push_back(ofKind(LifeKind::Water, 0, {}, {5.0, 1.0, 5.0}));
        e.organisms.back().generation = 1;
        std::size_t const before = e.organisms.size();
        e.add(LifeKind::Water, {}, 0, 9u, EcoProfile{}, 0.0);
        EXPECT_EQ(e.organisms.size(), before + (c.added ? 1 : 0)) << c.clouds;
        // nextId starts at 1, so it reads 2 only after an accepted birth.
        EXPECT_EQ(e.nextId, c.added ? 2u : 1u);
        EXPECT_EQ(e.births, c.added ? 1u : 0u);
        e.add(LifeKind::Tree, {}, 0, 9u, EcoProfile{}, 0.0);
        EXPECT_EQ(e.organisms.size(), before + (c.added ? 2 : 1));
    }
}

TEST(Add, SizesTreesByTheirProfileAndWaterWithinFiveToTwelve)
{
    struct Case {
        double trees;
        double low, high;
    };
    // Tree half sizes span half a unit above a lower end that grows with profile.trees: 1 to 1.5
    // at 0, and 2.8 to 3.3 at 12. At -10 and at 40, every size collapses to 0.5 and to 5.
    for (Case const c : {Case{0.0, 1.0, 1.5}, Case{12.0, 2.8, 3.3}, Case{-10.0, 0.5, 0.5}, Case{40.0, 5.0, 5.0}}) {
        Ecology e;
        e.softLimit = 1000;
        EcoProfile profile;
        profile.trees = c.trees;
        double lowest = 1e9;
        double highest = 0.0;
        // Stepping seeds by 7919 spreads 400 draws over the range, so both ends are come within
        // 0.01.
        for (std::uint32_t seed = 0; seed < 400; ++seed) {
            e.add(LifeKind::Tree, {}, 0, seed * 7919u, profile, 0.0);
            Vec3 const h = e.organisms.back().halfExtents;
            EXPECT_TRUE(h.x == h.y && h.y == h.z);
            lowest = std::min(lowest, h.x);
            highest = std::max(highest, h.x);
        }
        EXPECT_GE(lowest, c.low - 1e-12) << c.trees;
        EXPECT_LT(lowest, c.low + 0.01) << c.trees;
        EXPECT_LE(highest, c.high) << c.trees;
        EXPECT_GT(highest, c.high - 0.01) << c.trees;
        // A strict upper bound is expected only where the range has not collapsed to one value.
        if (c.high > c.low) {
            EXPECT_LT(highest, c.high);
        }
    }

    Ecology e;
    e.softLimit = 1000;
    int capped = 0;
    int smallest = 0;
    for (std::uint32_t seed = 0; seed < 400; ++seed) {
        e.add(LifeKind::Water, {1.0, 2.0, 3.0}, 0, seed * 7919u, EcoProfile{}, 0.0);
        Organism const& w = e.organisms.back();
        for (double const h : {w.halfExtents.x, w.halfExtents.z}) {
            EXPECT_GE(h, 5.0);
            EXPECT_LE(h, 12.0);
            // Some draws land exactly on 5 and on 12, so draws beyond the range end up on its
            // ends.
            capped += h == 12.0;
            smallest += h == 5.0;
        }
        EXPECT_GE(w.halfExtents.y, 0.5);
        EXPECT_LT(w.halfExtents.y, 1.5);
        // The water's bottom rests at the given y of 2, because its centre is raised by its half
        // height.
        EXPECT_EQ(w.center.y, 2.0 + w.halfExtents.y);
        EXPECT_EQ(w.color, (Vec3{0.84, 0.89, 0.92}));
        // Water made by add is landed and of generation 1, so it is not counted against the cloud
        // cap.
        EXPECT_TRUE(w.landed);
        EXPECT_EQ(w.generation, 1u);
    }
    EXPECT_GT(capped, 0);
    EXPECT_GT(smallest, 0);
}

TEST(Add, MakesASettledOrganismWaitingForPlacement)
{
    Ecology e;
    e.dayClock = 10.0;
    e.elapsed = 100.0;
    e.nextId = 5;
    // The last argument is an age in days: born and settled are dayClock 10 minus 2, which is 8.
    // The centre's y is raised by the half size 1, to 3.
    e.add(LifeKind::Block, {1.0, 2.0, 3.0}, 42, 1000u, EcoProfile{}, 2.0);
    ASSERT_EQ(e.organisms.size(), 1u);
    Organism const& o = e.organisms[0];
    EXPECT_EQ(o.id, 5u);
    EXPECT_EQ(e.nextId, 6u);
    EXPECT_EQ(e.births, 1u);
    EXPECT_EQ(o.origin, 42u);
    EXPECT_EQ(o.kind, LifeKind::Block);
    EXPECT_EQ(o.state, OrganismState::Settled);
    EXPECT_EQ(o.halfExtents, (Vec3{1.0, 1.0, 1.0}));
    EXPECT_EQ(o.center, (Vec3{1.0, 3.0, 3.0}));
    EXPECT_EQ(o.born, 8.0);
    EXPECT_EQ(o.settled, 8.0);
    // Brightness draws from seed + 1. The next think time draws from seed + 303, offset from
    // elapsed by 0.1 + 0.5 × randomUnit.
    EXPECT_EQ(o.brightness, 0.94 + 0.12 * randomUnit(1001u));
    EXPECT_EQ(o.nextThink, 100.0 + 0.1 + 0.5 * randomUnit(1303u));
    EXPECT_TRUE(o.alive);
    EXPECT_TRUE(o.needsPlacement);
    EXPECT_FALSE(o.landed);
    EXPECT_EQ(o.color, (Vec3{0.4, 0.7, 0.2}));

    // Seeds wrap.
    e.add(LifeKind::Tree, {}, 0, 0xFFFFFFFFu, EcoProfile{}, 0.0);
    EXPECT_EQ(e.organisms.back().brightness, 0.94 + 0.12 * randomUnit(0u));
}

} // namespace
} // namespace vesk
