/*
 * Tests blockOrderText and sortedByOrderText. blockOrderText writes a block's ability number, half
 * extents, direction, thrust, stickiness and face mask as space-separated text with 17 significant
 * digits. sortedByOrderText returns a group's indices sorted by those texts compared as strings,
 * with equal texts left in group order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ecology/block_order.h"

namespace vesk {
namespace {

// All other fields keep their defaults, which the texts below show: direction (0, 0, 1), thrust 6,
// stickiness 800 and mask 63.
Organism propulsion()
{
    Organism o;
    o.ability = Ability::Propulsion;
    o.halfExtents = {0.4, 0.4, 0.4};
    return o;
}

TEST(BlockOrder, Texts)
{
    Organism example;
    example.ability = Ability::Adhesion;
    example.halfExtents = {0.5, 0.25, 0.3};
    example.direction = {0.0, 0.0, 1.0};
    example.thrust = 6.0;
    example.stickiness = 800.0;
    example.faceMask = 63;

    Organism negativeZero = propulsion();
    negativeZero.direction = {-0.0, 0.0, -1.0};

    Organism exponents = propulsion();
    exponents.halfExtents = {1.0000000000000001e-05, 1e17, 123456789012345678.0};
    exponents.thrust = 0.0001;
    exponents.stickiness = -2.5e-300;
    exponents.faceMask = std::numeric_limits<std::uint32_t>::max();

    struct Case {
        char const* name;
        Organism block;
        char const* text;
    };
    // 17 digits turn 0.3 into 0.29999999999999999. A negative zero keeps its sign, large and small
    // values switch to exponent form, and the full 32-bit mask is printed whole.
    for (Case const& c : {
             Case{"example", example, "2 0.5 0.25 0.29999999999999999 0 0 1 6 800 63"},
             Case{"negative zero", negativeZero,
                  "0 0.40000000000000002 0.40000000000000002 0.40000000000000002 -0 0 -1 6 800 63"},
             Case{"exponent forms", exponents,
                  "0 1.0000000000000001e-05 1e+17 1.2345678901234568e+17 0 0 1 0.0001 -2.5e-300 4294967295"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(blockOrderText(c.block), c.text);
    }
}

// Each pair: the first block sorts before the second whichever comes first
// in the group.
TEST(BlockOrder, TextualNotNumericOrder)
{
    Organism thrust10 = propulsion();
    thrust10.thrust = 10.0;
    Organism thrust95 = propulsion();
    thrust95.thrust = 9.5;
    Organism minusQuarter = propulsion();
    minusQuarter.direction.x = -0.25;
    Organism minusHalf = propulsion();
    minusHalf.direction.x = -0.5;
    Organism feeding = propulsion();
    feeding.ability = Ability::Feeding;
    feeding.thrust = 0.0;
    Organism adhesion = propulsion();
    adhesion.ability = Ability::Adhesion;
    adhesion.halfExtents = {0.1, 0.1, 0.1};

    struct Pair {
        char const* name;
        Organism first;
        Organism second;
    };
    for (Pair const& p : {Pair{"thrust 10 before 9.5", thrust10, thrust95},
                          Pair{"-0.25 before -0.5", minusQuarter, minusHalf},
                          Pair{"propulsion before feeding", thrust95, feeding},
                          Pair{"feeding before adhesion", feeding, adhesion}}) {
        SCOPED_TRACE(p.name);
        // The first block is stored at index 1, so both group orders must give {1, 0}. As text,
        // "10" < "9.5" and "-0.25" < "-0.5" by their first differing character. In the last two
        // pairs the leading ability digit decides the order.
        std::vector<Organism> const organisms{p.second, p.first};
        EXPECT_EQ(sortedByOrderText(organisms, {0, 1}), (std::vector<std::uint64_t>{1, 0}));
        EXPECT_EQ(sortedByOrderText(organisms, {1, 0}), (std::vector<std::uint64_t>{1, 0}));
    }
}

TEST(BlockOrder, EqualTextsKeepTheGroupOrder)
{
    Organism adhesion = propulsion();
    adhesion.ability = Ability::Adhesion;
    // Equal texts; only fields outside the text differ.
    std::vector<Organism> organisms(6, adhesion);
    for (std::size_t k = 0; k < organisms.size(); ++k) {
        organisms[k].id = static_cast<std::uint32_t>(k + 1);
        organisms[k].center = {static_cast<double>(k), 0.0, 0.0};
        organisms[k].energy = static_cast<double>(10 - k);
    }
    organisms[4] = propulsion();
    // Index 4 is the only propulsion block and sorts ahead. The equal adhesion texts keep the
    // order they have in the group.
    EXPECT_EQ(sortedByOrderText(organisms, {5, 2, 4, 0, 3}), (std::vector<std::uint64_t>{4, 5, 2, 0, 3}));
    EXPECT_EQ(sortedByOrderText(organisms, {3, 0, 2, 5, 4}), (std::vector<std::uint64_t>{4, 3, 0, 2, 5}));
    EXPECT_TRUE(sortedByOrderText(organisms, {}).empty());
}

} // namespace
} // namespace vesk
