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

// A block of 8 × 8 × 8 bonded cubes of 2 m. Argument 0: a rock mass, every
// cube anchored with an anchor height above the block, so that every
// splinter stays anchored too; 1: a bonded block standing on its anchored
// bottom layer.
Physics block(int kind)
{
    Physics world;
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                MatterPiece piece;
                piece.center = {2.0 * x + 1.0, 2.0 * y + 1.0, 2.0 * z + 1.0};
                piece.halfExtents = {1.0, 1.0, 1.0};
                piece.anchored = kind == 0 || y == 0;
                if (kind == 0) piece.anchorHeight = 1e20;
                piece.asleep = true;
                world.add(piece);
            }
    world.connectNew(1);
    return world;
}

// A blast of 2.93e6 J with radius 11.6 m at the block's centre: every cube
// takes a blow, and the rock mass ends in about 58 000 pieces and 128 000
// bonds.
void BlastOnBlock(benchmark::State& state)
{
    Physics const base = block(static_cast<int>(state.range(0)));
    std::size_t pieces = 0;
    std::size_t bonds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Physics world = base;
        state.ResumeTiming();
        world.blast({8.0, 8.0, 8.0}, 2.93e6, 11.6);
        benchmark::DoNotOptimize(world.pieces.data());
        state.PauseTiming();
        pieces = world.pieces.size();
        bonds = world.bonds.size();
        world = Physics{};
        state.ResumeTiming();
    }
    state.counters["pieces"] = static_cast<double>(pieces);
    state.counters["bonds"] = static_cast<double>(bonds);
}
BENCHMARK(BlastOnBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
