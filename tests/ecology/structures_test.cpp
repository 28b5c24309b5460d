#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "block_scene.h"

namespace {

using namespace vesk;
using namespace vesk::testing;

// Feeding blocks 3 m apart on a grid (none reaches another), some bones, trees
// and dead blocks, joined by random bonds that the springs leave alone. After
// one call every block carries the energy of its connected component in
// proportion to its volume, with components found here by a plain search.
TEST(Structures, GroupsAreTheConnectedComponentsOfLiveBlocks)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        Ecology ecology;
        Physics physics;
        ecology.metabolismScale = 0.0;
        std::size_t const n = 36;
        for (std::uint32_t i = 0; i < n; ++i) {
            Vec3 const place{3.0 * (i % 6), 3.0 * (i / 6), 0.0};
            double const roll = unit(random);
            Organism o = roll < 0.1 ? tree(i + 1, place) : cubeBlock(i + 1, place, Ability::Feeding, 0.2 + 0.4 * unit(random));
            o.energy = volumeOf(o) * (0.1 + 1.4 * unit(random));
            o.bone = roll >= 0.1 && roll < 0.2;
            o.alive = !(roll >= 0.2 && roll < 0.27);
            ecology.organisms.push_back(o);
        }
        for (int b = 0; b < 30; ++b) {
            auto const i = static_cast<std::uint32_t>(random() % n);
            auto const j = static_cast<std::uint32_t>(random() % n);
            if (i == j)
                continue;
            Vec3 const offset = ecology.organisms[j].center - ecology.organisms[i].center;
            ecology.bonds.push_back(bondBetween(i + 1, j + 1, 1e12, offset));
        }
        std::vector<Organism> const before = ecology.organisms;
        std::vector<BioBond> const bondsBefore = ecology.bonds;
        ecology.blockForces(physics, {}, stepLength);

        auto const joins = [&](Organism const& o) { return o.alive && o.kind == LifeKind::Block && !o.bone; };
        std::vector<std::size_t> component(n);
        std::iota(component.begin(), component.end(), 0);
        bool changed = true;
        while (changed) { // smallest index of each component, by relaxation
            changed = false;
            for (BioBond const& b : bondsBefore) {
                std::size_t const i = b.first - 1;
                std::size_t const j = b.second - 1;
                if (!joins(before[i]) || !joins(before[j]) || component[i] == component[j])
                    continue;
                std::size_t const low = std::min(component[i], component[j]);
                component[i] = component[j] = low;
                changed = true;
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            Organism const& o = ecology.organisms[i];
            if (!joins(before[i])) {
                EXPECT_EQ(o.energy, before[i].energy) << "seed " << seed << " organism " << i;
                continue;
            }
            double energy = 0.0;
            double volume = 0.0;
            for (std::size_t k = 0; k < n; ++k)
                if (joins(before[k]) && component[k] == component[i]) {
                    energy += before[k].energy;
                    volume += volumeOf(before[k]);
                }
            EXPECT_NEAR(o.energy / volumeOf(o), energy / volume, 1e-12) << "seed " << seed << " organism " << i;
        }
    }
}

// Two bonded blocks with nothing left, and a tree bonded to one of them.
struct Exhausted {
    Ecology ecology;
    Physics physics;

    explicit Exhausted(bool bones)
    {
        ecology.bones = bones;
        ecology.organisms.push_back(cubeBlock(1, {}, Ability::Feeding));
        ecology.organisms.push_back(cubeBlock(2, {3.0, 0.0, 0.0}, Ability::Propulsion));
        ecology.organisms.push_back(tree(3, {0.0, 3.0, 0.0}));
        ecology.organisms.push_back(cubeBlock(4, {0.0, 0.0, 3.0}, Ability::Feeding));
        ecology.organisms.push_back(cubeBlock(5, {0.0, 0.0, 6.0}, Ability::Feeding));
        ecology.organisms[0].energy = 1e-12; // spent by metabolism
        ecology.organisms[1].energy = 0.0;
        ecology.bonds.push_back(bondBetween(1, 2, 1e12, {3.0, 0.0, 0.0}));
        ecology.bonds.push_back(bondBetween(3, 1, 1e12, {0.0, -3.0, 0.0}));
        ecology.bonds.push_back(bondBetween(4, 5, 1e12, {0.0, 0.0, 3.0}));
        ecology.blockForces(physics, {}, stepLength);
    }
};

TEST(Structures, ExhaustedStructureTurnsToBones)
{
    Exhausted e(true);
    for (std::size_t i : {0u, 1u}) {
        EXPECT_TRUE(e.ecology.organisms[i].bone);
        EXPECT_TRUE(e.ecology.organisms[i].alive);
        EXPECT_EQ(e.ecology.organisms[i].energy, 0.0);
    }
    EXPECT_EQ(e.ecology.bonesMade, 2u);
    EXPECT_EQ(e.ecology.deaths, 0u);
    EXPECT_EQ(e.ecology.bonds.size(), 3u);
    EXPECT_FALSE(e.ecology.organisms[3].bone);
}

TEST(Structures, ExhaustedStructureDiesWithoutBones)
{
    Exhausted e(false);
    for (std::size_t i : {0u, 1u}) {
        EXPECT_FALSE(e.ecology.organisms[i].bone);
        EXPECT_FALSE(e.ecology.organisms[i].alive);
        EXPECT_EQ(e.ecology.organisms[i].energy, 0.0);
    }
    EXPECT_EQ(e.ecology.bonesMade, 0u);
    EXPECT_EQ(e.ecology.deaths, 2u);
    ASSERT_EQ(e.ecology.bonds.size(), 1u); // both bonds of the dead went, as first or second end
    EXPECT_EQ(e.ecology.bonds[0].first, 4u);
    EXPECT_TRUE(e.ecology.organisms[2].alive);
}

// A block too small for its volume to be a number other than 0 neither
// pushes nor spreads NaN: its share is 0, and the next step makes it a bone.
TEST(Structures, StructureWithoutVolumeHasNoFillAndTurnsToBones)
{
    Ecology ecology;
    Physics physics;
    Organism tiny = cubeBlock(1, {}, Ability::Propulsion, 1e-110);
    tiny.energy = 1.0;
    ecology.organisms.push_back(tiny);
    ASSERT_EQ(volumeOf(tiny), 0.0);

    ecology.blockForces(physics, {}, stepLength);
    Organism const& o = ecology.organisms[0];
    EXPECT_EQ(o.velocity, Vec3{});
    EXPECT_EQ(o.energy, 0.0);
    EXPECT_FALSE(o.bone);

    ecology.blockForces(physics, {}, stepLength);
    EXPECT_TRUE(ecology.organisms[0].bone);
    EXPECT_EQ(ecology.bonesMade, 1u);
}

} // namespace
