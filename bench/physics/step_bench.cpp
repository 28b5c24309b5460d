#include <benchmark/benchmark.h>

#include <cmath>

#include "earth/hash.h"
#include "physics/physics.h"

namespace {

using vesk::MatterPiece;
using vesk::Physics;
using vesk::Quaternion;
using vesk::Vec3;

constexpr double tick = 1.0 / 60.0;
constexpr double spin = 5.0 * 3.14159265358979323846 / 180.0; // rad/s about the vertical
constexpr double inside = 24.0;                                // half of the 48 m box

// The container's six anchored walls, in their unturned poses.
struct Wall {
    Vec3 center;
    Vec3 half;
};

Wall const walls[6] = {
    {{0, -inside - 0.5, 0}, {inside + 1, 0.5, inside + 1}}, {{0, inside + 0.5, 0}, {inside + 1, 0.5, inside + 1}},
    {{-inside - 0.5, 0, 0}, {0.5, inside, inside + 1}},     {{inside + 0.5, 0, 0}, {0.5, inside, inside + 1}},
    {{0, 0, -inside - 0.5}, {inside, inside, 0.5}},         {{0, 0, inside + 0.5}, {inside, inside, 0.5}},
};

// Turns the walls to the world's time, as the laboratory does before every step.
void turnWalls(Physics& world)
{
    double const angle = spin * world.time;
    Quaternion const turn{std::cos(angle / 2), 0, std::sin(angle / 2), 0};
    for (int i = 0; i < 6; ++i) {
        MatterPiece& wall = world.pieces[static_cast<std::size_t>(i)];
        wall.center = turn.rotate(walls[i].center);
        wall.orientation = turn;
        wall.angularVelocity = {0, spin, 0};
        wall.velocity = vesk::cross(wall.angularVelocity, wall.center);
    }
    world.motionDeadline = world.time + 10.0;
    world.refreshTopology();
}

Physics pileWorld(int count)
{
    Physics world;
    for (Wall const& w : walls) {
        MatterPiece wall;
        wall.center = w.center;
        wall.halfExtents = w.half;
        wall.anchored = true;
        world.add(wall);
    }
    // Layers of 16 × 16 cubes 2.5 m apart, dropped from the middle of the box.
    for (int i = 0; i < count; ++i) {
        auto const seed = static_cast<std::uint32_t>(i);
        double const edge = 0.3 + 0.7 * vesk::randomUnit(seed * 4 + 1);
        MatterPiece piece;
        piece.halfExtents = {edge / 2, edge / 2, edge / 2};
        piece.center = {-18.75 + 2.5 * (i % 16), 2.5 * (i / 256), -18.75 + 2.5 * ((i / 16) % 16)};
        double const a = 3.0 * vesk::randomUnit(seed * 4 + 2);
        piece.orientation = {std::cos(a / 2), std::sin(a / 2) * 0.6, 0, std::sin(a / 2) * 0.8};
        piece.angularVelocity = {vesk::randomUnit(seed * 4 + 3) - 0.5, 0, 0};
        world.add(piece);
    }
    return world;
}

void advance(Physics& world, int steps)
{
    for (int i = 0; i < steps; ++i) {
        turnWalls(world);
        world.step(tick);
    }
}

// Each iteration runs 60 steps (one second); divide the time by 60 for a step.

// The first second after the drop: everything in the air.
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

BENCHMARK(pileFalling)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(pileLanding)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(pileSettled)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);
