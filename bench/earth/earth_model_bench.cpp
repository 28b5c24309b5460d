/*
 * Times the earth model four ways: building one, sampling by latitude and longitude, and looking
 * up regions and surfaces by x and z at two reaches. Query points come from 1024-entry tables
 * filled by spread, and each loop walks them with a mask of 1023, so every run asks the same
 * points in the same order. All query benchmarks share one model built on first use by model(), so
 * only construction pays for building.
 */
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "earth/earth_model.h"
#include "earth/hash.h"

namespace {

// A function-local static is built on the first call and then reused by every benchmark that calls
// this.
vesk::EarthModel const& model()
{
    static vesk::EarthModel const built;
    return built;
}

// Spread query points, fixed by the hash so that every run asks the same.
std::vector<double> spread(double low, double high, std::uint32_t salt)
{
    std::vector<double> values(1024);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = low + (high - low) * vesk::randomUnit(static_cast<std::uint32_t>(i) * 2654435761u + salt);
    return values;
}

void construction(benchmark::State& state)
{
    for (auto _ : state) {
        vesk::EarthModel built;
        benchmark::DoNotOptimize(built.regions.data());
    }
    // Reports the size of the region array, cellCount times the size of one region, worked out
    // rather than measured.
    state.counters["bytes"] = static_cast<double>(vesk::EarthModel::cellCount * sizeof(vesk::EarthRegion));
}
BENCHMARK(construction)->Unit(benchmark::kMillisecond);

void sample(benchmark::State& state)
{
    std::vector<double> const latitudes = spread(-90.0, 90.0, 1);
    // Longitudes span -360..360, two full turns, so sample is also asked points outside -180..180.
    std::vector<double> const longitudes = spread(-360.0, 360.0, 2);
    std::size_t i = 0;
    for (auto _ : state) {
        vesk::EarthRegion const g = model().sample(latitudes[i], longitudes[i], 0.25);
        benchmark::DoNotOptimize(g.elevation);
        // The tables hold 1024 entries, so masking with 1023 wraps i back to 0 after entry 1023.
        i = (i + 1) & 1023;
    }
}
BENCHMARK(sample);

// Organisms of the laboratory sit within tens of metres of the origin;
// terrain chunks reach thousands of kilometres.
void at(benchmark::State& state)
{
    double const reach = static_cast<double>(state.range(0));
    std::vector<double> const xs = spread(-reach, reach, 3);
    std::vector<double> const zs = spread(-reach, reach, 4);
    std::size_t i = 0;
    for (auto _ : state) {
        vesk::EarthRegion const g = model().at(xs[i], zs[i], false);
        benchmark::DoNotOptimize(g.elevation);
        i = (i + 1) & 1023;
    }
}
BENCHMARK(at)->Arg(50)->Arg(3000000);

void surface(benchmark::State& state)
{
    double const reach = static_cast<double>(state.range(0));
    std::vector<double> const xs = spread(-reach, reach, 5);
    std::vector<double> const zs = spread(-reach, reach, 6);
    std::size_t i = 0;
    for (auto _ : state) {
        // The third argument alternates between false on even i and true on odd i.
        benchmark::DoNotOptimize(model().surface(xs[i], zs[i], (i & 1) != 0));
        i = (i + 1) & 1023;
    }
}
BENCHMARK(surface)->Arg(1000)->Arg(3000000);

} // namespace
