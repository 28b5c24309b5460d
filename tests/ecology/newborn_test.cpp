/*
 * Checks how blocks enter the ecology. `rainBlocks` draws each attempt's block from the seed plus
 * 101 per attempt and scatters it over a square and a height band. It drops blocks that overlap,
 * stops at `softLimit`, spends one id per attempt and first raises `nextId` past every present id.
 * `spawnAssembly` copies a stored assembly's blocks onto a spot so that its lowest corner rests
 * there. It rebuilds the stored bonds, and it adds nothing at all when the whole assembly would
 * pass the soft limit.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

#include "ecology/block_random.h"
#include "eco_world.h"

namespace vesk {
namespace {

using testing::addWall;
using testing::block;
using testing::floorWorld;
using testing::turn;

constexpr Vec3 centre{0.0, 0.0, 0.0};

// Everything a newborn block draws, compared field by field.
void expectSameBlock(Organism const& a, Organism const& b)
{
    // Only drawn fields are compared, so blocks from different calls with different ids still
    // match.
    EXPECT_EQ(a.ability, b.ability);
    EXPECT_EQ(a.center, b.center);
    EXPECT_EQ(a.halfExtents, b.halfExtents);
    EXPECT_EQ(a.velocity, b.velocity);
    EXPECT_EQ(a.direction, b.direction);
    EXPECT_EQ(a.energy, b.energy);
    EXPECT_EQ(a.orientation, b.orientation);
    EXPECT_EQ(a.angularVelocity, b.angularVelocity);
    EXPECT_EQ(a.thrust, b.thrust);
    EXPECT_EQ(a.stickiness, b.stickiness);
    EXPECT_EQ(a.faceMask, b.faceMask);
    EXPECT_EQ(a.naturalLength, b.naturalLength);
    EXPECT_EQ(a.angle, b.angle);
    EXPECT_EQ(a.angularStiffness, b.angularStiffness);
    EXPECT_EQ(a.bondLimit, b.bondLimit);
}

// True when the set bits form one run of 1 to 6 faces, counted cyclically.
bool cyclicRun(std::uint32_t mask)
{
    // Masks using bits above the six faces are rejected. The full mask has no face with a clear
    // predecessor, so it is accepted before the count.
    if (mask == 0 || mask > 63)
        return false;
    if (mask == 63)
        return true;
    // Exactly one start means the set faces form one unbroken run around the ring. For example,
    // mask 49 holds faces 0, 4 and 5, and only face 4 has a clear predecessor.
    int starts = 0; // faces set whose predecessor is clear
    for (std::uint32_t f = 0; f < 6; ++f)
        if ((mask >> f & 1u) && !(mask >> ((f + 5) % 6) & 1u))
            ++starts;
    return starts == 1;
}

TEST(RainBlocks, NewbornBlocksKeepTheirRanges)
{
    Physics const physics = floorWorld();
    Ecology ecology;
    ecology.softLimit = 1000;
    // Blocks are scattered 200 m either side of (10, -5) at heights from 2 to 32, with 600
    // attempts and seed 12345.
    ecology.rainBlocks(physics, {10.0, 0.0, -5.0}, 200.0, 12345u, 600, 2.0, 30.0);
    // Nearly all 600 attempts must survive the overlap test, and `births` counts only the blocks
    // kept.
    ASSERT_GT(ecology.organisms.size(), 550u); // only rare overlaps are dropped
    EXPECT_EQ(ecology.births, ecology.organisms.size());
    int abilities[3] = {0, 0, 0};
    std::uint32_t previous = 0;
    for (Organism const& o : ecology.organisms) {
        ++abilities[static_cast<int>(o.ability)];
        EXPECT_GT(o.id, previous);
        previous = o.id;
        EXPECT_EQ(o.kind, LifeKind::Block);
        EXPECT_EQ(o.origin, 0u);
        for (double const h : {o.halfExtents.x, o.halfExtents.y, o.halfExtents.z}) {
            EXPECT_GE(h, 0.2);
            EXPECT_LT(h, 0.6);
        }
        EXPECT_GE(o.center.x, 10.0 - 200.0);
        EXPECT_LT(o.center.x, 10.0 + 200.0);
        EXPECT_GE(o.center.y, 2.0);
        EXPECT_LT(o.center.y, 32.0);
        EXPECT_GE(o.center.z, -5.0 - 200.0);
        EXPECT_LT(o.center.z, -5.0 + 200.0);
        // Energy lies in [0.65, 0.9) of the volume 8 hx hy hz. The 1e-12 factor allows for
        // rounding at the lower end.
        double const volume = 8.0 * o.halfExtents.x * o.halfExtents.y * o.halfExtents.z;
        EXPECT_GE(o.energy, 0.65 * volume * (1.0 - 1e-12));
        EXPECT_LT(o.energy, 0.9 * volume);
        Quaternion const q = o.orientation;
        EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0, 1e-12);
        for (double const v : {o.velocity.x, o.velocity.y, o.velocity.z}) {
            EXPECT_GE(v, -2.0);
            EXPECT_LT(v, 2.0);
        }
        for (double const w : {o.angularVelocity.x, o.angularVelocity.y, o.angularVelocity.z}) {
            EXPECT_GE(w, -1.5);
            EXPECT_LT(w, 1.5);
        }
        EXPECT_GE(o.thrust, 0.3);
        EXPECT_LT(o.thrust, 10.0);
        EXPECT_GE(o.stickiness, 300.0);
        EXPECT_LT(o.stickiness, 5000.0);
        EXPECT_GE(o.naturalLength, 0.8);
        EXPECT_LT(o.naturalLength, 1.2);
        EXPECT_GE(o.angularStiffness, 8.0);
        EXPECT_LT(o.angularStiffness, 24.0);
        EXPECT_TRUE(o.angle == std::numbers::pi / 2.0 || o.angle == 2.0 * std::numbers::pi / 3.0 ||
                    o.angle == 5.0 * std::numbers::pi / 6.0 || o.angle == std::numbers::pi)
            << o.angle;
        EXPECT_GE(o.bondLimit, 2u);
        EXPECT_LE(o.bondLimit, 6u);
        EXPECT_TRUE(cyclicRun(o.faceMask)) << o.faceMask;
        // Propulsion blocks get any unit direction; the others get one of the six face normals.
        if (o.ability == Ability::Propulsion) {
            EXPECT_NEAR(length(o.direction), 1.0, 1e-12);
        } else {
            bool face = false;
            for (Vec3 const f : faces)
                face = face || o.direction == f;
            EXPECT_TRUE(face) << o.direction.x << " " << o.direction.y << " " << o.direction.z;
        }
        EXPECT_EQ(o.color, (Vec3{0.4, 0.7, 0.2}));
        EXPECT_EQ(o.cooldownUntil, 0.0);
        EXPECT_EQ(o.born, 0.0);
        EXPECT_EQ(o.nextThink, 0.0);
        EXPECT_EQ(o.brightness, 1.0);
        EXPECT_EQ(o.health, 100.0);
        EXPECT_EQ(o.generation, 0u);
        EXPECT_TRUE(o.alive);
        EXPECT_FALSE(o.bone || o.needsPlacement || o.grounded || o.landed || o.fractureMark);
        EXPECT_TRUE(o.speciesId.empty());
    }
    for (int const count : abilities)
        EXPECT_GT(count, 150);
}

TEST(RainBlocks, EveryFaceRunOccurs)
{
    // Over many blocks each of the 30 runs of one to five faces comes up, and all six.
    Physics const physics;
    Ecology ecology;
    ecology.softLimit = 5000;
    // A 2000 m spread with 3000 attempts keeps overlaps rare, so most masks are seen.
    ecology.rainBlocks(physics, centre, 2000.0, 99u, 3000, 0.0, 500.0);
    std::uint64_t seen = 0;
    int full = 0;
    for (Organism const& o : ecology.organisms) {
        if (o.faceMask == 63) {
            ++full;
            continue;
        }
        // Index the run by its first face (the one after a clear face) and size.
        for (std::uint32_t f = 0; f < 6; ++f)
            if ((o.faceMask >> f & 1u) && !(o.faceMask >> ((f + 5) % 6) & 1u))
                seen |= std::uint64_t{1} << (f * 6 + static_cast<std::uint32_t>(std::popcount(o.faceMask)) - 1);
    }
    EXPECT_GT(full, 0);
    EXPECT_EQ(std::popcount(seen), 30); // 6 starts x 5 lengths below six faces
    // Faces 4, 5 and 0 start at face 4 with size 3, which is bit 26.
    EXPECT_TRUE(seen & (std::uint64_t{1} << (4 * 6 + 2))); // faces 4, 5 and 0: mask 49
}

// With ids 5, 9 and 3 present, even zero attempts raise `nextId` to 10. A larger value such as 50
// is kept.
TEST(RainBlocks, RaisesNextIdPastEveryIdEvenForNoAttempt)
{
    Physics const physics = floorWorld();
    Ecology ecology;
    ecology.organisms = {block(5, {100.0, 0.5, 0.0}), block(9, {200.0, 0.5, 0.0}), block(3, {300.0, 0.5, 0.0})};
    ecology.rainBlocks(physics, centre, 10.0, 1u, 0, 1.0, 5.0);
    EXPECT_EQ(ecology.nextId, 10u);
    EXPECT_EQ(ecology.organisms.size(), 3u);
    ecology.nextId = 50;
    ecology.rainBlocks(physics, centre, 10.0, 1u, 0, 1.0, 5.0);
    EXPECT_EQ(ecology.nextId, 50u); // never lowered
}

TEST(RainBlocks, ARejectedAttemptUsesAnIdUp)
{
    // The release area lies inside an anchored wall: nothing fits.
    Physics physics;
    addWall(physics, {0.0, 5.0, 0.0}, {30.0, 30.0, 30.0});
    Ecology ecology;
    ecology.nextId = 7;
    ecology.rainBlocks(physics, centre, 10.0, 3u, 5, 1.0, 5.0);
    EXPECT_TRUE(ecology.organisms.empty());
    // Every attempt uses its id even when rejected, so five attempts move 7 to 12.
    EXPECT_EQ(ecology.nextId, 12u);
    EXPECT_EQ(ecology.births, 0u);

    // Only the first attempt fits: the next block skips the rejected id.
    Physics open = floorWorld();
    Ecology first;
    first.rainBlocks(open, centre, 10.0, 3u, 1, 1.0, 5.0);
    ASSERT_EQ(first.organisms.size(), 1u);
    Organism const wanted = first.organisms[0];
    Ecology ecology2;
    ecology2.organisms = {wanted};                  // takes the place of attempt 0's block
    // The copy overlaps attempt 0's identical block, so that attempt is rejected while still using
    // id 1, and attempt 1 gets id 2.
    ecology2.organisms[0].id = 0;                   // so that the raise keeps nextId at 1
    ecology2.rainBlocks(open, centre, 10.0, 3u, 2, 1.0, 5.0);
    ASSERT_EQ(ecology2.organisms.size(), 2u);
    EXPECT_EQ(ecology2.organisms[1].id, 2u);
    EXPECT_EQ(ecology2.nextId, 3u);
}

// With 3 present nothing is tried. With 2 present one attempt is made, which fills the limit.
TEST(RainBlocks, StopsAtTheSoftLimit)
{
    Physics const physics = floorWorld();
    for (std::uint64_t const present : {3u, 2u}) {
        Ecology ecology;
        ecology.softLimit = 3;
        for (std::uint32_t i = 0; i < present; ++i)
            ecology.organisms.push_back(block(i + 1, {100.0 + 3.0 * i, 0.5, 0.0}));
        ecology.rainBlocks(physics, centre, 20.0, 8u, 10, 1.0, 5.0);
        EXPECT_EQ(ecology.organisms.size(), 3u) << present;
        // Ids 1 to `present` raise nextId to present + 1; one attempt below the limit uses one.
        EXPECT_EQ(ecology.nextId, 4u) << present;
    }
}

// Attempt i draws with seed + 101 i, so attempt 2 uses seed + 202, which wraps past 2^32 here. Ids
// are not compared, so the two calls can match.
TEST(RainBlocks, EqualSeedsGiveEqualBlocksAndAttemptsStepTheSeedBy101)
{
    Physics const physics = floorWorld();
    Ecology a;
    Ecology b;
    a.rainBlocks(physics, {1.0, 2.0, 3.0}, 15.0, 0xFFFFFFF0u, 4, 1.0, 5.0);
    b.rainBlocks(physics, {1.0, 2.0, 3.0}, 15.0, 0xFFFFFFF0u, 4, 1.0, 5.0);
    ASSERT_EQ(a.organisms.size(), 4u);
    ASSERT_EQ(b.organisms.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        expectSameBlock(a.organisms[i], b.organisms[i]);

    // Attempt 2 of the first call is attempt 0 of a call with the seed 202 on (wrapping).
    Ecology c;
    c.rainBlocks(physics, {1.0, 2.0, 3.0}, 15.0, 0xFFFFFFF0u + 202u, 1, 1.0, 5.0);
    ASSERT_EQ(c.organisms.size(), 1u);
    expectSameBlock(a.organisms[2], c.organisms[0]);
}

// Three templates with distinct poses. The second has zero energy and so should spawn as a bone,
// and the third sets every tunable field. Bonds {0, 3} and {7, 1} name blocks the assembly lacks.
BioAssembly threeBlocks()
{
    BioAssembly assembly;
    assembly.id = "species-0123456789abcdef";
    BioTemplate t;
    t.center = {0.0, 0.0, 0.0};
    t.orientation = turn({0.0, 0.0, 1.0}, 0.7853981633974483); // reaches 0.4 sqrt 2 down
    t.ability = Ability::Adhesion;
    assembly.blocks.push_back(t);
    t.center = {0.9, 0.3, 0.0};
    t.orientation = turn({0.6, 0.0, 0.8}, 1.3);
    t.ability = Ability::Feeding;
    t.halfExtents = {0.3, 0.2, 0.5};
    t.energy = 0.0; // a bone
    assembly.blocks.push_back(t);
    t.center = {0.0, 0.5, 1.0};
    t.orientation = turn({0.0, 1.0, 0.0}, -2.0);
    t.ability = Ability::Propulsion;
    t.direction = {1.0, 0.0, 0.0};
    t.energy = 0.3;
    t.thrust = 3.0;
    t.stickiness = 1200.0;
    t.faceMask = 5;
    t.naturalLength = 0.9;
    t.angle = 1.5;
    t.angularStiffness = 20.0;
    t.bondLimit = 4;
    assembly.blocks.push_back(t);
    assembly.bonds = {{0, 1}, {2, 0}, {1, 2}, {0, 3}, {7, 1}};
    return assembly;
}

// The present id 40 raises `nextId` from 2 to 41, so the blocks get 41 to 43 and `nextId` ends at
// 44. Every centre is lifted by minus the lowest corner, 0.4 sqrt 2.
TEST(SpawnAssembly, PlacesEveryBlockAsStoredOnTheSpot)
{
    Ecology ecology;
    ecology.organisms = {block(40, {50.0, 0.5, 0.0})};
    ecology.nextId = 2;
    BioAssembly const assembly = threeBlocks();
    ecology.spawnAssembly(assembly, {1.0, 2.0, 3.0}, 66);

    ASSERT_EQ(ecology.organisms.size(), 4u);
    EXPECT_EQ(ecology.births, 3u);
    EXPECT_EQ(ecology.nextId, 44u);
    double const lowest = -0.4 * std::sqrt(2.0);
    for (std::size_t i = 0; i < 3; ++i) {
        Organism const& o = ecology.organisms[i + 1];
        BioTemplate const& t = assembly.blocks[i];
        EXPECT_EQ(o.id, 41u + i);
        EXPECT_EQ(o.origin, 66u);
        EXPECT_EQ(o.kind, LifeKind::Block);
        EXPECT_EQ(o.speciesId, assembly.id);
        EXPECT_NEAR(o.center.x, 1.0 + t.center.x, 1e-12);
        EXPECT_NEAR(o.center.y, 2.0 + t.center.y - lowest, 1e-12);
        EXPECT_NEAR(o.center.z, 3.0 + t.center.z, 1e-12);
        EXPECT_EQ(o.halfExtents, t.halfExtents);
        EXPECT_EQ(o.orientation, t.orientation);
        EXPECT_EQ(o.direction, t.direction);
        EXPECT_EQ(o.ability, t.ability);
        EXPECT_EQ(o.energy, t.energy);
        EXPECT_EQ(o.thrust, t.thrust);
        EXPECT_EQ(o.stickiness, t.stickiness);
        EXPECT_EQ(o.faceMask, t.faceMask);
        EXPECT_EQ(o.naturalLength, t.naturalLength);
        EXPECT_EQ(o.angle, t.angle);
        EXPECT_EQ(o.angularStiffness, t.angularStiffness);
        EXPECT_EQ(o.bondLimit, t.bondLimit);
        EXPECT_EQ(o.bone, i == 1);
        EXPECT_EQ(o.velocity, Vec3{});
        EXPECT_EQ(o.color, (Vec3{0.4, 0.7, 0.2}));
        EXPECT_TRUE(o.alive);
        EXPECT_FALSE(o.needsPlacement);
    }
    // The lowest corner rests on the spot.
    EXPECT_NEAR(Ecology::bounds(ecology.organisms[1]).min.y, 2.0, 1e-12);

    // Bonds to blocks outside the assembly are skipped; the others
    // reproduce the stored poses, with strength 500.
    ASSERT_EQ(ecology.bonds.size(), 3u);
    for (BioBond const& b : ecology.bonds) {
        // Subtracting 40 maps ids 41 to 43 to their list indices 1 to 3.
        Organism const& first = ecology.organisms[b.first - 40];
        Organism const& second = ecology.organisms[b.second - 40];
        EXPECT_FALSE(b.toMatter);
        EXPECT_TRUE(b.active);
        EXPECT_EQ(b.strength, 500.0);
        // The offset, rotated into the first block's frame, must land on the second block's
        // centre. The composed rotation must equal the second's orientation up to sign, because q
        // and -q give the same rotation.
        Vec3 const anchor = first.center + first.orientation.rotate(b.offset) - second.center;
        EXPECT_NEAR(length(anchor), 0.0, 1e-12);
        Quaternion const q = first.orientation * b.rotation;
        Quaternion const want = second.orientation;
        EXPECT_NEAR(std::abs(q.w * want.w + q.x * want.x + q.y * want.y + q.z * want.z), 1.0, 1e-12);
    }
    // The kept bonds follow the stored order: {0, 1} becomes 41 to 42 and {2, 0} becomes 43 to 41.
    EXPECT_EQ(ecology.bonds[0].first, 41u);
    EXPECT_EQ(ecology.bonds[0].second, 42u);
    EXPECT_EQ(ecology.bonds[1].first, 43u);
    EXPECT_EQ(ecology.bonds[1].second, 41u);
}

// Offsets, strengths and rotations are taken by bond index where the arrays have an entry. The
// second bond has none, so it gets strength 500 and an offset derived from the poses.
TEST(SpawnAssembly, TakesStoredBondValuesWhereThereAreAny)
{
    BioAssembly assembly = threeBlocks();
    assembly.bonds = {{0, 1}, {1, 2}};
    assembly.offsets = {{0.0, 0.0, 9.0}};
    assembly.strengths = {77.0};
    assembly.rotations = {turn({1.0, 0.0, 0.0}, 0.5)};
    Ecology ecology;
    ecology.spawnAssembly(assembly, {}, 0);
    ASSERT_EQ(ecology.bonds.size(), 2u);
    EXPECT_EQ(ecology.bonds[0].offset, (Vec3{0.0, 0.0, 9.0}));
    EXPECT_EQ(ecology.bonds[0].strength, 77.0);
    EXPECT_EQ(ecology.bonds[0].rotation, turn({1.0, 0.0, 0.0}, 0.5));
    EXPECT_EQ(ecology.bonds[1].strength, 500.0);
    Vec3 const anchor = ecology.organisms[1].center +
                        ecology.organisms[1].orientation.rotate(ecology.bonds[1].offset) - ecology.organisms[2].center;
    EXPECT_NEAR(length(anchor), 0.0, 1e-12);
}

// The block's lowest corner is at -0.5, so its centre rises to 0.5. An empty ecology hands out id
// 1.
TEST(SpawnAssembly, AUnitBlockAtTheOriginStandsOnTheSpot)
{
    BioAssembly assembly;
    BioTemplate t;
    t.halfExtents = {0.5, 0.5, 0.5};
    assembly.blocks = {t};
    Ecology ecology;
    ecology.spawnAssembly(assembly, {}, 0);
    ASSERT_EQ(ecology.organisms.size(), 1u);
    EXPECT_EQ(ecology.organisms[0].center, (Vec3{0.0, 0.5, 0.0}));
    EXPECT_EQ(ecology.organisms[0].id, 1u);
    EXPECT_FALSE(ecology.organisms[0].bone);
}

// Limit 4 leaves room for 1 + 3 blocks. Limit 3 rejects the whole assembly, including its bonds
// and the raise of `nextId`, which stays 1 despite id 30. An empty assembly changes nothing
// either.
TEST(SpawnAssembly, AddsNothingAtAllPastTheSoftLimit)
{
    for (std::uint64_t const limit : {4u, 3u}) {
        Ecology ecology;
        ecology.softLimit = limit;
        ecology.organisms = {block(30, {50.0, 0.5, 0.0})};
        ecology.spawnAssembly(threeBlocks(), {}, 0);
        bool const fits = limit == 4;
        EXPECT_EQ(ecology.organisms.size(), fits ? 4u : 1u) << limit;
        EXPECT_EQ(ecology.bonds.size(), fits ? 3u : 0u);
        EXPECT_EQ(ecology.births, fits ? 3u : 0u);
        EXPECT_EQ(ecology.nextId, fits ? 34u : 1u); // not even raised
    }
    Ecology empty;
    empty.organisms = {block(30, {50.0, 0.5, 0.0})};
    empty.spawnAssembly(BioAssembly{}, {}, 0);
    EXPECT_EQ(empty.organisms.size(), 1u);
    EXPECT_EQ(empty.nextId, 1u);
}

} // namespace
} // namespace vesk
