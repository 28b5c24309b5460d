/*
 * Tests how the Lab adds organisms and how whole runs behave. Trees are planted on a grid, newborn
 * blocks are rained from a seeded hash, and catalogue species are released at the first free spot.
 * Whole runs are checked for bit-for-bit repeatability and long-run invariants. The helpers build
 * species and blocking bodies. expectSoundBatch checks that a batch lies inside the container
 * without deep overlap. digest folds every organism, bond, piece and counter into one 64-bit value
 * so two runs can be compared exactly.
 */
#include "lab/lab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "earth/hash.h"

namespace {

using ombrel::Lab;
using vesk::Ability;
using vesk::LifeKind;
using vesk::Organism;
using vesk::Polyhedron;
using vesk::Vec3;

// Only penetration deeper than 0.001 counts, so boxes that merely touch face to face are not an
// overlap.
bool overlapsDeeply(Polyhedron const& a, Polyhedron const& b)
{
    vesk::Contact contact;
    return vesk::collide(a, b, contact) && contact.depth > 0.001;
}

// Returns copies of live trees only, in storage order; dead organisms and other kinds are left
// out.
std::vector<Organism> liveTrees(Lab const& lab)
{
    std::vector<Organism> out;
    for (Organism const& o : lab.ecology.organisms)
        if (o.alive && o.kind == LifeKind::Tree)
            out.push_back(o);
    return out;
}

// A single block of half size `half` about the species' origin, or `count`
// such blocks side by side along x.
vesk::BioAssembly cubes(std::size_t count, double half, Vec3 first = {})
{
    // Blocks sit 2 * half apart along x, so neighbours touch face to face. For example, half 0.5
    // from (0, 3, 0) gives centres (0, 3, 0) and (1, 3, 0).
    vesk::BioAssembly species;
    species.id = "species-test";
    for (std::size_t i = 0; i < count; ++i) {
        vesk::BioTemplate t;
        t.center = first + Vec3{2.0 * half * static_cast<double>(i), 0.0, 0.0};
        t.halfExtents = {half, half, half};
        species.blocks.push_back(t);
    }
    return species;
}

Organism blockAt(Vec3 center, Vec3 half)
{
    Organism o;
    o.id = 5000;
    o.center = center;
    o.halfExtents = half;
    return o;
}

// --- planting ---

struct PlantingCase {
    char const* name;
    double releaseRadius;
    double foodSpacing;
    double maxFood;
    double maxEntities;
    double reservedEntities;
    // Organisms planted by the first trees() call.
    std::size_t trees;  // planted by the first call
    // Expected centre of the last planted tree; ignored when trees is 0.
    Vec3 lastTree;      // the last one planted, when any
};

TEST(Planting, GridBudgetsAndCaps)
{
    PlantingCase const cases[] = {
        // n = 4: 81 points at x, z in {-8, ..., 8}, all free.
        {"radius 9", 9, 2, 160, 384, 96, 81, {8, 0.55, 8}},
        // Radius 30 counts as 23.1, n = 11; maxFood stops it after 6 full
        // rows of 23 and 22 points of the seventh.
        {"maxFood", 30, 2, 160, 384, 96, 160, {-10, 0.55, 20}},
        // Spacing 0.5, n = 46, rows of 93: only every fourth row and column
        // is free of the trees before it; the 1537th attempt ends planting
        // in the 17th row (x = -15) at z = 0.5.
        {"attempt cap", 23.1, 0.5, 1000, 384, 0, 5 * 12 + 4 * 12, {-15, 0.55, -1}},
        {"maxFood 0", 9, 2, 0, 384, 96, 0, {}},
        // n = 0: the centre alone, refused by the soft limit of 0.
        {"maxEntities 0", 9, 2, 160, 0, 0, 0, {}},
    };
    for (PlantingCase const& c : cases) {
        SCOPED_TRACE(c.name);
        Lab lab;
        lab.settings.releaseRadius = c.releaseRadius;
        lab.settings.foodSpacing = c.foodSpacing;
        lab.settings.maxFood = c.maxFood;
        lab.settings.maxEntities = c.maxEntities;
        lab.settings.reservedEntities = c.reservedEntities;
        // Planting obeys the ecology's capacity and soft limit. configure derives these from
        // maxEntities and reservedEntities, so it must run before trees().
        lab.configure();
        lab.trees();

        std::vector<Organism> const trees = liveTrees(lab);
        ASSERT_EQ(trees.size(), c.trees);
        // Equal counts mean planting appends no dead or rejected entries.
        ASSERT_EQ(lab.ecology.organisms.size(), c.trees);
        // Planted trees are not counted as births.
        EXPECT_EQ(lab.ecology.births, 0u);
        if (trees.empty())
            continue;
        EXPECT_EQ(trees.back().center, c.lastTree);
        for (Organism const& t : trees) {
            // Planted trees keep id 0 and take no id from the ecology.
            EXPECT_EQ(t.id, 0u);
            EXPECT_EQ(t.halfExtents, (Vec3{0.9, 0.55, 0.9}));
            EXPECT_EQ(t.food, 12.0);
            EXPECT_EQ(t.center.y, 0.55);
            EXPECT_EQ(t.state, vesk::OrganismState::Settled);
            EXPECT_FALSE(t.needsPlacement);
        }
        // Loop order: x outer, z inner; no planted pair overlaps.
        for (std::size_t i = 1; i < trees.size(); ++i) {
            EXPECT_TRUE(trees[i - 1].center.x < trees[i].center.x ||
                        (trees[i - 1].center.x == trees[i].center.x && trees[i - 1].center.z < trees[i].center.z));
            EXPECT_FALSE(overlapsDeeply(vesk::Ecology::body(trees[i - 1]), vesk::Ecology::body(trees[i])));
        }

        // A second planting finds every point taken or a budget spent.
        lab.trees();
        // The second call must append nothing, which proves the first call left no gap it would
        // fill.
        EXPECT_EQ(lab.ecology.organisms.size(), c.trees);
    }
}

TEST(Planting, RadiusNineCoversTheWholeGrid)
{
    Lab lab;
    lab.configure();
    // Default settings, with radius 9 and spacing 2.
    lab.trees();
    std::set<std::pair<double, double>> points;
    for (Organism const& t : liveTrees(lab))
        points.insert({t.center.x, t.center.z});
    std::set<std::pair<double, double>> expected;
    // 9 × 9 = 81 grid points from -8 to 8 in steps of 2.
    for (int x = -8; x <= 8; x += 2)
        for (int z = -8; z <= 8; z += 2)
            expected.insert({x, z});
    EXPECT_EQ(points, expected);
}

TEST(Planting, SkipsOccupiedPointsButNotDeadOrGrazingBodies)
{
    Lab lab;
    lab.configure();
    // Inside the tree at (0, 0) alone.
    lab.ecology.organisms.push_back(blockAt({0.0, 0.5, 0.8}, {0.5, 0.5, 0.05}));
    // Dead: blocks nothing.
    Organism dead = blockAt({2.0, 0.55, 2.0}, {1, 1, 1});
    dead.alive = false;
    lab.ecology.organisms.push_back(dead);
    // Touches the trees at (4, 4) and (4, 6) face to face: no overlap.
    lab.ecology.organisms.push_back(blockAt({4.0, 0.55, 5.0}, {0.5, 0.5, 0.1}));
    // A live piece over (-4, -4) and a dead one over (-6, -6); the grid
    // still lists the dead one.
    vesk::MatterPiece piece;
    piece.center = {-4.0, 1.0, -4.0};
    piece.halfExtents = {0.5, 0.5, 0.5};
    lab.physics.add(piece);
    piece.center = {-6.0, 1.0, -6.0};
    lab.physics.add(piece);
    lab.physics.rebuildGrid();
    lab.physics.pieces.back().alive = false;

    lab.trees();
    std::set<std::pair<double, double>> points;
    for (Organism const& t : liveTrees(lab))
        points.insert({t.center.x, t.center.z});
    // 81 grid points minus (0, 0) and (-4, -4).
    EXPECT_EQ(points.size(), 79u);
    EXPECT_FALSE(points.contains({0.0, 0.0}));
    EXPECT_FALSE(points.contains({-4.0, -4.0}));
    EXPECT_TRUE(points.contains({2.0, 2.0}));
    EXPECT_TRUE(points.contains({4.0, 4.0}));
    EXPECT_TRUE(points.contains({4.0, 6.0}));
    EXPECT_TRUE(points.contains({-6.0, -6.0}));
}

TEST(Planting, SubnormalSpacingIsCappedByCapacity)
{
    Lab lab;
    // The smallest positive subnormal double, so every grid point lands on effectively the same
    // spot.
    lab.settings.foodSpacing = 4.9406564584124654e-324;
    lab.settings.maxEntities = 4;
    lab.settings.reservedEntities = 0;
    // Per configure's rule, capacity and soft limit are both 4 here.
    lab.configure();
    // n = 4 points apart by nothing: the first is planted, the rest overlap it.
    lab.trees();
    EXPECT_EQ(liveTrees(lab).size(), 1u);
}

// --- newborn blocks ---

std::vector<Organism> batch(Lab const& lab, std::size_t from)
{
    // The organisms appended since index from, that is, the latest batch.
    return {lab.ecology.organisms.begin() + static_cast<std::ptrdiff_t>(from), lab.ecology.organisms.end()};
}

TEST(Rain, SeedsAndAbilityDraws)
{
    for (double seed : {71.0, -1.0}) {
        SCOPED_TRACE(seed);
        // A negative seed is expected to act as the 32-bit value 4294967295.
        std::uint32_t const seed32 = seed < 0 ? 4294967295u : 71u;
        Lab lab;
        lab.settings.seed = seed;
        lab.settings.releaseCount = 12;
        for (std::uint32_t r = 0; r < 2; ++r) {
            SCOPED_TRACE(r);
            // Batch seed for rain number r: hash32(r * 100003 + seed32), so each rain draws a
            // different batch.
            std::uint32_t const b = vesk::hash32(r * 100003u + seed32);
            // rainBlocks on a copy with that seed gives the same blocks.
            vesk::Ecology expected = lab.ecology;
            lab.configure();
            // Gives the copy the limits configure just set, so rainBlocks sees the same budget as
            // rain().
            expected.capacity = lab.ecology.capacity;
            expected.softLimit = lab.ecology.softLimit;
            expected.rainBlocks(lab.physics, {}, 9.0, b, 12, 18.0, 0.0);

            // Blocks from earlier rains stay in front; only the newly appended ones are compared.
            std::size_t const from = lab.ecology.organisms.size();
            lab.rain();
            EXPECT_EQ(lab.rains, r + 1);
            std::vector<Organism> const blocks = batch(lab, from);
            ASSERT_EQ(blocks.size(), expected.organisms.size() - from);
            // More than 5 of the 12 blocks must survive, so the per-block checks are not vacuous.
            ASSERT_GT(blocks.size(), 5u);
            for (std::uint32_t k = 0; k < blocks.size(); ++k) {
                Organism const& drawn = expected.organisms[from + k];
                EXPECT_EQ(blocks[k].id, drawn.id);
                EXPECT_EQ(blocks[k].center, drawn.center);
                // Ability for block k: the double hash of b + 59k, mapped by unitFromHash, then
                // scaled by 3 and truncated to index 0, 1 or 2.
                double const u = vesk::unitFromHash(vesk::hash32(vesk::hash32(b + 59u * k)));
                auto const ability = static_cast<Ability>(static_cast<int>(u * 3.0));
                EXPECT_EQ(blocks[k].ability, ability);
                Vec3 const down{0, -1, 0};
                // Only Propulsion blocks keep their drawn direction; all others point straight
                // down.
                EXPECT_EQ(blocks[k].direction, ability == Ability::Propulsion ? drawn.direction : down);
            }
        }
    }
}

struct RainCase {
    char const* name;
    void (*set)(ombrel::Settings&);
    std::uint32_t rains; // after one call
    std::size_t blocks;  // appended
};

TEST(Rain, CountsAndBudgets)
{
    RainCase const cases[] = {
        {"defaults", [](ombrel::Settings&) {}, 1, 3},
        {"count 0", [](ombrel::Settings& s) { s.releaseCount = 0; }, 0, 0},
        {"negative count", [](ombrel::Settings& s) { s.releaseCount = -3; }, 0, 0},
        {"size 0", [](ombrel::Settings& s) { s.newbornSize = 0; }, 0, 0},
        {"capacity 0",
         [](ombrel::Settings& s) {
             s.maxEntities = 0;
             s.reservedEntities = 0;
         },
         1, 0},
        // Taken as the capacity; converting 1e300 first would be undefined.
        {"count 1e300", [](ombrel::Settings& s) { s.releaseCount = 1e300; }, 1, 0},
    };
    for (RainCase const& c : cases) {
        SCOPED_TRACE(c.name);
        Lab lab;
        c.set(lab.settings);
        lab.rain();
        EXPECT_EQ(lab.rains, c.rains);
        // A zero in blocks means the count is not checked for that case.
        if (c.blocks) {
            EXPECT_EQ(lab.ecology.organisms.size(), c.blocks);
        }
    }
    // 1e300 asks for the capacity (384); rainBlocks stops at the soft limit.
    Lab lab;
    lab.settings.releaseCount = 1e300;
    lab.rain();
    EXPECT_GT(lab.ecology.organisms.size(), 3u);
    EXPECT_LE(lab.ecology.organisms.size(), 288u);
}

TEST(Rain, WeightsPickTheAbilities)
{
    struct Weights {
        double red, green, blue;
        std::set<Ability> abilities;
    } const cases[] = {
        {1, 0, 0, {Ability::Propulsion}},
        {0, 2, 0, {Ability::Feeding}},
        {-1, -1, 5, {Ability::Adhesion}},
        {0, 0, 0, {Ability::Propulsion, Ability::Feeding, Ability::Adhesion}},
        {-1, -2, -3, {Ability::Propulsion, Ability::Feeding, Ability::Adhesion}},
    };
    for (Weights const& w : cases) {
        // Folds the three weights into one number so a failing case can be identified.
        SCOPED_TRACE(w.red + 10 * w.green + 100 * w.blue);
        Lab lab;
        lab.settings.redWeight = w.red;
        lab.settings.greenWeight = w.green;
        lab.settings.blueWeight = w.blue;
        // 40 blocks give each allowed ability enough draws to appear.
        lab.settings.releaseCount = 40;
        lab.rain();
        std::set<Ability> seen;
        for (Organism const& o : lab.ecology.organisms) {
            seen.insert(o.ability);
            if (o.ability != Ability::Propulsion) {
                EXPECT_EQ(o.direction, (Vec3{0, -1, 0}));
            }
        }
        EXPECT_EQ(seen, w.abilities);
    }
}

TEST(Rain, ScalesSizeEnergyStickinessAndSpeed)
{
    Lab plain;
    plain.rain();
    Lab scaled;
    scaled.settings.newbornSize = 2;
    scaled.settings.newbornStickiness = 3;
    scaled.settings.newbornSpeed = 0.5;
    scaled.rain();
    ASSERT_EQ(plain.ecology.organisms.size(), 3u);
    ASSERT_EQ(scaled.ecology.organisms.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        Organism const& a = plain.ecology.organisms[k];
        Organism const& b = scaled.ecology.organisms[k];
        // Size scales every half-extent, so size 2 multiplies the volume by 8.
        EXPECT_EQ(b.halfExtents, a.halfExtents * 2.0);
        double const volume = 8.0 * (b.halfExtents.x * b.halfExtents.y * b.halfExtents.z);
        EXPECT_DOUBLE_EQ(volume, 8.0 * (8.0 * (a.halfExtents.x * a.halfExtents.y * a.halfExtents.z)));
        // Energy is expected to equal 0.8 times the block's full volume.
        EXPECT_EQ(b.energy, volume * 0.8);
        EXPECT_EQ(b.stickiness, a.stickiness * 3.0);
        // Speed scales both linear and angular velocity.
        EXPECT_EQ(b.velocity, a.velocity * 0.5);
        EXPECT_EQ(b.angularVelocity, a.angularVelocity * 0.5);
        EXPECT_TRUE(b.alive);
    }
    EXPECT_EQ(scaled.ecology.births, 3u);
}

// After a batch: every live block of it lies inside and overlaps nothing
// live; births count exactly the live ones; some were turned away.
void expectSoundBatch(Lab const& lab, std::size_t from)
{
    std::size_t alive = 0;
    std::size_t dead = 0;
    for (std::size_t i = from; i < lab.ecology.organisms.size(); ++i) {
        Organism const& o = lab.ecology.organisms[i];
        if (!o.alive) {
            ++dead;
            continue;
        }
        ++alive;
        Polyhedron const box = vesk::Ecology::body(o);
        // contains tests the body against the container as currently turned.
        EXPECT_TRUE(lab.contains(box));
        for (std::size_t j = 0; j < lab.ecology.organisms.size(); ++j)
            if (j != i && lab.ecology.organisms[j].alive) {
                EXPECT_FALSE(overlapsDeeply(box, vesk::Ecology::body(lab.ecology.organisms[j]))) << i << " " << j;
            }
        for (vesk::MatterPiece const& piece : lab.physics.pieces)
            if (piece.alive) {
                EXPECT_FALSE(overlapsDeeply(box, piece)) << i;
            }
    }
    // births must equal exactly the live blocks, so rejected blocks are not counted.
    EXPECT_EQ(lab.ecology.births, alive);
    EXPECT_GT(alive, 0u);
    // At least one rejection is required, so the test really exercises the rejection path.
    EXPECT_GT(dead, 0u);
}

TEST(Rain, RejectsBlocksOutsideTheTurnedContainer)
{
    Lab lab;
    lab.settings.releaseRadius = 30; // the corners of the square lie outside
    lab.settings.releaseCount = 30;
    lab.boxAngle = std::numbers::pi / 4;
    // updateBox applies boxAngle to the walls; without it, rain would test blocks against the
    // unturned container.
    lab.updateBox();
    lab.rain();
    expectSoundBatch(lab, 0);
}

TEST(Rain, RejectsBlocksInsideOtherBodies)
{
    Lab lab;
    // Grown three times, blocks meet each other and a piece across the
    // release square; rainBlocks tested them at their drawn sizes.
    lab.settings.newbornSize = 3;
    lab.settings.releaseCount = 30;
    vesk::MatterPiece piece;
    piece.center = {0.0, 18.0, 0.0};
    piece.halfExtents = {3.0, 0.3, 3.0};
    piece.color = {1, 1, 1};
    // Centred at y 18 with a 3 × 3 m top, so it lies across the area where blocks are released.
    lab.physics.add(piece);
    lab.rain();
    expectSoundBatch(lab, 0);
}

TEST(Rain, InvalidParametersChangeNothing)
{
    Lab lab;
    lab.settings.bones = 2;
    EXPECT_THROW(lab.rain(), std::runtime_error);
    // Both entry points validate bones before touching any state.
    EXPECT_THROW(lab.release(0), std::runtime_error);
    EXPECT_EQ(lab.rains, 0u);
    EXPECT_TRUE(lab.ecology.organisms.empty());
}

// --- species release ---

TEST(Release, RefusalsChangeNothing)
{
    struct Case {
        char const* name;
        vesk::BioAssembly species;
        std::size_t present; // live organisms already there
        std::uint64_t index;
    } const cases[] = {
        {"index past the catalogue", cubes(1, 0.4), 0, 1},
        {"no blocks", cubes(0, 0.4), 0, 0},
        // 100 + 200 > 288
        {"over the soft limit", cubes(200, 0.1, {-20, 0, 0}), 100, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Lab lab;
        lab.ecology.catalogue.push_back(c.species);
        for (std::size_t i = 0; i < c.present; ++i)
            lab.ecology.organisms.push_back(blockAt({-20.0 + 0.4 * static_cast<double>(i), 40, 20}, {0.1, 0.1, 0.1}));
        std::uint32_t const nextId = lab.ecology.nextId;
        EXPECT_FALSE(lab.release(c.index));
        EXPECT_EQ(lab.ecology.organisms.size(), c.present);
        // nextId unchanged shows that a refusal does not consume ids.
        EXPECT_EQ(lab.ecology.nextId, nextId);
        EXPECT_EQ(lab.ecology.births, 0u);
    }
}

TEST(Release, PlacesAtTheFirstFreeSpot)
{
    Lab lab;
    vesk::BioAssembly species = cubes(2, 0.5, {0, 3, 0});
    species.bonds = {{0, 1}};
    lab.ecology.catalogue.push_back(species);
    ASSERT_TRUE(lab.release(0));
    ASSERT_EQ(lab.ecology.organisms.size(), 2u);
    // Spot 0 is (-6, 6, 0); the lowest bottom (2.5) rests at y = 6.
    EXPECT_EQ(lab.ecology.organisms[0].center, (Vec3{-6, 6.5, 0}));
    EXPECT_EQ(lab.ecology.organisms[1].center, (Vec3{-5, 6.5, 0}));
    EXPECT_EQ(lab.ecology.organisms[0].speciesId, "species-test");
    // The species' single bond is copied into the ecology along with its blocks.
    EXPECT_EQ(lab.ecology.bonds.size(), 1u);
    EXPECT_EQ(lab.ecology.births, 2u);

    // The same spot is now taken: the next one along x.
    ASSERT_TRUE(lab.release(0));
    // Spot 1 is 4 m further along x, at x -2.
    EXPECT_EQ(lab.ecology.organisms[2].center, (Vec3{-2, 6.5, 0}));
}

TEST(Release, AllSpotsBlocked)
{
    Lab lab;
    lab.ecology.catalogue.push_back(cubes(1, 0.4));
    // One piece across all 16 spots (x -6 to 6, y 6 to 18.8).
    vesk::MatterPiece slab;
    slab.center = {0.0, 12.0, 0.0};
    // The slab spans x -8 to 8, y 4 to 20 and z -1 to 1, enough to cover every spot for a 0.4
    // cube.
    slab.halfExtents = {8.0, 8.0, 1.0};
    slab.color = {1, 1, 1};
    lab.physics.add(slab);
    // Rebuilding the grid makes the new slab visible to release's obstacle query.
    lab.physics.rebuildGrid();
    EXPECT_FALSE(lab.release(0));
    EXPECT_TRUE(lab.ecology.organisms.empty());
    EXPECT_EQ(lab.ecology.births, 0u);

    // Once the piece is dead, the grid still lists it but it blocks nothing.
    lab.physics.pieces.back().alive = false;
    EXPECT_TRUE(lab.release(0));
}

// A species stored below its own origin is lifted by 3.4 m when placed. An
// obstacle in the placed pose of spot 0, clear of the unlifted pose, must
// send the species to spot 1.
TEST(Release, TestsTheBoxesWhereTheyArePlaced)
{
    Lab lab;
    lab.ecology.catalogue.push_back(cubes(2, 0.4, {0, -3, 0}));
    // Spot 0 places the blocks at y 6.4 (x -6 and -5.2); unlifted they
    // would stand at y 3, clear of this block.
    lab.ecology.organisms.push_back(blockAt({-5.6, 6.9, 0}, {0.3, 0.3, 0.3}));
    ASSERT_TRUE(lab.release(0));
    ASSERT_EQ(lab.ecology.organisms.size(), 3u);
    // Spot 1 shifts the pair to x -2; y stays at 6.4 because the lift is the same at every spot.
    EXPECT_EQ(lab.ecology.organisms[1].center.x, -2.0);
    EXPECT_NEAR(lab.ecology.organisms[1].center.y, 6.4, 1e-12);
    for (std::size_t i = 1; i < 3; ++i) {
        Polyhedron const box = vesk::Ecology::body(lab.ecology.organisms[i]);
        EXPECT_TRUE(lab.contains(box));
        EXPECT_FALSE(overlapsDeeply(box, vesk::Ecology::body(lab.ecology.organisms[0])));
        for (vesk::MatterPiece const& piece : lab.physics.pieces)
            EXPECT_FALSE(overlapsDeeply(box, piece));
    }
}

TEST(Release, LiftIntoTheCeilingIsRefused)
{
    // From its lowest bottom (-6) to its top (37) the species spans 43 m.
    // Unlifted, spot 0 would hold it between y 0 and 43; placed, it reaches
    // y 49 or more at every spot.
    Lab lab;
    vesk::BioAssembly tall = cubes(1, 0.4, {0, -5.6, 0});
    vesk::BioTemplate top;
    top.center = {0, 20, 0};
    top.halfExtents = {0.4, 17, 0.4};
    tall.blocks.push_back(top);
    lab.ecology.catalogue.push_back(tall);
    EXPECT_FALSE(lab.release(0));
    EXPECT_TRUE(lab.ecology.organisms.empty());
}

// --- whole runs ---

class Digest {
public:
    // Xors each of the eight bytes of v in turn, lowest first, into h, multiplying after each. The
    // result therefore depends on the order in which values are added.
    void add(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xffu;
            h *= 0x100000001b3ull;
        }
    }
    // Hashes the raw bits, so 0.0 and -0.0 give different digests, and any last-bit drift between
    // runs is caught.
    void add(double v) { add(std::bit_cast<std::uint64_t>(v)); }
    void add(bool v) { add(static_cast<std::uint64_t>(v)); }
    void add(Vec3 v)
    {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    void add(vesk::Quaternion q)
    {
        add(q.w);
        add(q.x);
        add(q.y);
        add(q.z);
    }
    void add(std::string const& s)
    {
        // The length goes in first, so "ab" + "c" and "a" + "bc" hash differently.
        add(static_cast<std::uint64_t>(s.size()));
        for (char c : s)
            add(static_cast<std::uint64_t>(static_cast<unsigned char>(c)));
    }
    std::uint64_t value() const { return h; }

private:
    std::uint64_t h = 0xcbf29ce484222325ull;
};

std::uint64_t digest(Lab const& lab)
{
    Digest d;
    // Every organism field is hashed, so the replay check covers hidden state such as cooldowns
    // and fracture marks, not just positions.
    for (Organism const& o : lab.ecology.organisms) {
        d.add(std::uint64_t{o.id});
        d.add(o.origin);
        d.add(static_cast<std::uint64_t>(o.kind));
        d.add(static_cast<std::uint64_t>(o.state));
        d.add(o.center);
        d.add(o.halfExtents);
        d.add(o.velocity);
        d.add(o.color);
        d.add(static_cast<std::uint64_t>(o.ability));
        d.add(o.direction);
        d.add(o.energy);
        d.add(o.cooldownUntil);
        d.add(o.orientation);
        d.add(o.angularVelocity);
        d.add(o.thrust);
        d.add(o.stickiness);
        d.add(std::uint64_t{o.faceMask});
        d.add(o.naturalLength);
        d.add(o.angle);
        d.add(o.angularStiffness);
        d.add(std::uint64_t{o.bondLimit});
        d.add(o.speciesId);
        d.add(o.bone);
        d.add(o.born);
        d.add(o.settled);
        d.add(o.nextThink);
        d.add(o.brightness);
        d.add(o.food);
        d.add(o.alive);
        d.add(o.needsPlacement);
        d.add(o.grounded);
        d.add(o.landed);
        d.add(o.fractureMark);
        d.add(std::uint64_t{o.generation});
        d.add(o.health);
    }
    for (vesk::BioBond const& b : lab.ecology.bonds) {
        d.add(std::uint64_t{b.first});
        d.add(std::uint64_t{b.second});
        d.add(b.toMatter);
        d.add(b.active);
        d.add(b.offset);
        d.add(b.strength);
        d.add(b.rotation);
    }
    for (vesk::MatterPiece const& p : lab.physics.pieces) {
        d.add(p.center);
        d.add(p.halfExtents);
        d.add(p.velocity);
        d.add(p.angularVelocity);
        d.add(p.orientation);
        d.add(p.mass);
        d.add(p.owner);
        d.add(p.anchorHeight);
        d.add(std::uint64_t{p.id});
        d.add(p.color);
        d.add(p.alive);
        d.add(p.anchored);
        d.add(p.supported);
        d.add(std::uint64_t{p.generation});
        d.add(static_cast<std::uint64_t>(static_cast<std::int64_t>(p.assembly)));
        d.add(p.stress);
        d.add(p.bondableAfter);
        d.add(p.touchedAt);
        d.add(p.asleep);
        d.add(p.bone);
    }
    // Counters are included, so runs that differ only in births, deaths or ids also produce
    // different digests.
    d.add(lab.ecology.births);
    d.add(lab.ecology.deaths);
    d.add(std::uint64_t{lab.ecology.nextId});
    d.add(static_cast<std::uint64_t>(lab.ecology.catalogue.size()));
    d.add(std::uint64_t{lab.rains});
    d.add(lab.boxAngle);
    return d.value();
}

TEST(Run, ReplaysBitForBit)
{
    Lab first;
    // Two labs with identical default settings, stepped in lockstep.
    Lab second;
    std::uint64_t early = 0;
    for (int tick = 0; tick < 3000; ++tick) { // five clean-ups
        first.step();
        second.step();
        // State after 600 ticks, kept for comparison with a run that uses another seed.
        if (tick == 599)
            early = digest(first);
    }
    EXPECT_EQ(first.steps, 3000u);
    EXPECT_EQ(digest(first), digest(second));
    EXPECT_EQ(first.ecology.organisms.size(), second.ecology.organisms.size());
    // More than 100 organisms show that the run did real work and did not replay an empty state.
    EXPECT_GT(first.ecology.organisms.size(), 100u);

    Lab other;
    other.settings.seed = 72;
    for (int tick = 0; tick < 600; ++tick)
        other.step();
    // With seed 72 the same 600 ticks must end somewhere else, which shows the seed reaches the
    // simulation.
    EXPECT_NE(digest(other), early);
}

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(vesk::Quaternion q)
{
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// Simulated minutes at the defaults, with the invariants the run relies on
// checked after every tick. Runs under the sanitizers in CI.
TEST(Run, SoakKeepsItsInvariants)
{
    Lab lab;
    // 7200 ticks.
    constexpr int ticks = 2 * 60 * 60;
    for (int tick = 0; tick < ticks; ++tick) {
        lab.step();
        SCOPED_TRACE(tick);
        // Walls must stay pieces 1 to 6, in place, at every tick.
        ASSERT_GE(lab.physics.pieces.size(), 6u);
        for (std::uint32_t i = 0; i < 6; ++i) {
            ASSERT_EQ(lab.physics.pieces[i].id, i + 1);
            ASSERT_TRUE(lab.physics.pieces[i].anchored);
            ASSERT_TRUE(lab.physics.pieces[i].alive);
        }
        // The organism list, including dead entries, never grows past capacity.
        ASSERT_LE(lab.ecology.organisms.size(), lab.ecology.capacity);
        for (Organism const& o : lab.ecology.organisms) {
            ASSERT_TRUE(finite(o.center) && finite(o.velocity) && finite(o.halfExtents) && finite(o.orientation) &&
                        finite(o.angularVelocity) && std::isfinite(o.energy) && std::isfinite(o.food))
                << o.id;
            // Only live organisms must stay inside the container; dead ones are not checked.
            if (o.alive) {
                ASSERT_TRUE(lab.contains(vesk::Ecology::body(o))) << o.id;
            }
        }
        for (vesk::MatterPiece const& p : lab.physics.pieces)
            ASSERT_TRUE(finite(p.center) && finite(p.velocity) && finite(p.angularVelocity) &&
                        finite(p.orientation) && std::isfinite(p.mass))
                << p.id;
        for (vesk::BioBond const& b : lab.ecology.bonds) {
            ASSERT_TRUE(finite(b.offset) && finite(b.rotation) && std::isfinite(b.strength));
            if (b.toMatter) {
                // A bond to matter stores a piece id in second, which must fall in the range 1 to
                // pieces.size().
                ASSERT_TRUE(b.second >= 1 && b.second <= lab.physics.pieces.size()) << b.second;
            }
        }
    }
}

} // namespace
