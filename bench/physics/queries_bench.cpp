#include <benchmark/benchmark.h>

#include <vector>

#include "bench/physics/turning_pile.h"

namespace {

using vesk::Physics;
using vesk::Vec3;

// The turning-pile world of 1000 cubes, two seconds after the drop (most of
// it on the floor), and 64 rays from inside the box in directions spread
// over the sphere.
struct Rays {
    Physics world;
    std::vector<Vec3> origins;
    std::vector<Vec3> directions;

    Rays() : world(vesk::bench::pileWorld(1000))
    {
        vesk::bench::advance(world, 120);
        for (std::uint32_t i = 0; i < 64; ++i) {
            Vec3 const d{vesk::randomUnit(i * 3 + 1) - 0.5, vesk::randomUnit(i * 3 + 2) - 0.5,
                         vesk::randomUnit(i * 3 + 3) - 0.5};
            directions.push_back(d / vesk::length(d));
            origins.push_back({vesk::randomUnit(i * 5 + 7) * 30 - 15, 5, vesk::randomUnit(i * 5 + 8) * 30 - 15});
        }
    }
};

// Argument: the ray length in metres, as a power of ten (3: 1 km, 300: 1e300 m).
// One iteration traces all 64 rays; divide by 64 for one ray.
void traceTurningPile(benchmark::State& state)
{
    static Rays const rays;
    double const length = std::pow(10.0, static_cast<double>(state.range(0)));
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (std::size_t i = 0; i < rays.origins.size(); ++i)
            hits += rays.world.trace(rays.origins[i], rays.directions[i], length).hit ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(traceTurningPile)->Arg(3)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace
