// The ecology's tick in the laboratory's full container: 81 trees and
// newborn blocks released 3 every 2 s until the soft limit is reached, then
// 60 s more of simulated time before the measurement starts.
//
//   ./dev bench --benchmark_filter=Container

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

#include "earth/earth_model.h"
#include "ecology/ecology.h"
#include "physics/physics.h"
#include "tests/ecology/container_scene.h"

namespace vesk {
namespace {

EarthModel const& earth()
{
    static EarthModel const model;
    return model;
}

std::size_t liveCount(Ecology const& ecology)
{
    std::size_t n = 0;
    for (Organism const& o : ecology.organisms)
        n += o.alive ? 1 : 0;
    return n;
}

// Built once per size and copied into each benchmark.
testing::ContainerScene const& filledScene(std::uint64_t organisms)
{
    static std::map<std::uint64_t, std::unique_ptr<testing::ContainerScene>> scenes;
    auto& scene = scenes[organisms];
    if (!scene) {
        scene = std::make_unique<testing::ContainerScene>(earth(), organisms);
        // Larger populations get proportionally larger batches so that they
        // fill within a few minutes of simulated time.
        scene->batch = std::max<std::uint64_t>(3, organisms * 3 / 288);
        std::uint64_t const fillLimit = 60 * 60 * 8;
        for (std::uint64_t t = 0; t < fillLimit && liveCount(scene->ecology) < organisms; ++t)
            scene->tick();
        for (int t = 0; t < 60 * 60; ++t)
            scene->tick();
    }
    return *scene;
}

using Clock = std::chrono::steady_clock;

void ContainerTick(benchmark::State& state, bool withPhysics)
{
    testing::ContainerScene scene = filledScene(static_cast<std::uint64_t>(state.range(0)));
    for (auto _ : state) {
        scene.beforeUpdate();
        auto const start = Clock::now();
        scene.update();
        if (withPhysics)
            scene.physicsAndContacts();
        auto const end = Clock::now();
        if (!withPhysics)
            scene.physicsAndContacts();
        scene.afterStep();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["organisms"] = static_cast<double>(liveCount(scene.ecology));
    state.counters["pieces"] = static_cast<double>(scene.physics.pieces.size());
}

void ContainerUpdate(benchmark::State& state) { ContainerTick(state, false); }
void ContainerUpdateAndPhysics(benchmark::State& state) { ContainerTick(state, true); }

BENCHMARK(ContainerUpdate)->Arg(96)->Arg(288)->Arg(384)->Arg(1536)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3600);
BENCHMARK(ContainerUpdateAndPhysics)->Arg(96)->Arg(288)->Arg(384)->Arg(1536)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3600);

} // namespace
} // namespace vesk
