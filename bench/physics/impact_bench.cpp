#include <benchmark/benchmark.h>

#include "physics/physics.h"

namespace {

using vesk::Impact;
using vesk::MatterPiece;
using vesk::Physics;
using vesk::Vec3;

// A bonded wall of 40 × 25 cubes of 1 m standing on its anchored bottom row.
Physics wall()
{
    Physics world;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 40; ++column) {
            MatterPiece piece;
            piece.center = {column + 0.5, row + 0.5, 0.0};
            piece.halfExtents = {0.5, 0.5, 0.5};
            piece.anchored = row == 0;
            piece.asleep = true;
            world.add(piece);
        }
    }
    world.connectNew(1);
    return world;
}

// One window-opening blow on the middle of the wall's face, hard enough and
// with energy enough to use the whole allotment of 64 splits.
void OpeningBlowOnWall(benchmark::State& state)
{
    Physics const base = wall();
    Impact const blow{{20.0, 12.0, 0.5}, {0.0, 0.0, -4.2e4}, 1e6, 1e-3, 1e-2, 0.1, true};
    std::uint64_t splits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Physics world = base;
        state.ResumeTiming();
        world.impact(20 + 12 * 40 + 1, blow);
        benchmark::DoNotOptimize(world.pieces.data());
        state.PauseTiming();
        splits = world.piecesSplit;
        world = Physics{};
        state.ResumeTiming();
    }
    state.counters["splits"] = static_cast<double>(splits);
}
BENCHMARK(OpeningBlowOnWall)->Unit(benchmark::kMicrosecond);

} // namespace
