/*
 * Tests Ecology::populate on its own: which pieces become water and ground points, and how many
 * trees, creatures, extras, clouds and pools it places, with what positions and drawn values. It
 * also checks that far-side patches get only clouds and that repopulating a loaded patch only
 * renumbers. Columns off the planet must make no patch, and equal keys must give equal results in
 * fresh ecologies. Expected values are recomputed with patchSeed, patchDraw, hash32 and
 * randomUnit, so each check follows the exact draw formula.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "earth/hash.h"
#include "ecology/ecology.h"
#include "tests/ecology/patch_world.h"

namespace vesk {
namespace {

using namespace vesk::testing;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(Populate, WaterPointsAreTheFirstTwoLiveBluePieces)
{
    Ecology ecology;
    fillHabitats(ecology, {0.0, 0.0, 0.0});
    MatterPiece deadSea = sea(10, 10, 1.0);
    deadSea.alive = false;
    MatterPiece const ice = piece({20, -0.5, 20}, {4, 0.5, 4}, iceColor);
    // The soil slab, the ice and the dead sea piece are skipped, so the water points are the tops
    // of pieces[3] and pieces[4]; the third live sea piece is left out.
    std::vector<MatterPiece> const pieces{slab(0, 0), ice, deadSea, sea(12, 40, 0.25), sea(30, 50, 0.5),
                                          sea(50, 50, 0.75)};
    ecology.elapsed = 7.0;
    ecology.populate(0, 0, false, 5, pieces, planet());

    ASSERT_EQ(ecology.patches.size(), 1u);
    Ecology::Patch const& patch = ecology.patches.begin()->second;
    EXPECT_EQ(ecology.patches.begin()->first, (PatchKey{0, 0, false}));
    EXPECT_EQ(patch.id, 5u);
    EXPECT_EQ(patch.center, patchCenter);
    ASSERT_EQ(patch.waterPoints.size(), 2u);
    EXPECT_EQ(patch.waterPoints[0], top(pieces[3]));
    EXPECT_EQ(patch.waterPoints[1], top(pieces[4]));
    // nextSprout is set 4 after the elapsed time at populate: 7 + 4 = 11.
    EXPECT_EQ(patch.nextSprout, 11.0);
    EXPECT_TRUE(ecology.organisms.empty()); // all weights 0: nothing grows
}

// The tree count is the habitat weight plus the first draw, in whole trees,
// at most four; out-of-range weights must not be converted unbounded.
TEST(Populate, TreeCountFollowsTheWeightAndStaysBounded)
{
    struct Case {
        double weight;
        int expected; // -1: 3 when the first draw is below 0.5, else 4
    };
    // For weight 3.5 the count is 3 or 4, depending on the draw. Weights of 12, 1e300 and +inf are
    // capped at 4, while NaN, -inf, 0 and -1e300 give 0.
    Case const cases[]{{3.5, -1}, {12.0, 4}, {1e300, 4}, {inf, 4}, {nan, 0}, {-inf, 0}, {0.0, 0}, {-1e300, 0}};
    for (Case const& c : cases) {
        bool sawThree = false, sawFour = false;
        // Twelve keys give twelve first draws, enough to see both outcomes of the 3.5 case, as
        // checked after the loop.
        for (std::int32_t i = 0; i < 12; ++i) {
            Ecology ecology;
            fillHabitats(ecology, {0.0, c.weight, 0.0});
            // Patch i spans x from 64i to 64i + 64, so the slab at 64i + 10 gives each patch its
            // own ground point.
            ecology.populate(i, 0, false, 9, {slab(64.0 * i + 10, 10)}, planet());
            int expected = c.expected;
            if (expected < 0) {
                expected = patchDraw(i, 0, 0) < 0.5 ? 3 : 4;
                (expected == 3 ? sawThree : sawFour) = true;
            }
            EXPECT_EQ(count(ecology, 9, LifeKind::Tree), static_cast<std::size_t>(expected))
                << "weight " << c.weight << " key " << i;
            EXPECT_EQ(ecology.organisms.size(), static_cast<std::size_t>(expected));
        }
        if (c.expected < 0) {
            EXPECT_TRUE(sawThree && sawFour) << "the keys should cover both sides of the draw";
        }
    }
}

TEST(Populate, TreesStandOnGroundPointsChosenBySeedWithDrawnAges)
{
    Ecology ecology;
    ecology.dayClock = 40.0;
    // Only the cell under the patch centre has trees.
    fillHabitats(ecology, {0.0, 0.0, 0.0});
    EcoProfile const& cell = ecology.profile(planet(), patchCenter);
    // profile returns a reference into habitats, so the pointer difference is that cell's index
    // and only the cell under the centre gets weight 12.
    ecology.habitats[static_cast<std::size_t>(&cell - ecology.habitats.data())] = {0.0, 12.0, 0.0};

    // Blue pieces and the pale ice: the ice is ground, the sea is not.
    std::vector<MatterPiece> const pieces{slab(8, 8, 1.0), sea(20, 20), piece({30, 0.5, 30}, {2, 0.5, 2}, iceColor),
                                          slab(50, 12, 2.0), piece({40, 3, 40}, {1, 1, 1}, soilColor, false)};
    // The soil slabs and the ice count as ground, but the sea does not and neither does the
    // unanchored soil piece, which leaves three ground points.
    std::vector<Vec3> const ground{top(pieces[0]), top(pieces[2]), top(pieces[3])};
    ecology.populate(0, 0, false, 3, pieces, planet());

    ASSERT_EQ(ecology.organisms.size(), 4u);
    std::uint32_t const s = patchSeed(0, 0);
    for (std::uint32_t k = 0; k < 4; ++k) {
        Organism const& tree = ecology.organisms[k];
        // Tree k stands on ground point hash32(s + k) mod 3.
        Vec3 const spot = ground[hash32(s + k) % ground.size()];
        EXPECT_EQ(tree.kind, LifeKind::Tree);
        EXPECT_EQ(tree.origin, 3u);
        EXPECT_EQ(tree.center, (spot + Vec3{0.0, tree.halfExtents.y, 0.0}));
        // Each tree is born up to 8 days before the day clock of 40.
        EXPECT_EQ(tree.born, 40.0 - 8.0 * randomUnit(s + 100 + k));
        EXPECT_EQ(tree.brightness, 0.94 + 0.12 * randomUnit(s + k + 1)); // seed s + k
    }
}

TEST(Populate, CreaturesAndExtrasOnlyFromRecordsTheEcologyHolds)
{
    // Creatures are certain with the weight 3 (u(32) < 1.2) and never with 0.
    struct Case {
        double creatures;
        bool species;
        std::size_t blocks;
    };
    // Weight 3 with two species gives one two-block pair; without species, or with weight 0, no
    // blocks appear.
    for (Case const c : {Case{3.0, true, 2}, Case{3.0, false, 0}, Case{0.0, true, 0}}) {
        Ecology ecology;
        fillHabitats(ecology, {0.0, 0.0, c.creatures});
        if (c.species)
            ecology.species = {pairSpecies("species-a"), pairSpecies("species-b")};
        std::vector<MatterPiece> const pieces{slab(8, 8, 1.0), slab(50, 50, 3.0)};
        ecology.populate(0, 0, false, 4, pieces, planet());
        ASSERT_EQ(count(ecology, 4, LifeKind::Block), c.blocks) << c.creatures << ' ' << c.species;
        if (c.blocks == 0)
            continue;
        std::uint32_t const s = patchSeed(0, 0);
        // One draw picks the species and another picks the ground point; the pair is set 5 along x
        // and 0.01 up from it, and its first block 0.4 higher still.
        std::string const& chosen = ecology.species[hash32(s + 48) % 2].id;
        Vec3 const spot = top(pieces[hash32(s + 22) % 2]) + Vec3{5.0, 0.01, 0.0};
        for (Organism const& o : ecology.organisms) {
            EXPECT_EQ(o.speciesId, chosen);
            EXPECT_EQ(o.origin, 4u);
        }
        EXPECT_EQ(ecology.organisms[0].center, (spot + Vec3{0.0, 0.4, 0.0}));
        EXPECT_EQ(ecology.bonds.size(), 1u);
    }

    // Extras come by their own draw, at the last ground point.
    bool sawExtra = false, sawNone = false;
    for (std::int32_t i = 0; i < 12; ++i) {
        Ecology ecology;
        fillHabitats(ecology, {0.0, 0.0, 0.0});
        ecology.extras = {pairSpecies("", 0.0)};
        std::vector<MatterPiece> const pieces{slab(64.0 * i + 8, 8, 1.0), slab(64.0 * i + 50, 50, 3.0)};
        ecology.populate(i, 0, false, 6, pieces, planet());
        // Draw 93 below 0.3 places the extra; the twelve keys must show both outcomes.
        bool const expected = patchDraw(i, 0, 93) < 0.3;
        (expected ? sawExtra : sawNone) = true;
        ASSERT_EQ(ecology.organisms.size(), expected ? 2u : 0u) << i;
        if (expected) {
            EXPECT_TRUE(ecology.organisms[0].bone);
            EXPECT_EQ(ecology.organisms[0].center, (top(pieces[1]) + Vec3{-5.0, 0.01, 0.0} + Vec3{0.0, 0.4, 0.0}));
        }
    }
    EXPECT_TRUE(sawExtra && sawNone);
}

TEST(Populate, DriftingCloudsAndPools)
{
    // With a heavy water weight both the cloud (u(64) < 4.5) and the pool
    // (u(71) < 1.6) are certain.
    Ecology ecology;
    ecology.dayClock = 12.0;
    fillHabitats(ecology, {10.0, 0.0, 0.0});
    // The sea top at 0.5 becomes the water point; the slabs are the ground points for the pool.
    std::vector<MatterPiece> const pieces{sea(20, 20, 0.5), slab(8, 8, 1.0), slab(50, 50, 3.0)};
    ecology.populate(0, 0, false, 8, pieces, planet());
    ASSERT_EQ(ecology.organisms.size(), 2u);
    std::uint32_t const s = patchSeed(0, 0);

    Organism const& cloud = ecology.organisms[0];
    double const width = std::pow(10.0, 1.0 + 2.0 * randomUnit(s + 67));
    EXPECT_EQ(cloud.kind, LifeKind::Water);
    EXPECT_EQ(cloud.state, OrganismState::Drifting);
    EXPECT_EQ(cloud.generation, 0u);
    EXPECT_FALSE(cloud.landed);
    EXPECT_EQ(cloud.halfExtents.x, width / 2.0);
    EXPECT_EQ(cloud.halfExtents.z, width / 2.0);
    EXPECT_EQ(cloud.halfExtents.y, 0.5 + randomUnit(s + 65 + 6));
    // The cloud floats 2200 to 3600 above the water point's top, plus its own half-height.
    EXPECT_EQ(cloud.center.y, 0.5 + cloud.halfExtents.y + 2200.0 + 1400.0 * randomUnit(s + 66));
    EXPECT_EQ(cloud.center.x, 20.0);

    Organism const& pool = ecology.organisms[1];
    EXPECT_EQ(pool.kind, LifeKind::Water);
    EXPECT_EQ(pool.state, OrganismState::Settled);
    EXPECT_TRUE(pool.landed);
    // The pool rests on the last ground point, the slab at (50, 50).
    EXPECT_EQ(pool.center, (top(pieces[2]) + Vec3{0.0, pool.halfExtents.y, 0.0}));
    EXPECT_EQ(pool.born, 12.0 - 7.0 * randomUnit(s + 73));
    // A pool counts as settled from its birth, drawn up to 7 days before the day clock of 12.
    EXPECT_EQ(pool.settled, pool.born);
}

TEST(Populate, FarSideGetsCloudsOnly)
{
    for (bool farSide : {false, true}) {
        Ecology ecology;
        fillHabitats(ecology, {10.0, 12.0, 3.0});
        ecology.species = {pairSpecies("species-a")};
        ecology.extras = {pairSpecies("", 0.0)};
        // Pieces are placed at the planet's surface height so the patch centre takes that height
        // on either side.
        double const ground = planet().surface(32.0, 32.0, farSide);
        ASSERT_TRUE(std::isfinite(ground));
        std::vector<MatterPiece> const pieces{sea(20, 20, ground), slab(8, 8, ground), slab(50, 50, ground)};
        ecology.populate(0, 0, farSide, 8, pieces, planet());
        ASSERT_EQ(ecology.patches.size(), 1u);
        EXPECT_EQ(ecology.patches.begin()->first.farSide, farSide);
        EXPECT_EQ(ecology.patches.begin()->second.center, (Vec3{32.0, ground, 32.0}));
        std::size_t const clouds = static_cast<std::size_t>(std::count_if(
            ecology.organisms.begin(), ecology.organisms.end(),
            [](Organism const& o) { return o.kind == LifeKind::Water && o.state == OrganismState::Drifting; }));
        EXPECT_EQ(clouds, 1u) << farSide;
        if (farSide) {
            EXPECT_EQ(ecology.organisms.size(), 1u);
            // The far side's seed is set apart from the near side's.
            double const width = std::pow(10.0, 1.0 + 2.0 * patchDraw(0, 0, 67, true));
            // The width is drawn from the far-side seed, which shows that the far side uses its
            // own draws.
            EXPECT_EQ(ecology.organisms[0].halfExtents.x, width / 2.0);
        } else {
            EXPECT_EQ(count(ecology, 8, LifeKind::Tree), 4u);
            EXPECT_GT(count(ecology, 8, LifeKind::Block), 0u);
            EXPECT_EQ(count(ecology, 8, LifeKind::Water), 2u); // the cloud and the pool
        }
    }
}

TEST(Populate, PopulatingALoadedPatchRenumbersAndCreatesNothing)
{
    Ecology ecology;
    fillHabitats(ecology, {10.0, 12.0, 0.0});
    std::vector<MatterPiece> const pieces{sea(20, 20), slab(8, 8)};
    Organism lab;
    lab.id = 900;
    ecology.organisms.push_back(lab);
    ecology.populate(0, 0, false, 5, pieces, planet());
    std::size_t const size = ecology.organisms.size();
    std::uint32_t const nextId = ecology.nextId;
    std::uint64_t const births = ecology.births;
    ecology.elapsed = 30.0;

    // Repopulating the loaded key under 17 creates nothing and keeps nextId, births and
    // nextSprout, even with elapsed moved to 30. It re-owns the patch's organisms to 17, but
    // leaves lab at origin 0.
    ecology.populate(0, 0, false, 17, pieces, planet());
    EXPECT_EQ(ecology.organisms.size(), size);
    EXPECT_EQ(ecology.nextId, nextId);
    EXPECT_EQ(ecology.births, births);
    EXPECT_EQ(ecology.patches.at({0, 0, false}).id, 17u);
    EXPECT_EQ(ecology.patches.at({0, 0, false}).nextSprout, 4.0); // untouched
    EXPECT_EQ(ecology.organisms[0].origin, 0u);                   // not the patch's
    EXPECT_TRUE(ofOrigin(ecology, 5).empty());
    EXPECT_EQ(ofOrigin(ecology, 17).size(), size - 1);
}

TEST(Populate, ColumnOffThePlanetMakesNoPatch)
{
    // These columns lie far off the planet on each axis, including the int32 extremes, and both
    // sides are tried.
    for (std::int32_t i : {200000, -200000, std::numeric_limits<std::int32_t>::max(),
                           std::numeric_limits<std::int32_t>::min()}) {
        Ecology ecology;
        ecology.populate(i, 0, false, 5, {slab(0, 0), sea(10, 10)}, planet());
        ecology.populate(0, i, true, 6, {slab(0, 0), sea(10, 10)}, planet());
        EXPECT_TRUE(ecology.patches.empty()) << i;
        EXPECT_TRUE(ecology.organisms.empty()) << i;
    }
}

TEST(Populate, SameKeysGiveEqualOrganismsInFreshEcologies)
{
    // Builds 6 × 4 patches on both sides, 48 in all, each with its own owner id, and returns the
    // ecology so two fresh runs can be compared field by field.
    auto run = [] {
        Ecology ecology;
        ecology.dayClock = 3.25;
        ecology.species = {pairSpecies("species-a"), pairSpecies("species-b")};
        ecology.extras = {pairSpecies("", 0.0)};
        for (std::int32_t i = -3; i < 3; ++i)
            for (std::int32_t j = -2; j < 2; ++j)
                for (bool farSide : {false, true}) {
                    double const x = 64.0 * i, z = 64.0 * j;
                    double const ground = planet().surface(x + 32.0, z + 32.0, farSide);
                    ecology.populate(i, j, farSide, static_cast<std::uint64_t>(100 + i * 10 + j) * 2 + farSide,
                                     {sea(x + 20, z + 20, ground), slab(x + 8, z + 8, ground),
                                      slab(x + 50, z + 40, ground)},
                                     planet());
                }
        return ecology;
    };
    Ecology const a = run();
    Ecology const b = run();
    // More than one organism per patch on average, so the comparison is not trivially empty.
    ASSERT_GT(a.organisms.size(), 48u);
    ASSERT_EQ(a.organisms.size(), b.organisms.size());
    for (std::size_t k = 0; k < a.organisms.size(); ++k)
        EXPECT_TRUE(fields(a.organisms[k]) == fields(b.organisms[k])) << k;
    ASSERT_EQ(a.bonds.size(), b.bonds.size());
    for (std::size_t k = 0; k < a.bonds.size(); ++k)
        EXPECT_TRUE(fields(a.bonds[k]) == fields(b.bonds[k])) << k;
    EXPECT_EQ(a.patches.size(), 48u);
}

} // namespace
} // namespace vesk
