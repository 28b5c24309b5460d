/*
 * Checks the canonical topology key of a BioAssembly. The key is text that must depend only on
 * block abilities and bonds, and must be equal for two structures exactly when some relabelling of
 * blocks carries the abilities and bonds of one onto the other. Helpers build structures from
 * ability lists and index pairs, relabel them with a seeded permutation and random bond
 * directions, generate random or slightly edited structures, and decide isomorphism by trying
 * every permutation. Ecology::topologyKey is compared with topologyKeySearch, whose flag turns
 * pruning on and whose optional counter reports leaves, and keys are passed to speciesIdOf.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "earth/hash.h"
#include "ecology/ecology.h"
#include "ecology/species_id.h"
#include "ecology/topology_key.h"

namespace vesk {
namespace {

using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Every template stays default except its ability; the ints are cast to Ability as given, and the
// bond pairs are copied unchanged, doubles and self-bonds included.
BioAssembly structure(std::vector<int> const& abilities, Pairs const& bonds)
{
    BioAssembly a;
    for (int ability : abilities) {
        BioTemplate block;
        block.ability = static_cast<Ability>(ability);
        a.blocks.push_back(block);
    }
    a.bonds = bonds;
    return a;
}

// Block k of the result is block perm[k] of the original; bonds follow,
// each reversed when `reverse` says so, in the original order.
BioAssembly relabelled(BioAssembly const& a, std::vector<std::uint32_t> const& perm, std::uint32_t seed)
{
    // position is the inverse of perm: original block perm[k] now sits at index k, so each bond
    // end is renamed through it.
    std::vector<std::uint64_t> position(perm.size());
    for (std::size_t k = 0; k < perm.size(); ++k)
        position[perm[k]] = k;
    BioAssembly b;
    for (std::uint32_t v : perm)
        b.blocks.push_back(a.blocks[v]);
    for (std::size_t k = 0; k < a.bonds.size(); ++k) {
        auto [i, j] = a.bonds[k];
        std::pair<std::uint64_t, std::uint64_t> bond{position[i], position[j]};
        // A bond's ends are swapped when randomUnit for seed + k is below 0.5, so directions
        // differ from seed to seed while the bonds keep their original order.
        if (randomUnit(seed + static_cast<std::uint32_t>(k)) < 0.5)
            std::swap(bond.first, bond.second);
        b.bonds.push_back(bond);
    }
    return b;
}

std::vector<std::uint32_t> shuffled(std::size_t n, std::uint32_t seed)
{
    std::vector<std::uint32_t> perm(n);
    std::iota(perm.begin(), perm.end(), 0u);
    // Fisher-Yates shuffle driven by hash32: for k from n down to 2, slot k - 1 swaps with a slot
    // below k, so sizes 0 and 1 return the identity.
    for (std::size_t k = n; k > 1; --k) {
        std::size_t const r = hash32(seed + static_cast<std::uint32_t>(k)) % k;
        std::swap(perm[k - 1], perm[r]);
    }
    return perm;
}

// Reference: some matching of the blocks keeps every ability and every bond.
bool isomorphic(BioAssembly const& a, BioAssembly const& b)
{
    std::size_t const n = a.blocks.size();
    if (b.blocks.size() != n)
        return false;
    // A symmetric 0/1 matrix, so reversed and repeated bonds collapse into one entry; self-bonds
    // land on the diagonal, which the comparison skips through i != j.
    auto adjacency = [n](BioAssembly const& s) {
        std::vector<char> m(n * n, 0);
        for (auto [i, j] : s.bonds)
            m[i * n + j] = m[j * n + i] = 1;
        return m;
    };
    std::vector<char> const ma = adjacency(a);
    std::vector<char> const mb = adjacency(b);
    std::vector<std::uint32_t> perm(n);
    std::iota(perm.begin(), perm.end(), 0u);
    // Starting from the sorted identity, next_permutation visits all n! matchings, 5040 for seven
    // blocks, and the loop returns as soon as one keeps every ability and every off-diagonal
    // entry.
    do {
        bool same = true;
        for (std::size_t i = 0; i < n && same; ++i) {
            same = a.blocks[i].ability == b.blocks[perm[i]].ability;
            for (std::size_t j = 0; j < n && same; ++j)
                if (i != j)
                    same = ma[i * n + j] == mb[perm[i] * n + perm[j]];
        }
        if (same)
            return true;
    } while (std::next_permutation(perm.begin(), perm.end()));
    return false;
}

BioAssembly randomStructure(std::uint32_t seed)
{
    // Each draw is keyed by seed * 7919 + k: slots 0 to 2 set the size, the bond density and the
    // number of ability kinds, slot 10 + i gives block i's ability, and bond draws start at 100,
    // clear of the ability slots.
    auto u = [&](std::uint32_t k) { return randomUnit(seed * 7919u + k); };
    std::size_t const n = 1 + static_cast<std::size_t>(u(0) * 7.0);
    double const density = u(1);
    std::uint32_t const abilityKinds = 1 + static_cast<std::uint32_t>(u(2) * 3.0);
    std::vector<int> abilities;
    for (std::size_t i = 0; i < n; ++i)
        abilities.push_back(static_cast<int>(u(10 + static_cast<std::uint32_t>(i)) * abilityKinds));
    Pairs bonds;
    std::uint32_t k = 100;
    for (std::uint64_t i = 0; i < n; ++i)
        for (std::uint64_t j = i + 1; j < n; ++j) {
            // Each pair i < j is bonded when its draw falls below density; k advances once per
            // pair and once more for each bond kept, so later draws shift with every choice.
            if (u(k++) >= density)
                continue;
            bonds.emplace_back(i, j);
            if (u(k++) < 0.2)
                bonds.emplace_back(j, i); // the same bond recorded twice
        }
    return structure(abilities, bonds);
}

// A small change: one ability, or one bond added or removed.
BioAssembly edited(BioAssembly a, std::uint32_t seed)
{
    std::size_t const n = a.blocks.size();
    std::uint64_t const i = hash32(seed) % n;
    std::uint64_t const j = hash32(seed + 1u) % n;
    // When i and j coincide, which is always so for a single block, or when the draw is below 0.3,
    // the edit steps block i's ability to the next of 0, 1 and 2 instead.
    if (i == j || randomUnit(seed + 2u) < 0.3) {
        a.blocks[i].ability = static_cast<Ability>((static_cast<int>(a.blocks[i].ability) + 1) % 3);
        return a;
    }
    auto joins = [&](std::pair<std::uint64_t, std::uint64_t> b) {
        return (b.first == i && b.second == j) || (b.first == j && b.second == i);
    };
    std::size_t const before = a.bonds.size();
    // erase_if drops every copy of the i-j bond in either direction, doubled ones included; only
    // if none existed is one added, so the edit toggles that bond.
    std::erase_if(a.bonds, joins);
    if (a.bonds.size() == before)
        a.bonds.emplace_back(i, j);
    return a;
}

Pairs ring(std::uint64_t n)
{
    Pairs bonds;
    // (i + 1) % n closes the ring on block 0; with n = 1 the only bond joins block 0 to itself.
    for (std::uint64_t i = 0; i < n; ++i)
        bonds.emplace_back(i, (i + 1) % n);
    return bonds;
}

Pairs chain(std::uint64_t n)
{
    Pairs bonds;
    // Testing i + 1 < n rather than i < n - 1 keeps n = 0 from wrapping the unsigned bound; n
    // blocks get n - 1 bonds.
    for (std::uint64_t i = 0; i + 1 < n; ++i)
        bonds.emplace_back(i, i + 1);
    return bonds;
}

// A propulsion hub with k arms of two adhesion blocks each.
BioAssembly hub(std::uint64_t k)
{
    // Block 0 is the hub; arm a uses blocks 1 + 2a and 2 + 2a, bonded hub to first and first to
    // second, so k arms make 2k + 1 blocks.
    std::vector<int> abilities{0};
    Pairs bonds;
    for (std::uint64_t a = 0; a < k; ++a) {
        abilities.insert(abilities.end(), {2, 2});
        bonds.emplace_back(0, 1 + 2 * a);
        bonds.emplace_back(1 + 2 * a, 2 + 2 * a);
    }
    return structure(abilities, bonds);
}

struct Example {
    char const* name;
    std::vector<int> abilities;
    Pairs bonds;
    char const* key;
    char const* id; // empty when not checked
};

TEST(TopologyKey, Examples)
{
    // In these examples a key gives the block count, then the abilities in ascending order each
    // followed by a comma, then n(n - 1)/2 bond bits, one per pair of blocks; the reversed and
    // doubled cases show that bond direction and repeats leave the key unchanged.
    std::vector<Example> const examples{
        {"no blocks", {}, {}, "topology-v1:0::", ""},
        {"lone adhesion", {2}, {}, "topology-v1:1:2,:", "species-a36c7436d62d04f5"},
        {"lone propulsion", {0}, {}, "topology-v1:1:0,:", ""},
        {"adhesion then propulsion", {2, 0}, {{0, 1}}, "topology-v1:2:0,2,:1", "species-aeb14c5bc4c9860f"},
        {"propulsion then adhesion, reversed", {0, 2}, {{1, 0}}, "topology-v1:2:0,2,:1", "species-aeb14c5bc4c9860f"},
        {"adhesion chain of three", {2, 2, 2}, {{0, 1}, {1, 2}}, "topology-v1:3:2,2,2,:011", ""},
        {"feeding-adhesion-propulsion chain", {1, 2, 0}, {{0, 1}, {1, 2}}, "topology-v1:3:0,1,2,:011", ""},
        {"adhesion ring of four", {2, 2, 2, 2}, ring(4), "topology-v1:4:2,2,2,2,:011110", ""},
        {"adhesion chain of four", {2, 2, 2, 2}, chain(4), "topology-v1:4:2,2,2,2,:001101", ""},
        {"propulsion with three adhesion arms", {2, 0, 2, 2}, {{1, 0}, {1, 2}, {3, 1}},
         "topology-v1:4:0,2,2,2,:111000", "species-e26a082d3f0553d"},
        {"doubled bond", {2, 0}, {{0, 1}, {1, 0}, {0, 1}}, "topology-v1:2:0,2,:1", ""},
    };
    for (Example const& e : examples) {
        SCOPED_TRACE(e.name);
        BioAssembly const a = structure(e.abilities, e.bonds);
        std::string const key = Ecology::topologyKey(a);
        EXPECT_EQ(key, e.key);
        EXPECT_EQ(topologyKeySearch(a, false), e.key);
        if (*e.id != '\0') {
            EXPECT_EQ(speciesIdOf(key), e.id);
        }
    }
    // The 15-digit hash is not filled to 16 digits.
    EXPECT_EQ(speciesIdOf("topology-v1:4:0,2,2,2,:111000").size(), 23u);
}

TEST(TopologyKey, FnvPublishedVectors)
{
    struct Vector {
        char const* text;
        std::uint64_t hash;
    };
    for (Vector v : {Vector{"", 0xcbf29ce484222325u}, Vector{"a", 0xaf63dc4c8601ec8cu},
                     Vector{"foobar", 0x85944171f73967e8u}}) {
        SCOPED_TRACE(v.text);
        EXPECT_EQ(fnv1a64(v.text), v.hash);
    }
    // speciesIdOf writes the prefix followed by the FNV-1a hash of its argument in lowercase hex,
    // matching the vectors above.
    EXPECT_EQ(speciesIdOf(""), "species-cbf29ce484222325");
    EXPECT_EQ(speciesIdOf("foobar"), "species-85944171f73967e8");
}

TEST(TopologyKey, BondPastTheBlocksHasNoKey)
{
    // An index equal to the block count is already past the end; with no blocks even index 0 is,
    // and both cases throw std::out_of_range.
    EXPECT_THROW(Ecology::topologyKey(structure({2, 2}, {{0, 2}})), std::out_of_range);
    EXPECT_THROW(Ecology::topologyKey(structure({}, {{0, 0}})), std::out_of_range);
}

TEST(TopologyKey, OnlyAbilitiesAndBondsCount)
{
    BioAssembly a = structure({2, 0, 1}, {{0, 1}, {0, 2}});
    std::string const key = Ecology::topologyKey(a);
    a.blocks[0].halfExtents = {0.1, 0.7, 0.3};
    a.blocks[1].center = {4.0, 5.0, 6.0};
    a.blocks[1].orientation = {0.0, 1.0, 0.0, 0.0};
    a.blocks[2].energy = 17.0;
    a.blocks[0].naturalLength = 3.0;
    a.blocks[0].bondLimit = 6;
    a.strengths = {1.0, 2.0};
    a.id = "species-1";
    EXPECT_EQ(Ecology::topologyKey(a), key);
}

// Random structures of up to 7 blocks: the key survives relabelling,
// reversed and doubled bonds, and two keys agree exactly when a brute-force
// search finds a matching that keeps abilities and bonds.
TEST(TopologyKey, AgreesWithBruteForceIsomorphism)
{
    int accidental = 0; // different-looking structures that are isomorphic
    int different = 0;
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(seed);
        BioAssembly const a = randomStructure(seed);
        std::string const key = Ecology::topologyKey(a);
        ASSERT_EQ(topologyKeySearch(a, false), key);
        BioAssembly const same = relabelled(a, shuffled(a.blocks.size(), seed * 31u), seed * 17u);
        ASSERT_TRUE(isomorphic(a, same));
        EXPECT_EQ(Ecology::topologyKey(same), key);

        // Against a near neighbour (now and then isomorphic on tiny
        // structures) and against an unrelated random structure.
        for (BioAssembly const& b : {relabelled(edited(a, seed * 13u), shuffled(a.blocks.size(), seed), seed),
                                     randomStructure(seed + 1000u)}) {
            // The edited neighbour is also shuffled, so an equal key has to come from the shape
            // and not from shared block order.
            bool const iso = isomorphic(a, b);
            EXPECT_EQ(Ecology::topologyKey(b) == key, iso);
            (iso ? accidental : different) += 1;
        }
    }
    // The seeds exercise both answers.
    EXPECT_GT(accidental, 4);
    EXPECT_GT(different, 600);
}

// Structures that refinement cannot split, where the search does the work.
TEST(TopologyKey, SymmetricStructuresWithoutTwins)
{
    Pairs const petersen{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {0, 5}, {1, 6}, {2, 7},
                         {3, 8}, {4, 9}, {5, 7}, {7, 9}, {9, 6}, {6, 8}, {8, 5}};
    Pairs const prism{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {5, 6}, {6, 7}, {7, 8},
                      {8, 9}, {9, 5}, {0, 5}, {1, 6}, {2, 7}, {3, 8}, {4, 9}};
    Pairs mobius = ring(10);
    for (std::uint64_t i = 0; i < 5; ++i)
        mobius.emplace_back(i, i + 5);
    // Every ten-block case has ability 2 everywhere, and within each case all blocks have the same
    // number of bonds, so neither abilities nor bond counts can tell its blocks apart.
    std::vector<int> const ten(10, 2);

    struct Case {
        char const* name;
        BioAssembly assembly;
    };
    std::vector<Case> const cases{
        {"ring of 7", structure(std::vector<int>(7, 2), ring(7))},
        {"ring of 10", structure(ten, ring(10))},
        {"chain of 9", structure(std::vector<int>(9, 1), chain(9))},
        {"two rings of 5", structure(ten, [] {
             // Two separate rings of five: every block has two bonds, as in the ring of 10, but
             // the shape is not connected.
             Pairs p = ring(5);
             for (auto [i, j] : ring(5))
                 p.emplace_back(i + 5, j + 5);
             return p;
         }())},
        {"Petersen", structure(ten, petersen)},
        {"pentagonal prism", structure(ten, prism)},
        {"Moebius ladder", structure(ten, mobius)},
        {"hub with 5 arms", hub(5)},
    };
    std::vector<std::string> keys;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const key = Ecology::topologyKey(c.assembly);
        EXPECT_EQ(topologyKeySearch(c.assembly, false), key);
        // Six shuffles per case check that the key ignores block order exactly where every block
        // looks alike.
        for (std::uint32_t seed = 1; seed <= 6; ++seed)
            EXPECT_EQ(Ecology::topologyKey(relabelled(c.assembly, shuffled(c.assembly.blocks.size(), seed), seed)),
                      key);
        keys.push_back(key);
    }
    // Ring of 10, two rings of 5 and the three 3-regular structures are
    // pairwise non-isomorphic.
    for (std::size_t i = 0; i < keys.size(); ++i)
        for (std::size_t j = i + 1; j < keys.size(); ++j)
            EXPECT_NE(keys[i], keys[j]) << cases[i].name << " / " << cases[j].name;
}

// A bond of a block to itself is not in the text but takes part in the
// refinement; the pruned search must still find the plain search's key.
TEST(TopologyKey, BondsOfABlockToItself)
{
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        BioAssembly a = randomStructure(seed);
        // Blocks whose draw is below 0.3 gain a bond to themselves, from a stream keyed by seed *
        // 3 + i.
        for (std::uint64_t i = 0; i < a.blocks.size(); ++i)
            if (randomUnit(seed * 3u + static_cast<std::uint32_t>(i)) < 0.3)
                a.bonds.emplace_back(i, i);
        std::string const key = Ecology::topologyKey(a);
        EXPECT_EQ(topologyKeySearch(a, false), key);
        EXPECT_EQ(Ecology::topologyKey(relabelled(a, shuffled(a.blocks.size(), seed), seed)), key);
    }
    // A ring of six with every other block bonded to itself.
    BioAssembly ringWithLoops = structure(std::vector<int>(6, 2), ring(6));
    // Loops on blocks 0, 2 and 4 set every other block apart for the refinement, while the printed
    // bonds stay those of a plain ring.
    for (std::uint64_t i = 0; i < 6; i += 2)
        ringWithLoops.bonds.emplace_back(i, i);
    EXPECT_EQ(Ecology::topologyKey(ringWithLoops), topologyKeySearch(ringWithLoops, false));
}

TEST(TopologyKey, PruningFindsTheSameKeyWithFarFewerLeaves)
{
    // Counters that the search fills with the leaves it reaches; hub(6) has 13 blocks whose six
    // arms are interchangeable.
    std::uint64_t plain = 0;
    std::uint64_t pruned = 0;
    BioAssembly const h = hub(6);
    std::string const key = topologyKeySearch(h, false, &plain);
    EXPECT_EQ(topologyKeySearch(h, true, &pruned), key);
    EXPECT_EQ(plain, 720u); // 6! orders of the arms
    EXPECT_LT(pruned, 40u);
}

} // namespace
} // namespace vesk
