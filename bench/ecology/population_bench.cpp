/*
 * Times ecology work on a full population: clearAt queries, syncing colliders and then receiving
 * contacts, and raining blocks into a container already at its soft limit. container() builds the
 * six-wall physics world. population() then calls rainBlocks until the ecology reaches softLimit
 * or 100 rounds pass. Each benchmark builds both once, before its timed loop.
 */
#include <benchmark/benchmark.h>

#include "ecology/ecology.h"
#include "physics/physics.h"

namespace {

using vesk::Ecology;
using vesk::MatterPiece;
using vesk::Physics;
using vesk::Vec3;

constexpr Vec3 avatar{45.0, 1.0, 45.0};

// The laboratory's container: six anchored walls around a 48 m cube.
Physics container()
{
    Physics physics;
    Vec3 const offsets[6] = {{25, 0, 0}, {-25, 0, 0}, {0, 25, 0}, {0, -25, 0}, {0, 0, 25}, {0, 0, -25}};
    for (int i = 0; i < 6; ++i) {
        MatterPiece wall;
        wall.center = offsets[i];
        wall.halfExtents = {26, 26, 26};
        (i < 2 ? wall.halfExtents.x : i < 4 ? wall.halfExtents.y : wall.halfExtents.z) = 1;
        wall.anchored = true;
        physics.add(wall);
    }
    // The grid is rebuilt once, after all six walls have been added.
    physics.rebuildGrid();
    return physics;
}

// Newborn blocks up to the soft limit, as the laboratory releases them.
Ecology population(Physics const& physics)
{
    Ecology ecology;
    // Each round asks for 24 blocks with its own seed, round times 7777. The 100-round cap ends
    // the loop if rounds stop adding blocks.
    for (std::uint32_t round = 0; ecology.organisms.size() < ecology.softLimit && round < 100; ++round)
        ecology.rainBlocks(physics, {0.0, -20.0, 0.0}, 20.0, round * 7777u, 24, 1.0, 30.0);
    return ecology;
}

void BM_ClearAtFullPopulation(benchmark::State& state)
{
    Physics const physics = container();
    Ecology const ecology = population(physics);
    std::uint64_t i = 0;
    for (auto _ : state) {
        // Cycles self through every organism index in turn.
        std::uint64_t const self = i++ % ecology.organisms.size();
        benchmark::DoNotOptimize(ecology.clearAt(ecology.organisms[self], physics, self, avatar));
    }
    state.counters["organisms"] = static_cast<double>(ecology.organisms.size());
}
BENCHMARK(BM_ClearAtFullPopulation);

void BM_SyncAndReceiveFullPopulation(benchmark::State& state)
{
    Physics physics = container();
    Ecology ecology = population(physics);
    for (auto _ : state) {
        ecology.syncColliders(physics);
        // One small push for every fourth organism, as after a busy step.
        for (std::size_t k = 0; k < ecology.organisms.size(); k += 4)
            physics.externalImpulses.push_back({ecology.organisms[k].id, {0.0, 1e-3, 0.0}, 0.5});
        ecology.receiveContacts(physics);
    }
    state.counters["organisms"] = static_cast<double>(ecology.organisms.size());
}
BENCHMARK(BM_SyncAndReceiveFullPopulation);

void BM_RainBlocksIntoFullContainer(benchmark::State& state)
{
    Physics const physics = container();
    Ecology const full = population(physics);
    for (auto _ : state) {
        state.PauseTiming();
        // The copy is made while timing is paused, so each iteration starts from the same full
        // population and only rainBlocks is timed.
        Ecology ecology = full;
        // Raising softLimit by 12 leaves room for the 12 blocks this call asks for.
        ecology.softLimit = full.organisms.size() + 12;
        state.ResumeTiming();
        ecology.rainBlocks(physics, {0.0, -20.0, 0.0}, 20.0, 4242u, 12, 1.0, 30.0);
        benchmark::DoNotOptimize(ecology.organisms.size());
    }
}
BENCHMARK(BM_RainBlocksIntoFullContainer);

} // namespace
