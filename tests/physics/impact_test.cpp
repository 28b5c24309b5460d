#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "earth/hash.h"
#include "physics/physics.h"
#include "world_pieces.h"

namespace vesk {
namespace {

using testing::block;

// A blow whose pressure at the point is |impulse| × 1e5 pascals.
Impact blow(Vec3 point, Vec3 impulse, double energy, double radius = 0.3, bool opensWindow = false)
{
    return Impact{point, impulse, energy, 1e-3, 1e-2, radius, opensWindow};
}

std::size_t deadCount(Physics const& world)
{
    std::size_t count = 0;
    for (MatterPiece const& p : world.pieces)
        if (!p.alive) ++count;
    return count;
}

// A row of touching cubes of half extent 0.5 along x from the origin, bonded.
void addRow(Physics& world, int count, bool asleep = false, double half = 0.5)
{
    for (int i = 0; i < count; ++i) {
        MatterPiece piece = block({2.0 * half * i, 0.0, 0.0}, {half, half, half});
        piece.asleep = asleep;
        world.add(piece);
    }
    world.connectNew(1);
}

TEST(StressAt, PressureLawWithItsFloors)
{
    struct Case {
        double impulse, duration, area, radius, distance, expected;
    };
    Case const cases[] = {
        {1.0, 1e-6, 1e-7, 0.3, 0.0, 1e11},           // duration and area floored
        {1.0, 1e-6, 1e-7, 0.01, 0.02, 1e11 / 4.0},   // fall-off radius floored at 0.02
        {1.0, 1e-6, 1e-7, 0.5, 1.0, 1e11 / 9.0},
        {10.0, 2e-5, 1e-3, 0.3, 0.0, 5e8},
        {10.0, 2e-5, 1e-3, -1.0, 0.04, 5e8 / 9.0},
    };
    for (Case const& c : cases) {
        Impact const i{{}, {0.0, c.impulse * 0.6, c.impulse * 0.8}, 0.0, c.duration, c.area, c.radius, false};
        EXPECT_NEAR(Physics::stressAt(i, c.distance), c.expected, c.expected * 1e-12) << c.radius;
    }
}

TEST(Impact, SearchFollowsBondsWithinTheDamageRadius)
{
    // s = p(0) / 2.5e7 = 16 and radius 1 give a damage radius of 3: the
    // pieces whose centres lie 0, 1 and 2 away along the bonds.
    Physics world;
    addRow(world, 8);
    world.impact(1, blow({0.0, 0.0, 0.0}, {0.0, 0.0, -4000.0}, 0.0, 1.0));
    for (std::size_t i = 0; i < 8; ++i) {
        double const expected = i < 3 ? 4e8 / std::pow(std::max(i - 0.5, 0.0) + 1.0, 2.0) : 0.0;
        EXPECT_NEAR(world.pieces[i].stress, expected, 1.0) << i;
    }
    EXPECT_EQ(world.piecesSplit, 0u); // no energy
    // Bonds of the affected pieces at 0.5, 1.5 and 2.5 from the blow give way.
    EXPECT_EQ(world.bondsBroken, 3u);
    EXPECT_GT(world.bonds[2].stress, 2.5e7);
    EXPECT_EQ(world.bonds[3].stress, 0.0);
    EXPECT_TRUE(world.bonds[3].intact);
    EXPECT_EQ(world.lastImpactImpulse, 4000.0);
}

TEST(Impact, WeakBlowExaminesOnlyTheHitPieceAndSplitsNothing)
{
    Physics world;
    addRow(world, 3);
    // p(0) = 2e7: below the threshold, damage radius 0.
    world.impact(2, blow({1.0, 0.0, 0.0}, {200.0, 0.0, 0.0}, 100.0, 5.0));
    EXPECT_EQ(world.pieces[0].stress, 0.0);
    EXPECT_NEAR(world.pieces[1].stress, 2e7, 1e-6);
    EXPECT_EQ(world.pieces[2].stress, 0.0);
    EXPECT_EQ(deadCount(world), 0u);
    EXPECT_EQ(world.bondsBroken, 0u);
}

TEST(Impact, SearchQueueStopsAtFiveHundredTwelve)
{
    Physics world;
    addRow(world, 600, false, 0.05);
    world.impact(1, blow({0.0, 0.0, 0.0}, {1e6, 0.0, 0.0}, 0.0, 100.0));
    std::size_t examined = 0;
    for (MatterPiece const& p : world.pieces)
        if (p.stress > 0.0) ++examined;
    EXPECT_EQ(examined, 512u);
    EXPECT_GT(world.pieces[511].stress, 0.0);
    EXPECT_EQ(world.pieces[512].stress, 0.0);
}

TEST(Impact, EnergyPaysForEachSplit)
{
    // A cube of half extent 0.5 costs 1.5 J; its halves cost 0.75 J each,
    // their halves 0.375 J.
    struct Case {
        double energy;
        std::uint64_t splits;
    };
    Case const cases[] = {{1.0, 0}, {1.5, 1}, {2.0, 1}, {3.0, 3}, {3.2, 3}};
    for (Case const& c : cases) {
        Physics world;
        world.add(block({0.0, 0.0, 0.0}));
        world.impact(1, blow({0.0, 0.0, 0.0}, {0.0, -1e4, 0.0}, c.energy));
        EXPECT_EQ(world.piecesSplit, c.splits) << c.energy;
        EXPECT_EQ(world.pieces.size(), 1 + 2 * c.splits) << c.energy;
        EXPECT_FALSE(world.impactExhausted) << c.energy;
    }
}

TEST(Impact, FirstSplitCutsAcrossTheLongestAxisAtTheBlow)
{
    Physics world;
    world.time = 2.0;
    world.add(block({0.0, 0.0, 0.0}));
    // 1.6 J pays for this cut but not for the next (0.2625 J for the thin half).
    world.impact(1, blow({0.0, 0.0, 0.5}, {0.0, 0.0, -1e4}, 1.6));
    ASSERT_EQ(world.pieces.size(), 3u);
    EXPECT_FALSE(world.pieces[0].alive);
    MatterPiece const& a = world.pieces[1];
    MatterPiece const& b = world.pieces[2];
    EXPECT_EQ(a.id, 2u);
    EXPECT_EQ(b.id, 3u);
    EXPECT_NEAR(a.halfExtents.z, 0.4125, 1e-12);
    EXPECT_NEAR(b.halfExtents.z, 0.0875, 1e-12);
    EXPECT_NEAR(a.center.z, -0.0875, 1e-12);
    EXPECT_NEAR(b.center.z, 0.4125, 1e-12);
    EXPECT_NEAR(a.mass, 1200.0 * 0.825, 1e-9);
    EXPECT_EQ(a.generation, 1u);
    EXPECT_DOUBLE_EQ(b.bondableAfter, 2.6);
    EXPECT_EQ(world.piecesSplit, 1u);
    EXPECT_FALSE(world.topologyDirty);
    // The fragments were glued to each other and the bond broke at once at
    // the cut, 0.175 from the blow.
    ASSERT_EQ(world.bonds.size(), 1u);
    EXPECT_FALSE(world.bonds[0].intact);
    EXPECT_EQ(world.bondsBroken, 1u);
    EXPECT_EQ(world.pieces[1].assembly, 0);
    EXPECT_EQ(world.pieces[2].assembly, 1);
}

TEST(Impact, SizeGenerationAndDistanceDecideWhetherAPieceSplits)
{
    struct Case {
        Vec3 half;
        Vec3 point;
        std::uint32_t generation;
        double energy;
        bool splits;
    };
    Case const cases[] = {
        {{0.5, 0.5, 0.5}, {2.5, 0.0, 0.0}, 0, 100.0, false}, // 0.6 × 2 + 0.06 > 1
        {{0.5, 0.5, 0.5}, {1.5, 0.0, 0.0}, 0, 1.5, true},    // 0.66 ≤ 1
        {{0.04, 0.04, 0.04}, {}, 0, 100.0, false},
        {{0.045, 0.045, 0.045}, {}, 0, 0.013, true},
        {{0.5, 0.5, 0.5}, {}, 17, 1.5, true},
        {{0.5, 0.5, 0.5}, {}, 18, 100.0, false},
    };
    for (Case const& c : cases) {
        Physics world;
        MatterPiece piece = block({}, c.half);
        piece.generation = c.generation;
        world.add(piece);
        world.impact(1, blow(c.point, {0.0, 1e4, 0.0}, c.energy, 10.0));
        EXPECT_EQ(world.piecesSplit, c.splits ? 1u : 0u) << c.half.x << " " << c.point.x << " " << c.generation;
        EXPECT_GT(world.pieces[0].stress, 2.5e7);
        EXPECT_FALSE(world.impactExhausted);
    }
}

TEST(Impact, AllotmentShrinksWithTheBodiesInMotion)
{
    struct Case {
        int moving;
        std::uint64_t splits;
    };
    for (Case const c : {Case{250, 3}, Case{256, 0}, Case{0, 64}}) {
        Physics world;
        world.add(block({}, {2.0, 2.0, 2.0}, true));
        for (int i = 0; i < c.moving; ++i) world.add(block({100.0 + 2.0 * i, 0.0, 0.0}));
        world.impact(1, blow({}, {0.0, 1e6, 0.0}, 1e6, 10.0));
        EXPECT_EQ(world.piecesSplit, c.splits) << c.moving;
        EXPECT_TRUE(world.impactExhausted) << c.moving;
    }
}

TEST(Impact, QuotasSpreadOverCandidatesByPosition)
{
    // Five equal sleeping cubes, allotment 3: positions 0, 2 and 4 split once.
    Physics world;
    world.fractureBudget = 6;
    addRow(world, 5, true);
    world.impact(3, blow({2.0, 0.0, 0.0}, {0.0, 1e5, 0.0}, 1e6, 1.0));
    EXPECT_EQ(world.piecesSplit, 3u);
    EXPECT_FALSE(world.pieces[0].alive);
    EXPECT_TRUE(world.pieces[1].alive);
    EXPECT_FALSE(world.pieces[2].alive);
    EXPECT_TRUE(world.pieces[3].alive);
    EXPECT_FALSE(world.pieces[4].alive);
    EXPECT_TRUE(world.impactExhausted);
}

TEST(Impact, QuotasShareSpareSplitsByVolume)
{
    // Volumes 1 and 2, allotment 6: one each, 4 spare shared as 1 and 2, the
    // last to the heavier piece, which comes first: 4 splits for it, 2 for
    // the light one. Each lineage keeps its root's colour.
    Physics world;
    world.fractureBudget = 12;
    MatterPiece light = block({0.0, 0.0, 0.0});
    light.color = {1.0, 0.0, 0.0};
    light.asleep = true;
    MatterPiece heavy = block({1.0, 0.0, 0.0}, {0.5, 0.5, 1.0});
    heavy.color = {0.0, 1.0, 0.0};
    heavy.asleep = true;
    world.add(light);
    world.add(heavy);
    world.connectNew(1);
    ASSERT_EQ(world.bonds.size(), 1u);
    world.impact(1, blow({0.5, 0.0, 0.0}, {1e5, 0.0, 0.0}, 1e6, 1.0));
    std::size_t lightSplits = 0;
    std::size_t heavySplits = 0;
    for (MatterPiece const& p : world.pieces) {
        if (p.alive) continue;
        if (p.color.x == 1.0) ++lightSplits;
        else ++heavySplits;
    }
    EXPECT_EQ(heavySplits, 4u);
    EXPECT_EQ(lightSplits, 2u);
    EXPECT_EQ(world.piecesSplit, 6u);
}

TEST(Impact, FragmentsAreGluedToTheirNeighboursAndCutBondsBreak)
{
    // X (piece 2) is bonded to N on its -x side. The blow on X's +x face
    // splits it across z; both halves glue to N (bond points about 1 from
    // the blow, below the threshold) and to each other (0.5 from the blow,
    // above it).
    // The shared face lies on a boundary of the 32 m grid cells.
    Physics world;
    world.add(block({31.5, 0.0, 0.0}));
    world.add(block({32.5, 0.0, 0.0}));
    world.connectNew(1);
    ASSERT_EQ(world.bonds.size(), 1u);
    world.impact(2, blow({33.0, 0.0, 0.0}, {-2e4, 0.0, 0.0}, 2.0, 0.1));
    ASSERT_EQ(world.piecesSplit, 1u);
    EXPECT_FALSE(world.bonds[0].intact); // its end died: not counted
    EXPECT_EQ(world.bondsBroken, 1u);
    std::size_t toNeighbour = 0;
    for (Bond const& b : world.bonds) {
        if (b.first == 3 && b.second == 4) {
            EXPECT_FALSE(b.intact);
        }
        if (b.second == 1 && b.intact) ++toNeighbour;
        EXPECT_FALSE(b.first == 4 && b.second == 3);
    }
    EXPECT_EQ(toNeighbour, 2u);
    // Held together through N, the three remaining pieces move as one body.
    EXPECT_EQ(world.assemblies.size(), 1u);
    EXPECT_EQ(world.assemblies[0].members.size(), 3u);
}

TEST(Impact, NonOpeningBlowAfterTheDeadlineChangesNothing)
{
    Physics world;
    addRow(world, 3);
    world.refreshTopology();
    world.time = 10.0;
    world.lastImpactImpulse = 7.0;
    world.impulseToBodies = 3.0;
    world.impactExhausted = true;
    world.topologyDirty = true;
    world.impact(2, blow({1.0, 0.0, 0.0}, {0.0, 1e5, 0.0}, 100.0));
    EXPECT_EQ(world.lastImpactImpulse, 7.0);
    EXPECT_EQ(world.impulseToBodies, 3.0);
    EXPECT_TRUE(world.impactExhausted);
    EXPECT_TRUE(world.topologyDirty);
    EXPECT_EQ(world.pieces.size(), 3u);
    EXPECT_EQ(world.pieces[1].stress, 0.0);
    EXPECT_TRUE(world.sounds.empty());
}

TEST(Impact, MissingOrDeadPieceIsIgnored)
{
    Physics world;
    addRow(world, 2);
    world.pieces[1].alive = false;
    world.lastImpactImpulse = 7.0;
    for (std::uint32_t id : {0u, 2u, 3u}) {
        world.impact(id, blow({}, {0.0, 1e5, 0.0}, 100.0, 1.0, true));
        EXPECT_EQ(world.lastImpactImpulse, 7.0) << id;
        EXPECT_EQ(world.motionDeadline, 10.0) << id;
    }
}

Vec3 momentum(Physics const& world)
{
    Vec3 sum;
    for (MatterPiece const& p : world.pieces)
        if (p.alive) sum += p.velocity * p.mass;
    return sum;
}

TEST(Impact, OpeningBlowWakesWhatItWeighsAndHandsOutTheWholeImpulse)
{
    struct Case {
        double impulse;
        std::size_t assemblies; // the strong blow breaks the bond between the two
    };
    for (Case const c : {Case{150.0, 1}, Case{1e4, 2}}) {
        Physics world;
        addRow(world, 2, true);
        world.time = 12.0;
        world.refreshTopology();
        ASSERT_TRUE(world.frozen);
        Vec3 const j{0.0, c.impulse, 0.0};
        world.impact(1, blow({0.0, 0.5, 0.0}, j, 0.5, 0.5, true)); // too little energy to split
        EXPECT_FALSE(world.frozen);
        EXPECT_EQ(world.motionDeadline, 22.0);
        ASSERT_EQ(world.assemblies.size(), c.assemblies);
        for (Assembly const& a : world.assemblies) EXPECT_FALSE(a.asleep);
        for (MatterPiece const& p : world.pieces) {
            EXPECT_FALSE(p.asleep);
            EXPECT_EQ(p.touchedAt, 12.0);
        }
        EXPECT_NEAR(length(momentum(world) - j), 0.0, c.impulse * 1e-12);
        EXPECT_NEAR(world.impulseToBodies, c.impulse, c.impulse * 1e-12);
        EXPECT_EQ(world.lastImpactImpulse, c.impulse);
        EXPECT_EQ(world.impulseToGround, 0.0);
        ASSERT_EQ(world.sounds.size(), 1u);
        EXPECT_FALSE(world.sounds[0].fractured);
    }
}

TEST(Impact, ShareOfAnAnchoredPieceGoesToTheGroundButCountsAsHandedOut)
{
    // The blow on piece 2's top breaks its bond to the anchored piece 1.
    // Weights: 1 / (0.5 / 0.5 + 1)² = 0.25 for piece 1, 1 for piece 2.
    Physics world;
    world.add(block({0.0, 0.0, 0.0}, {0.5, 0.5, 0.5}, true));
    world.add(block({1.0, 0.0, 0.0}));
    world.connectNew(1);
    Vec3 const j{0.0, 1e4, 0.0};
    world.impact(2, blow({1.0, 0.5, 0.0}, j, 0.0, 0.5, true));
    EXPECT_EQ(world.bondsBroken, 1u);
    EXPECT_NEAR(world.impulseToGround, 1e4 * 0.2, 1e-6);
    EXPECT_NEAR(world.impulseToBodies, 1e4, 1e-6);
    EXPECT_NEAR(world.pieces[1].velocity.y, 1e4 * 0.8 / 1200.0, 1e-9);
    EXPECT_EQ(world.pieces[0].velocity, Vec3{});
}

TEST(Impact, LooseDebrisOfAStandingStructureIsKickedOffTheStruckFace)
{
    // A post (piece 2) on a slab (piece 1) is struck on its top. The cut at
    // 0.65 of the half extent frees a cap of half height 0.175 (420 kg); the
    // bond at the cut breaks, the lower part stays on the slab. With 0.5 J
    // left the cap gets sqrt(2 × 420 × 0.15 × 0.5) straight up, but only
    // while the slab is anchored.
    for (bool anchored : {true, false}) {
        Physics world;
        world.add(block({0.0, -0.5, 0.0}, {2.0, 0.5, 2.0}, anchored));
        world.add(block({0.0, 1.0, 0.0}, {0.5, 1.0, 0.5}));
        world.connectNew(1);
        world.impact(2, blow({0.0, 2.0, 0.0}, {0.0, -1e4, 0.0}, 2.0, 0.1));
        ASSERT_EQ(world.piecesSplit, 1u);
        ASSERT_EQ(world.pieces.size(), 4u);
        MatterPiece const& lower = world.pieces[2];
        MatterPiece const& cap = world.pieces[3];
        EXPECT_NEAR(cap.halfExtents.y, 0.175, 1e-12);
        EXPECT_EQ(world.bondsBroken, 1u);
        EXPECT_EQ(lower.supported, anchored);
        EXPECT_FALSE(cap.supported);
        EXPECT_EQ(lower.velocity, Vec3{});
        double const kick = std::sqrt(2.0 * 420.0 * 0.15 * 0.5);
        if (anchored) {
            EXPECT_NEAR(cap.velocity.y, kick / 420.0, 1e-9);
            EXPECT_NEAR(cap.velocity.x, 0.0, 1e-15);
            EXPECT_NEAR(world.impulseToGround, kick, 1e-9);
        } else {
            EXPECT_EQ(cap.velocity, Vec3{});
            EXPECT_EQ(world.impulseToGround, 0.0);
        }
        EXPECT_EQ(world.impulseToBodies, 0.0); // the blow did not open the window
        ASSERT_EQ(world.sounds.size(), 1u);
        EXPECT_TRUE(world.sounds[0].fractured);
        EXPECT_EQ(world.sounds[0].strength, 2.0);
        EXPECT_EQ(world.sounds[0].position, (Vec3{0.0, 2.0, 0.0}));
    }
}

TEST(Impact, HardHitDuringAStepCracksThePieceWithoutOpeningTheWindow)
{
    // A cube reaching an anchored floor at 180 m/s within one step: the
    // contact impulse over the step and the cube's smallest face pass the
    // pressure at which the step queues a blow, and the blow cracks it.
    Physics world;
    world.add(block({0.0, -5.0, 0.0}, {5.0, 5.0, 5.0}, true));
    MatterPiece cube = block({0.0, 3.45, 0.0});
    cube.velocity = {0.0, -180.0, 0.0};
    world.add(cube);
    world.step(1.0 / 60.0);
    EXPECT_GE(world.piecesSplit, 1u);
    EXPECT_FALSE(world.pieces[1].alive);
    EXPECT_EQ(world.motionDeadline, 10.0);
    EXPECT_EQ(world.impulseToBodies, 0.0);
    bool fractureHeard = false;
    for (CollisionSound const& sound : world.sounds) fractureHeard = fractureHeard || sound.fractured;
    EXPECT_TRUE(fractureHeard);
    EXPECT_TRUE(world.validate());
}

// --- properties over random blows on small bonded piles ---

Vec3 randomVec(std::uint32_t seed, double scale)
{
    return Vec3{randomUnit(seed) * 2.0 - 1.0, randomUnit(seed + 1) * 2.0 - 1.0, randomUnit(seed + 2) * 2.0 - 1.0} *
           scale;
}

struct Pile {
    Physics world;
    Vec3 velocity;
    Vec3 spin;
    Vec3 pivot{1.0, 0.5, 1.0};
};

// A 3 × 3 grid of two-box columns of random heights, bonded and moving as
// one rigid body.
Pile makePile(std::uint32_t seed)
{
    Pile pile;
    pile.velocity = randomVec(hash32(seed * 7 + 1), 3.0);
    pile.spin = randomVec(hash32(seed * 7 + 2), 1.0);
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) {
            double bottom = 0.0;
            for (int level = 0; level < 2; ++level) {
                double const h = 0.15 + 0.45 * randomUnit(hash32(seed * 131 + i * 17 + k * 5 + level));
                MatterPiece piece = block({1.0 * i, bottom + h, 1.0 * k}, {0.5, h, 0.5});
                bottom += 2.0 * h;
                piece.velocity = pile.velocity + cross(pile.spin, piece.center - pile.pivot);
                piece.angularVelocity = pile.spin;
                pile.world.add(piece);
            }
        }
    }
    pile.world.connectNew(1);
    return pile;
}

Impact randomBlow(std::uint32_t seed)
{
    Vec3 const point = Vec3{1.0, 0.6, 1.0} + randomVec(hash32(seed * 11 + 3), 1.4);
    Vec3 const impulse = randomVec(hash32(seed * 11 + 4), 1.0) * std::pow(10.0, 2.0 + 3.0 * randomUnit(seed * 11 + 5));
    double const energy = 0.5 + 50.0 * randomUnit(hash32(seed * 11 + 6));
    double const radius = 0.1 + randomUnit(hash32(seed * 11 + 7));
    return blow(point, impulse, energy, radius);
}

bool samePiece(MatterPiece const& a, MatterPiece const& b)
{
    return a.center == b.center && a.halfExtents == b.halfExtents && a.velocity == b.velocity &&
           a.angularVelocity == b.angularVelocity && a.orientation == b.orientation && a.mass == b.mass &&
           a.owner == b.owner && a.anchorHeight == b.anchorHeight && a.id == b.id && a.color == b.color &&
           a.alive == b.alive && a.anchored == b.anchored && a.supported == b.supported &&
           a.generation == b.generation && a.assembly == b.assembly && a.stress == b.stress &&
           a.bondableAfter == b.bondableAfter && a.touchedAt == b.touchedAt && a.asleep == b.asleep;
}

double axisValue(Vec3 v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

TEST(ImpactProperties, FragmentsConserveAndTileTheirParentsAndMoveRigidly)
{
    std::uint64_t totalSplits = 0;
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        Pile pile = makePile(seed);
        Physics& world = pile.world;
        double const massBefore = world.totalMass();
        std::size_t const before = world.pieces.size();
        std::uint32_t const target = 1 + hash32(seed) % before;
        Impact const i = randomBlow(seed);
        world.impact(target, i);
        totalSplits += world.piecesSplit;

        EXPECT_NEAR(world.totalMass(), massBefore, massBefore * 1e-12) << seed;
        ASSERT_EQ(world.pieces.size(), before + 2 * world.piecesSplit);
        ASSERT_EQ(deadCount(world), world.piecesSplit);
        ASSERT_TRUE(world.validate());

        for (std::size_t f = before; f < world.pieces.size(); f += 2) {
            MatterPiece const& a = world.pieces[f];
            MatterPiece const& b = world.pieces[f + 1];
            Vec3 const gap = b.center - a.center;
            int k = 0;
            if (std::fabs(gap.y) > std::fabs(axisValue(gap, k))) k = 1;
            if (std::fabs(gap.z) > std::fabs(axisValue(gap, k))) k = 2;
            double const lo = axisValue(a.center, k) - axisValue(a.halfExtents, k);
            double const hi = axisValue(b.center, k) + axisValue(b.halfExtents, k);
            EXPECT_NEAR(axisValue(a.center, k) + axisValue(a.halfExtents, k),
                        axisValue(b.center, k) - axisValue(b.halfExtents, k), 1e-12);

            // Exactly one dead piece is the union of the two.
            int parents = 0;
            for (MatterPiece const& p : world.pieces) {
                if (p.alive || p.id > a.id) continue;
                if (std::fabs(axisValue(p.center, k) - axisValue(p.halfExtents, k) - lo) > 1e-12) continue;
                if (std::fabs(axisValue(p.center, k) + axisValue(p.halfExtents, k) - hi) > 1e-12) continue;
                bool same = true;
                for (int o = 0; o < 3; ++o) {
                    if (o == k) continue;
                    same = same && axisValue(p.center, o) == axisValue(a.center, o) &&
                           axisValue(p.halfExtents, o) == axisValue(a.halfExtents, o) &&
                           axisValue(p.halfExtents, o) == axisValue(b.halfExtents, o);
                }
                if (!same) continue;
                ++parents;
                EXPECT_NEAR(a.mass + b.mass, p.mass, p.mass * 1e-12);
                EXPECT_EQ(a.generation, p.generation + 1);
            }
            EXPECT_EQ(parents, 1) << seed << " fragment " << a.id;

            for (MatterPiece const* piece : {&a, &b}) {
                Vec3 const v = pile.velocity + cross(pile.spin, piece->center - pile.pivot);
                EXPECT_NEAR(length(piece->velocity - v), 0.0, 1e-9) << seed;
                EXPECT_EQ(piece->angularVelocity, pile.spin);
            }
        }
    }
    // The sample must actually fracture.
    EXPECT_GT(totalSplits, 100u);
}

TEST(ImpactProperties, SameBlowOnTwoCopiesGivesIdenticalWorlds)
{
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        Pile pile = makePile(seed);
        Physics copy = pile.world;
        Impact i = randomBlow(seed);
        i.opensWindow = seed % 2 == 0;
        std::uint32_t const target = 1 + hash32(seed) % pile.world.pieces.size();
        pile.world.impact(target, i);
        copy.impact(target, i);
        ASSERT_EQ(pile.world.pieces.size(), copy.pieces.size());
        for (std::size_t k = 0; k < copy.pieces.size(); ++k)
            EXPECT_TRUE(samePiece(pile.world.pieces[k], copy.pieces[k])) << seed << " piece " << k;
        ASSERT_EQ(pile.world.bonds.size(), copy.bonds.size());
        for (std::size_t k = 0; k < copy.bonds.size(); ++k) {
            Bond const& x = pile.world.bonds[k];
            Bond const& y = copy.bonds[k];
            EXPECT_TRUE(x.first == y.first && x.second == y.second && x.area == y.area && x.stress == y.stress &&
                        x.point == y.point && x.normal == y.normal && x.intact == y.intact);
        }
        EXPECT_EQ(pile.world.impulseToBodies, copy.impulseToBodies);
        EXPECT_EQ(pile.world.impulseToGround, copy.impulseToGround);
        EXPECT_EQ(pile.world.bondsBroken, copy.bondsBroken);
        EXPECT_EQ(pile.world.sounds.size(), copy.sounds.size());
    }
}

} // namespace
} // namespace vesk
