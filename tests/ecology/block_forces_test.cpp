/*
 * Checks Ecology::blockForces in three ways. It compares the fast passes with the literal ones,
 * bit for bit, over three hundred random crowded scenes. It checks a small adhesion scene for
 * which neighbours get glued and how energy is charged and pooled. It also checks that matter
 * bonds go quietly once the physics world has compacted and renumbered its pieces.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "block_scene.h"
#include "ecology/block_random.h"

namespace vesk {

// Switches an ecology to adhesion and feeding as the rules read, without
// their broad phase and lookups.
struct BlockForcesProbe {
    // Setting this flag is the only thing that differs between the two scenes of the comparison
    // test. Any mismatch therefore points at the fast passes.
    static void literal(Ecology& ecology) { ecology.literalPasses = true; }
};

} // namespace vesk

namespace {

using namespace vesk;
using namespace vesk::testing;

// Comparing bit patterns rather than using == makes -0 and +0 differ and lets equal NaNs match, so
// any rounding difference at all shows.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

bool same(Vec3 a, Vec3 b) { return bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y) && bits(a.z) == bits(b.z); }

bool same(Quaternion a, Quaternion b)
{
    return bits(a.w) == bits(b.w) && bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y) && bits(a.z) == bits(b.z);
}

// Sizes are asserted before each loop so that a length mismatch stops the check before the shorter
// list is indexed past its end.
void expectSame(Ecology const& fast, Ecology const& literal, std::string const& where)
{
    ASSERT_EQ(fast.organisms.size(), literal.organisms.size()) << where;
    for (std::size_t i = 0; i < fast.organisms.size(); ++i) {
        Organism const& a = fast.organisms[i];
        Organism const& b = literal.organisms[i];
        EXPECT_TRUE(a.id == b.id && same(a.center, b.center) && same(a.velocity, b.velocity) &&
                    bits(a.energy) == bits(b.energy) && bits(a.food) == bits(b.food) && a.alive == b.alive &&
                    a.bone == b.bone && bits(a.cooldownUntil) == bits(b.cooldownUntil) &&
                    same(a.orientation, b.orientation) && a.speciesId == b.speciesId)
            << where << " organism " << i;
    }
    ASSERT_EQ(fast.bonds.size(), literal.bonds.size()) << where;
    for (std::size_t i = 0; i < fast.bonds.size(); ++i) {
        BioBond const& a = fast.bonds[i];
        BioBond const& b = literal.bonds[i];
        EXPECT_TRUE(a.first == b.first && a.second == b.second && a.toMatter == b.toMatter && a.active == b.active &&
                    same(a.offset, b.offset) && bits(a.strength) == bits(b.strength) &&
                    same(a.rotation, b.rotation))
            << where << " bond " << i;
    }
    EXPECT_EQ(fast.bondsBroken, literal.bondsBroken) << where;
    EXPECT_EQ(fast.bonesMade, literal.bonesMade) << where;
    EXPECT_EQ(fast.deaths, literal.deaths) << where;
    EXPECT_EQ(fast.nextId, literal.nextId) << where;
}

// A crowded scene: organisms laid face to face (with small gaps and
// overlaps), of every kind and state, some sharing ids, some bonds already
// made, walls and bone pieces around, and random adhesion settings.
struct Scene {
    Ecology ecology;
    Physics physics;

    // mt19937 is deterministic and every draw comes in a fixed order, so two scenes built from the
    // same seed start identical.
    explicit Scene(std::uint32_t seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        auto const chance = [&](double p) { return unit(random) < p; };
        // random() % n is undefined for n = 0, so each call site must pass a positive count.
        auto const pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };

        ecology.elapsed = 1.0;
        ecology.adhesionMask = chance(0.6) ? 15u : static_cast<std::uint32_t>(random() % 16);
        ecology.adhesionHeight = 0.02 + 0.4 * unit(random);
        // Now and then a small capacity between 4 and 11 replaces 384.
        ecology.capacity = chance(0.2) ? 4 + pick(8) : 384;
        ecology.bones = chance(0.7);

        // Between 20 and 79 organisms.
        std::size_t const n = 20 + pick(60);
        for (std::uint32_t i = 0; i < n; ++i) {
            Organism o;
            o.id = i + 1;
            // The && tests i > 0 before pick(i) runs, so the first organism never takes a modulo
            // by zero.
            if (chance(0.05) && i > 0)
                o.id = ecology.organisms[pick(i)].id; // a shared id
            if (chance(0.02))
                o.id = 0;
            double const roll = unit(random);
            // Rolls below 0.1 make a tree, rolls in [0.1, 0.14) make water, and the rest make
            // blocks. Adhesion is then forced on 40% of them on top of the uniform pick.
            o.kind = roll < 0.1 ? LifeKind::Tree : (roll < 0.14 ? LifeKind::Water : LifeKind::Block);
            o.ability = static_cast<Ability>(pick(3));
            if (chance(0.4))
                o.ability = Ability::Adhesion;
            o.halfExtents = {0.15 + 0.5 * unit(random), 0.15 + 0.5 * unit(random), 0.15 + 0.5 * unit(random)};
            o.direction = {unit(random) - 0.5, unit(random) - 0.5, unit(random) - 0.5};
            // Energy is up to 1.7 times the volume, or zero for about one in ten.
            o.energy = volumeOf(o) * (chance(0.1) ? 0.0 : 1.7 * unit(random));
            o.food = chance(0.2) ? 0.01 * unit(random) : 6.0;
            o.stickiness = chance(0.05) ? 0.0 : 200.0 + 1000.0 * unit(random);
            o.faceMask = chance(0.7) ? 63u : static_cast<std::uint32_t>(random() % 64);
            o.bondLimit = static_cast<std::uint32_t>(1 + pick(4));
            o.bone = chance(0.1);
            o.alive = !chance(0.05);
            o.needsPlacement = chance(0.05);
            o.cooldownUntil = chance(0.1) ? 2.0 : 0.0;
            o.angularStiffness = chance(0.2) ? 0.0 : 16.0;
            // The first organism always gets a free place, since there is no earlier one to lean
            // on. Later ones do so one time in ten.
            if (i == 0 || chance(0.1)) {
                o.center = {6.0 * unit(random), 6.0 * unit(random), 6.0 * unit(random)};
                o.orientation = chance(0.5) ? Quaternion{} : vesk::randomRotation(static_cast<std::uint32_t>(random()));
            } else {
                // Against a face of an earlier organism, turned like it.
                Organism const& base = ecology.organisms[pick(i)];
                // Faces 0 to 5 map to axis face/2, with even faces on the plus side. For example,
                // face 3 is the −y face.
                int const face = static_cast<int>(pick(6));
                int const axis = face / 2;
                double const sign = face % 2 == 0 ? 1.0 : -1.0;
                // The gap ranges from -0.04 to 0.06, so neighbours may overlap by up to 0.04.
                double const gap = -0.04 + 0.1 * unit(random);
                Vec3 local{(unit(random) - 0.5) * 0.8, (unit(random) - 0.5) * 0.8, (unit(random) - 0.5) * 0.8};
                // Along the chosen axis, the offset in the base's frame is the sum of both half
                // extents plus the gap. The other two coordinates jitter by up to ±0.4.
                double const reach = (axis == 0 ? base.halfExtents.x + o.halfExtents.x
                                                : axis == 1 ? base.halfExtents.y + o.halfExtents.y
                                                            : base.halfExtents.z + o.halfExtents.z) + gap;
                (axis == 0 ? local.x : axis == 1 ? local.y : local.z) = sign * reach;
                // Most copy the base's turn; the rest add up to 0.3 radians about the base's z
                // axis.
                o.orientation = chance(0.8) ? base.orientation
                                            : base.orientation * turn({0.0, 0.0, 1.0}, 0.3 * unit(random));
                o.center = base.center + base.orientation.rotate(local);
            }
            ecology.organisms.push_back(o);
        }
        // Up to n − 1 random bonds are made, with i = j and shared ids allowed. Each uses the
        // centre difference as its offset, and about one in ten is inactive.
        for (std::size_t b = pick(n); b > 0; --b) {
            std::size_t const i = pick(n);
            std::size_t const j = pick(n);
            Organism const& a = ecology.organisms[i];
            Organism const& c = ecology.organisms[j];
            ecology.bonds.push_back(bondBetween(a.id, c.id, 50.0 + 2000.0 * unit(random), c.center - a.center));
            ecology.bonds.back().active = !chance(0.1);
        }

        // Anchored walls around, loose pieces and bones among the organisms.
        addWall(physics, {3.0, -1.0, 3.0}, {6.0, 0.5, 6.0});
        addWall(physics, {-1.0, 3.0, 3.0}, {0.5, 6.0, 6.0});
        for (std::size_t p = pick(12); p > 0; --p) {
            Organism const& near = ecology.organisms[pick(n)];
            // Each piece has a half x of 0.25 and sits beside its organism's +x face, with a gap
            // between −0.02 and 0.03.
            Vec3 const side{near.halfExtents.x + 0.25 + 0.05 * unit(random) - 0.02, 0.0, 0.0};
            std::uint32_t const id =
                addWall(physics, near.center + near.orientation.rotate(side), {0.25, 0.4, 0.4}, chance(0.5));
            // physics.add returns ids that the shown code indexes as pieces[id - 1].
            physics.pieces[id - 1].orientation = near.orientation;
            physics.pieces[id - 1].bone = chance(0.4);
            physics.pieces[id - 1].alive = !chance(0.1);
            if (chance(0.5))
                ecology.bonds.push_back(bondBetween(near.id, id, 100.0 + 1000.0 * unit(random), {}, true));
        }
        // Topology and the grid are refreshed only after every piece is set, so both see the final
        // orientations, bone flags and liveness.
        physics.refreshTopology();
        physics.rebuildGrid();
    }
};

// Runs 300 seeds for three calls each, advancing elapsed the same in both scenes between calls.
// The loop stops at the first seed that fails, so one mismatch does not flood the log.
TEST(BlockForces, FastPassesMatchTheRulesAsWritten)
{
    std::uint64_t made = 0;
    std::uint64_t bites = 0;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        Scene fast(seed);
        Scene literal(seed);
        BlockForcesProbe::literal(literal.ecology);
        // Bonds are keyed by (first, second, toMatter), so a bond remade on an existing key does
        // not count as new.
        std::set<std::tuple<std::uint32_t, std::uint32_t, bool>> known;
        for (BioBond const& b : fast.ecology.bonds)
            known.insert({b.first, b.second, b.toMatter});
        double foodAtStart = 0.0;
        for (Organism const& o : fast.ecology.organisms)
            foodAtStart += o.food;
        for (int call = 0; call < 3; ++call) {
            fast.ecology.blockForces(fast.physics, {}, stepLength);
            literal.ecology.blockForces(literal.physics, {}, stepLength);
            expectSame(fast.ecology, literal.ecology, "seed " + std::to_string(seed) + " call " + std::to_string(call));
            fast.ecology.elapsed += stepLength;
            literal.ecology.elapsed += stepLength;
        }
        for (BioBond const& b : fast.ecology.bonds)
            made += known.contains({b.first, b.second, b.toMatter}) ? 0 : 1;
        double food = 0.0;
        for (Organism const& o : fast.ecology.organisms)
            food += o.food;
        bites += food < foodAtStart ? 1 : 0;
        if (::testing::Test::HasFailure())
            break;
    }
    // The scenes glue and bite a good deal.
    EXPECT_GT(made, 150u);
    EXPECT_GT(bites, 50u);
}

// Block 3 waits for placement and block 4 is cooling down until 1.0, past the elapsed 0.5. That
// leaves block 2 and the wall as the only partners. A bondLimit of 6 lifts the cap on bonds, and
// zero angular stiffness turns bending off.
TEST(BlockForces, AdhesionBondsReadyBlocksAndPaysForEachBond)
{
    // An adhesion block between two blocks that touch it and a wall piece.
    Ecology ecology;
    Physics physics;
    ecology.organisms.push_back(cubeBlock(1, {}, Ability::Adhesion));
    ecology.organisms.push_back(cubeBlock(2, {1.0, 0.3, 0.0}, Ability::Feeding));
    ecology.organisms.push_back(cubeBlock(3, {0.0, 1.0, 0.0}, Ability::Feeding));
    ecology.organisms.push_back(cubeBlock(4, {0.0, -1.0, 0.0}, Ability::Feeding));
    ecology.organisms[0].bondLimit = 6;
    ecology.organisms[0].angularStiffness = 0.0;
    ecology.organisms[0].energy = 1.5; // its structure stays below the copying ratio
    ecology.organisms[2].needsPlacement = true; // not glued
    ecology.organisms[3].cooldownUntil = 1.0;   // not glued
    ecology.elapsed = 0.5;
    // The wall's +x face meets block 1's −x face at x = −0.5.
    std::uint32_t const wall = addWall(physics, {-1.0, 0.0, 0.0}, {0.5, 0.5, 0.5});
    physics.rebuildGrid();
    ecology.metabolismScale = 0.0;
    ecology.blockForces(physics, {}, stepLength);

    ASSERT_EQ(ecology.bonds.size(), 2u);
    EXPECT_EQ(ecology.bonds[0].second, 2u);
    EXPECT_FALSE(ecology.bonds[0].toMatter);
    EXPECT_NEAR(ecology.bonds[0].strength, 560.0, 1e-9);
    EXPECT_EQ(ecology.bonds[1].second, wall);
    EXPECT_TRUE(ecology.bonds[1].toMatter);
    EXPECT_NEAR(ecology.bonds[1].strength, 800.0, 1e-9);
    // Block 1 paid 0.003 per bond before pooling with block 2, then two
    // bond upkeeps; the pool is shared by volume.
    double const pool = (1.5 - 2.0 * 0.003) + 1.0 - 2.0 * 0.002 * stepLength;
    EXPECT_NEAR(ecology.organisms[0].energy, pool / 2.0, 1e-15);
}

// The physics world renumbers its pieces when it compacts, also on its own.
// A matter bond made before then may name another piece; the ecology lets
// such bonds go, quietly, the next time it looks.
TEST(BlockForces, MatterBondsGoWhenTheWorldHasCompacted)
{
    Ecology ecology;
    Physics physics;
    ecology.organisms.push_back(cubeBlock(1, {}, Ability::Adhesion));
    std::uint32_t const gone = addWall(physics, {0.0, -5.0, 0.0}, {0.5, 0.5, 0.5});
    std::uint32_t const glued = addWall(physics, {1.0, 0.0, 0.0}, {0.5, 0.5, 0.5});
    addWall(physics, {10.0, 0.0, 0.0}, {0.5, 0.5, 0.5}); // takes id 2 after the compaction
    // The strength of 1e12 keeps load from breaking the bond, so its loss can only come from the
    // renumbering.
    ecology.bonds.push_back(bondBetween(1, glued, 1e12, {1.0, 0.0, 0.0}, true));

    // Nothing compacted yet: the bond holds.
    ecology.blockForces(physics, {}, stepLength);
    ASSERT_EQ(ecology.bonds.size(), 1u);
    EXPECT_EQ(ecology.bonds[0].second, glued);

    physics.pieces[gone - 1].alive = false;
    physics.compactHistory();
    // Index glued − 1 now holds the far wall, which confirms the pieces were renumbered.
    ASSERT_EQ(physics.pieces[glued - 1].center.x, 10.0);
    ecology.blockForces(physics, {}, stepLength);
    // A dropped stale bond pushes nothing, counts as no break, and starts no cooldown.
    EXPECT_EQ(ecology.organisms[0].velocity, Vec3{});
    EXPECT_EQ(ecology.bondsBroken, 0u);
    EXPECT_EQ(ecology.organisms[0].cooldownUntil, 0.0);
    for (BioBond const& b : ecology.bonds)
        EXPECT_NE(b.second, glued);

    // Bonds made after the compaction (the block may have glued itself to
    // the piece again at once) stay.
    if (ecology.bonds.empty()) {
        ASSERT_TRUE(ecology.connect(1, 1, true, physics.pieces[0].center, &physics));
    }
    ecology.blockForces(physics, {}, stepLength);
    ASSERT_EQ(ecology.bonds.size(), 1u);
    EXPECT_EQ(ecology.bonds[0].second, 1u);
}

} // namespace
