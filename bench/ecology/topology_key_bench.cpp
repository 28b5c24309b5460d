/*
 * Times topologyKeySearch on three assemblies, with and without pruning: a propulsion hub with
 * eight identical arms of two blocks, a typical six-block structure, and a ring of 64 blocks. The
 * blocks are BioTemplates that differ only in ability, and bonds join block indices. run() calls
 * the search on each iteration and reports the leaves count the search writes through its pointer.
 * The registrations sit outside the anonymous namespace but name its functions.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "ecology/ecology.h"
#include "ecology/topology_key.h"

namespace {

using vesk::Ability;
using vesk::BioAssembly;
using vesk::BioTemplate;

BioTemplate block(Ability ability)
{
    // Only ability is set; every other field keeps its default.
    BioTemplate b;
    b.ability = ability;
    return b;
}

// A propulsion hub with `arms` identical arms of two adhesion blocks.
BioAssembly hub(std::uint64_t arms)
{
    BioAssembly a;
    a.blocks.push_back(block(Ability::Propulsion));
    for (std::uint64_t k = 0; k < arms; ++k) {
        a.blocks.push_back(block(Ability::Adhesion));
        a.blocks.push_back(block(Ability::Adhesion));
        // Arm k uses blocks 1+2k and 2+2k. For k = 0 the bonds join 0 to 1 and 1 to 2, so hub(8)
        // has 17 blocks and 16 bonds.
        a.bonds.emplace_back(0, 1 + 2 * k);
        a.bonds.emplace_back(1 + 2 * k, 2 + 2 * k);
    }
    return a;
}

// A typical structure: an adhesion core of three in a triangle, carrying
// two propulsion blocks and a feeding block.
BioAssembly typical()
{
    BioAssembly a;
    for (Ability ability : {Ability::Adhesion, Ability::Propulsion, Ability::Adhesion, Ability::Feeding,
                            Ability::Adhesion, Ability::Propulsion})
        a.blocks.push_back(block(ability));
    // Bonds 0-2, 2-4 and 4-0 form the adhesion triangle; propulsion blocks 1 and 5 hang from 0 and
    // 4, and feeding block 3 hangs from 2.
    a.bonds = {{0, 1}, {0, 2}, {2, 3}, {2, 4}, {4, 0}, {4, 5}};
    return a;
}

// A ring of 64 adhesion blocks: nothing for refinement to split at first.
BioAssembly ring64()
{
    BioAssembly a;
    for (std::uint64_t k = 0; k < 64; ++k) {
        a.blocks.push_back(block(Ability::Adhesion));
        // The modulo closes the ring: block 63 bonds back to block 0, giving 64 bonds.
        a.bonds.emplace_back(k, (k + 1) % 64);
    }
    return a;
}

void run(benchmark::State& state, BioAssembly const& a, bool prune)
{
    std::uint64_t leaves = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(vesk::topologyKeySearch(a, prune, &leaves));
    // The counter shows whatever value the search last left in leaves.
    state.counters["leaves"] = static_cast<double>(leaves);
}

void hubEightArms(benchmark::State& state) { run(state, hub(8), true); }
void hubEightArmsWithoutPruning(benchmark::State& state) { run(state, hub(8), false); }
void typicalSixBlocks(benchmark::State& state) { run(state, typical(), true); }
void typicalSixBlocksWithoutPruning(benchmark::State& state) { run(state, typical(), false); }
void ringOf64(benchmark::State& state) { run(state, ring64(), true); }

} // namespace

BENCHMARK(hubEightArms)->Unit(benchmark::kMicrosecond);
BENCHMARK(hubEightArmsWithoutPruning)->Unit(benchmark::kMillisecond);
BENCHMARK(typicalSixBlocks)->Unit(benchmark::kMicrosecond);
BENCHMARK(typicalSixBlocksWithoutPruning)->Unit(benchmark::kMicrosecond);
BENCHMARK(ringOf64)->Unit(benchmark::kMicrosecond);
