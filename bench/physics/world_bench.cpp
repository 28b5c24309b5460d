#include <cmath>
#include <numbers>

#include <benchmark/benchmark.h>

#include "physics/physics.h"

namespace {

using vesk::MatterPiece;
using vesk::Physics;
using vesk::Quaternion;
using vesk::Vec3;

MatterPiece block(Vec3 center, Vec3 half, bool anchored)
{
    MatterPiece piece;
    piece.center = center;
    piece.halfExtents = half;
    piece.anchored = anchored;
    return piece;
}

// The container: six anchored 52 m slabs around the origin, ids 1 to 6.
struct Container {
    Vec3 offsets[6] = {{25, 0, 0}, {-25, 0, 0}, {0, 25, 0}, {0, -25, 0}, {0, 0, 25}, {0, 0, -25}};
    double angle = 0.0;

    void addTo(Physics& world) const
    {
        for (int i = 0; i < 6; ++i) {
            Vec3 half{26, 26, 26};
            if (i < 2) half.x = 1;
            else if (i < 4) half.y = 1;
            else half.z = 1;
            world.add(block(offsets[i], half, true));
        }
    }

    // One tick of the default spin: 5° per second about the vertical, 1/60 s.
    void turn(Physics& world)
    {
        angle += 5.0 * std::numbers::pi / 180.0 / 60.0;
        Quaternion const q{std::cos(angle / 2), 0, std::sin(angle / 2), 0};
        for (int i = 0; i < 6; ++i) {
            world.pieces[i].center = q.rotate(offsets[i]);
            world.pieces[i].orientation = q;
        }
    }
};

// A pile of unit cubes in columns of ten, side by side, bonded to each other
// and to an anchored floor, all at rest.
Physics pile(int pieces)
{
    Physics world;
    Container{}.addTo(world);
    int const side = static_cast<int>(std::lround(std::sqrt(pieces / 10.0)));
    world.add(block({0, -20, 0}, {side * 0.5 + 1, 0.5, side * 0.5 + 1}, true));
    for (int x = 0; x < side; ++x)
        for (int z = 0; z < side; ++z)
            for (int y = 0; y < 10; ++y)
                world.add(block({x - side * 0.5 + 0.5, -19.0 + y, z - side * 0.5 + 0.5}, {0.5, 0.5, 0.5}, false));
    world.connectTouching();
    for (MatterPiece& piece : world.pieces) piece.asleep = true;
    world.refreshTopology();
    return world;
}

// Loose cubes 4 m apart, no bonds: every one is its own resting assembly.
Physics loose(int pieces)
{
    Physics world;
    Container{}.addTo(world);
    for (int i = 0; i < pieces; ++i) {
        Vec3 const c{(i % 10) * 4.0 - 18, (i / 10 % 10) * 4.0 - 18, (i / 100) * 4.0 - 18};
        MatterPiece piece = block(c, {0.5, 0.5, 0.5}, false);
        piece.asleep = true;
        world.add(piece);
    }
    world.refreshTopology();
    return world;
}

Physics build(int kind, int pieces) { return kind == 0 ? pile(pieces) : loose(pieces); }

void report(benchmark::State& state, Physics const& world)
{
    state.counters["pieces"] = static_cast<double>(world.pieces.size());
    state.counters["bonds"] = static_cast<double>(world.bonds.size());
    state.counters["assemblies"] = static_cast<double>(world.assemblies.size());
    state.counters["cells"] = static_cast<double>(world.grid.size());
    std::size_t registered = 0;
    for (auto const& [key, ids] : world.grid) registered += ids.size();
    state.counters["gridBytes"] = static_cast<double>(registered * sizeof(std::uint32_t) + world.grid.size() * 48);
}

// Arguments: kind (0 bonded pile, 1 loose pieces), piece count.
void rebuildGrid(benchmark::State& state)
{
    Physics world = build(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Container container;
    for (auto _ : state) {
        container.turn(world);
        world.rebuildGrid();
    }
    report(state, world);
}
BENCHMARK(rebuildGrid)->Args({0, 1000})->Args({0, 4000})->Args({1, 1000})->Unit(benchmark::kMicrosecond);

void refreshTopology(benchmark::State& state)
{
    Physics world = build(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Container container;
    for (auto _ : state) {
        container.turn(world);
        world.motionDeadline = world.time + 10; // as the laboratory keeps the window open
        world.refreshTopology();
    }
    report(state, world);
}
BENCHMARK(refreshTopology)->Args({0, 1000})->Args({0, 4000})->Args({1, 1000})->Unit(benchmark::kMicrosecond);

void queryUnitBox(benchmark::State& state)
{
    Physics world = build(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    vesk::Box const box{{0.1, -15.9, 0.1}, {1.1, -14.9, 1.1}};
    std::size_t found = 0;
    for (auto _ : state) {
        auto const ids = world.query(box);
        found = ids.size();
        benchmark::DoNotOptimize(ids.data());
    }
    state.counters["candidates"] = static_cast<double>(found);
}
BENCHMARK(queryUnitBox)->Args({0, 1000})->Args({0, 4000})->Args({1, 1000})->Unit(benchmark::kMicrosecond);

// Adds a 1000 m anchored slab to an empty world and registers it in the
// grid. Argument: 0 the slab lies flat, 1 it is turned 30° about x and 45°
// about the vertical, so that its bounds span about 1400 × 500 × 1400 m.
void addLargeSlab(benchmark::State& state)
{
    MatterPiece slab = block({0, -30, 0}, {500, 0.5, 500}, true);
    if (state.range(0) == 1) {
        double const a = std::numbers::pi / 12; // half of 30°
        double const b = std::numbers::pi / 8;  // half of 45°
        slab.orientation = Quaternion{std::cos(b), 0, std::sin(b), 0} * Quaternion{std::cos(a), std::sin(a), 0, 0};
    }
    std::size_t entries = 0;
    for (auto _ : state) {
        Physics world;
        world.add(slab);
        world.rebuildGrid();
        entries = 0;
        for (auto const& [key, ids] : world.grid) entries += ids.size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["gridEntries"] = static_cast<double>(entries);
}
BENCHMARK(addLargeSlab)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
