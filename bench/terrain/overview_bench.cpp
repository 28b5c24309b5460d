/*
 * Times EarthEngine::updateOverview for a viewer standing 2 m up and one 100 km up, both facing
 * +z, and times overviewLeaves alone for the ground viewer. The first two also report the
 * overview's piece count and the leaf count for the same view.
 */
#include <benchmark/benchmark.h>

#include "terrain/earth_engine.h"

namespace {

void run(benchmark::State& state, vesk::Vec3 viewer, vesk::Vec3 viewDir)
{
    // One engine is built before the loop and is reused by every timed iteration.
    vesk::EarthEngine engine;
    for (auto _ : state) {
        engine.updateOverview(viewer, viewDir);
        benchmark::DoNotOptimize(engine.overview.data());
    }
    state.counters["pieces"] = static_cast<double>(engine.overview.size());
    state.counters["leaves"] = static_cast<double>(vesk::EarthEngine::overviewLeaves(viewer, viewDir).size());
}

void groundViewer(benchmark::State& state) { run(state, {0.0, 2.0, 0.0}, {0.0, 0.0, 1.0}); }
BENCHMARK(groundViewer)->Unit(benchmark::kMicrosecond);

void highViewer(benchmark::State& state) { run(state, {0.0, 100000.0, 0.0}, {0.0, 0.0, 1.0}); }
BENCHMARK(highViewer)->Unit(benchmark::kMicrosecond);

// The tree alone, without the pieces.
void groundViewerLeaves(benchmark::State& state)
{
    for (auto _ : state) {
        auto const leaves = vesk::EarthEngine::overviewLeaves({0.0, 2.0, 0.0}, {0.0, 0.0, 1.0});
        benchmark::DoNotOptimize(leaves.data());
    }
}
BENCHMARK(groundViewerLeaves)->Unit(benchmark::kMicrosecond);

} // namespace
