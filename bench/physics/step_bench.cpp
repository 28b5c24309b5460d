#include <benchmark/benchmark.h>

#include "bench/physics/turning_pile.h"

namespace {

using vesk::Physics;
using vesk::bench::advance;
using vesk::bench::pileWorld;

// Each iteration runs 60 steps (one second); divide the time by 60 for a step.

// The first second after the drop: everything in the air, but for the
// lowest layers of a pile that fills the box from the floor.
void pileFalling(benchmark::State& state)
{
    int const count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Physics world = pileWorld(count);
        state.ResumeTiming();
        advance(world, 60);
        benchmark::DoNotOptimize(world.pieces.data());
    }
}

// The second in which the pile lands on the floor: most contacts per step.
void pileLanding(benchmark::State& state)
{
    int const count = static_cast<int>(state.range(0));
    Physics dropped = pileWorld(count);
    advance(dropped, 110);
    for (auto _ : state) {
        state.PauseTiming();
        Physics world = dropped;
        state.ResumeTiming();
        advance(world, 60);
        benchmark::DoNotOptimize(world.pieces.data());
    }
}

// One second of the settled pile, 20 s after the drop, walls still turning.
void pileSettled(benchmark::State& state)
{
    int const count = static_cast<int>(state.range(0));
    Physics settled = pileWorld(count);
    advance(settled, 1200);
    for (auto _ : state) {
        state.PauseTiming();
        Physics world = settled;
        state.ResumeTiming();
        advance(world, 60);
        benchmark::DoNotOptimize(world.pieces.data());
    }
    state.counters["awake"] = static_cast<double>(settled.movingPieceCount());
    state.counters["bonds"] = static_cast<double>(settled.bonds.size());
}

} // namespace

BENCHMARK(pileFalling)->Arg(250)->Arg(500)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(pileLanding)->Arg(250)->Arg(500)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(pileSettled)->Arg(250)->Arg(500)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(5);
