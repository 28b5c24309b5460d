/*
 * Checks the energy that Ecology::blockForces takes and gives in one step. Propulsion pushes a
 * block along its turned direction at a cost scaled by fill, and adhesion pays per bond. Every
 * block pays metabolism by volume. Feeding blocks bite the tree or other structure at their mouth
 * face. Each case builds a fresh Ecology and Physics, runs one step of stepLength and compares
 * velocities and energies to within 1e-15. Blocks bonded together share a pooled energy, split by
 * volume.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "block_scene.h"

namespace {

using namespace vesk;
using namespace vesk::testing;

constexpr double dt = stepLength;

// This is the metabolism of one step: 0.0008 per unit volume per second, times the scale. A unit
// cube pays 0.0008 × dt.
double metabolism(double volume, double scale = 1.0) { return 0.0008 * scale * volume * dt; }

TEST(EnergyUse, LoneBlockOfEachAbility)
{
    struct Case {
        char const* name;
        std::function<void(Organism&, Ecology&, Physics&)> arrange;
        Vec3 velocity;
        double energy;
    };
    // A full unit cube with thrust 6 gains 6 × dt of speed and pays 0.025 × dt per step at full
    // fill.
    double const push = 6.0 * dt;
    double const thrustCost = 0.025 * dt;
    Case const cases[] = {
        {"propulsion", [](Organism&, Ecology&, Physics&) {}, {0.0, 0.0, push}, 1.0 - thrustCost - metabolism(1.0)},
        {"propulsion, direction turned with the block",
         [](Organism& o, Ecology&, Physics&) {
             o.direction = {0.0, 2.0, 0.0};
             // A quarter turn about x carries the local +y direction to world +z. The direction's
             // length of 2 does not raise the push.
             o.orientation = turn({1.0, 0.0, 0.0}, 3.14159265358979323846 / 2.0);
         },
         {0.0, 0.0, push}, 1.0 - thrustCost - metabolism(1.0)},
        {"propulsion, no direction", [](Organism& o, Ecology&, Physics&) { o.direction = {}; }, {},
         1.0 - thrustCost - metabolism(1.0)},
        // (below the 1.8 per volume at which a block copies itself)
        {"propulsion, fill above 1 counts as 1", [](Organism& o, Ecology&, Physics&) { o.energy = 1.5; },
         {0.0, 0.0, push}, 1.5 - thrustCost - metabolism(1.0)},
        {"propulsion, half full", [](Organism& o, Ecology&, Physics&) { o.energy = 0.5; },
         {0.0, 0.0, push / 2.0}, 0.5 - thrustCost / 2.0 - metabolism(1.0)},
        {"propulsion, scales",
         [](Organism&, Ecology& e, Physics&) {
             e.thrustScale = 2.0;
             e.thrustCostScale = 3.0;
             e.metabolismScale = 0.5;
         },
         {0.0, 0.0, 2.0 * push}, 1.0 - 3.0 * thrustCost - metabolism(1.0, 0.5)},
        {"feeding", [](Organism& o, Ecology&, Physics&) { o.ability = Ability::Feeding; }, {}, 1.0 - metabolism(1.0)},
        {"adhesion with two bonds",
         [](Organism& o, Ecology& e, Physics& p) {
             o.ability = Ability::Adhesion;
             o.angularStiffness = 0.0;
             e.bonds.push_back(bondBetween(1, addWall(p, {1.0, 0.0, 0.0}, {0.5, 0.5, 0.5}), 1e9, {}, true));
             e.bonds.push_back(bondBetween(1, addWall(p, {0.0, 0.0, 1.0}, {0.5, 0.5, 0.5}), 1e9, {}, true));
         },
         {}, 1.0 - 2.0 * 0.002 * dt - metabolism(1.0)},
        {"waiting for placement", [](Organism& o, Ecology&, Physics&) { o.needsPlacement = true; }, {}, 1.0},
    };
    for (Case const& c : cases) {
        Ecology ecology;
        Physics physics;
        ecology.organisms.push_back(cubeBlock(1, {}, Ability::Propulsion));
        c.arrange(ecology.organisms[0], ecology, physics);
        ecology.blockForces(physics, {}, dt);
        Organism const& o = ecology.organisms[0];
        EXPECT_NEAR(o.velocity.x, c.velocity.x, 1e-15) << c.name;
        EXPECT_NEAR(o.velocity.y, c.velocity.y, 1e-15) << c.name;
        EXPECT_NEAR(o.velocity.z, c.velocity.z, 1e-15) << c.name;
        EXPECT_NEAR(o.energy, c.energy, 1e-15) << c.name;
        EXPECT_FALSE(o.bone) << c.name;
    }
}

// A feeding block at the origin with a tree against each of its faces, 0.01 m
// off; only the tree at the mouth loses food.
TEST(EnergyUse, MouthFacesTheLargestDirectionComponent)
{
    struct {
        Vec3 direction;
        int face;
    } const cases[] = {
        {{0.6, 0.6, 0.2}, 2},   // |x| is not greater than |y|
        {{0.7, 0.6, 0.7}, 0},   // |z| is not greater than |x|
        {{0.0, 0.0, -1.0}, 5},
        {{-0.2, -0.9, 0.1}, 3},
        {{0.1, 0.2, 0.3}, 4},
        {{-0.5, 0.1, 0.4}, 1},
    };
    std::array<Vec3, 6> const places{Vec3{1.01, 0, 0}, Vec3{-1.01, 0, 0}, Vec3{0, 1.01, 0},
                                     Vec3{0, -1.01, 0}, Vec3{0, 0, 1.01}, Vec3{0, 0, -1.01}};
    for (auto const& c : cases) {
        Ecology ecology;
        Physics physics;
        Organism block = cubeBlock(1, {}, Ability::Feeding);
        block.direction = c.direction;
        ecology.organisms.push_back(block);
        for (std::uint32_t f = 0; f < 6; ++f)
            ecology.organisms.push_back(tree(10 + f, places[f]));
        ecology.blockForces(physics, {}, dt);
        // The bite is 0.8 × mouth face area × fill × dt. The unit cube's face area is 1 and its
        // fill is 1.
        double const bite = 0.8 * 1.0 * 1.0 * dt;
        for (int f = 0; f < 6; ++f)
            EXPECT_NEAR(ecology.organisms[static_cast<std::size_t>(f) + 1].food, f == c.face ? 6.0 - bite : 6.0, 1e-15)
                << "direction " << c.direction.x << " " << c.direction.y << " " << c.direction.z << " face " << f;
        // The biter gains exactly what the tree loses, less its own metabolism.
        EXPECT_NEAR(ecology.organisms[0].energy, 1.0 + bite - metabolism(1.0), 1e-15);
    }
}

TEST(EnergyUse, BiteScalesWithMouthAreaAndFill)
{
    Ecology ecology;
    Physics physics;
    Organism block = cubeBlock(1, {}, Ability::Feeding);
    block.halfExtents = {0.5, 0.3, 0.2};
    block.direction = {1.0, 0.0, 0.0};
    double const volume = volumeOf(block);
    block.energy = volume / 2.0;
    ecology.organisms.push_back(block);
    ecology.organisms.push_back(tree(2, {1.01, 0.0, 0.0}));
    ecology.blockForces(physics, {}, dt);
    // The +x mouth face measures 2 × 0.3 by 2 × 0.2, an area of 0.24, and the fill is 0.5.
    double const bite = 0.8 * (4.0 * 0.3 * 0.2) * 0.5 * dt;
    EXPECT_NEAR(ecology.organisms[1].food, 6.0 - bite, 1e-15);
    EXPECT_NEAR(ecology.organisms[0].energy, volume / 2.0 + bite - metabolism(volume), 1e-15);
}

TEST(EnergyUse, EmptiedTreeDiesUncounted)
{
    Ecology ecology;
    Physics physics;
    Organism block = cubeBlock(1, {}, Ability::Feeding);
    block.direction = {1.0, 0.0, 0.0};
    ecology.organisms.push_back(block);
    ecology.organisms.push_back(tree(2, {1.01, 0.0, 0.0}, 0.5, 0.005));
    ecology.blockForces(physics, {}, dt);
    // The tree held only 0.005 food, so the bite shrinks to that. The emptied tree dies, and the
    // deaths counter stays 0.
    EXPECT_EQ(ecology.organisms[1].food, 0.0);
    EXPECT_FALSE(ecology.organisms[1].alive);
    EXPECT_EQ(ecology.deaths, 0u);
    EXPECT_NEAR(ecology.organisms[0].energy, 1.0 + 0.005 - metabolism(1.0), 1e-15);
}

TEST(EnergyUse, BitesOtherStructuresOnceEachAndNeverItsOwn)
{
    // Two small feeding blocks side by side in front of the mouth, facing away.
    for (bool bondedToFirst : {false, true}) {
        Ecology ecology;
        Physics physics;
        Organism block = cubeBlock(1, {}, Ability::Feeding);
        block.direction = {1.0, 0.0, 0.0};
        ecology.organisms.push_back(block);
        for (std::uint32_t id : {2u, 3u}) {
            // Each prey is a cube of half 0.25 and volume 0.125, one just above and one just below
            // the mouth's centre. Both lie in front of the mouth face, and each takes one full
            // bite of 0.8 × dt.
            Organism prey = cubeBlock(id, {0.76, id == 2 ? 0.26 : -0.26, 0.0}, Ability::Feeding, 0.25);
            prey.direction = {1.0, 0.0, 0.0};
            ecology.organisms.push_back(prey);
        }
        if (bondedToFirst)
            ecology.bonds.push_back(bondBetween(1, 2, 1e9, ecology.organisms[1].center));
        ecology.blockForces(physics, {}, dt);

        double const bite = 0.8 * dt;
        double const small = 0.125;
        Organism const& first = ecology.organisms[0];
        Organism const& second = ecology.organisms[1];
        Organism const& third = ecology.organisms[2];
        EXPECT_NEAR(third.energy, small - bite - metabolism(small), 1e-15) << bondedToFirst;
        if (bondedToFirst) {
            // When bonded to the biter, the second prey is not bitten. The pair's energy after the
            // step is pooled and split by volume, 1 to 0.125.
            double const pool = 1.0 + small + bite - metabolism(1.0) - metabolism(small);
            EXPECT_NEAR(first.energy, pool / (1.0 + small), 1e-15);
            EXPECT_NEAR(second.energy, small * pool / (1.0 + small), 1e-15);
        } else {
            // Unbonded, the biter gains one bite from each prey.
            EXPECT_NEAR(first.energy, 1.0 + 2.0 * bite - metabolism(1.0), 1e-15);
            EXPECT_NEAR(second.energy, small - bite - metabolism(small), 1e-15);
        }
    }
}

TEST(EnergyUse, BlocksWaitingForPlacementAreNotBitten)
{
    Ecology ecology;
    Physics physics;
    Organism block = cubeBlock(1, {}, Ability::Feeding);
    block.direction = {1.0, 0.0, 0.0};
    ecology.organisms.push_back(block);
    Organism prey = cubeBlock(2, {1.01, 0.0, 0.0}, Ability::Feeding);
    prey.needsPlacement = true;
    ecology.organisms.push_back(prey);
    ecology.blockForces(physics, {}, dt);
    // A prey waiting for placement is skipped: it keeps its energy, and the biter only loses its
    // metabolism.
    EXPECT_EQ(ecology.organisms[1].energy, 1.0);
    EXPECT_NEAR(ecology.organisms[0].energy, 1.0 - metabolism(1.0), 1e-15);
}

} // namespace
