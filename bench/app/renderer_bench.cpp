// One frame of the habitat view from the start camera over a full
// container: 384 organisms, 300 bonds and a number of loose pieces. Reports
// the faces per frame, the cost of collecting and sorting them, and the cost
// of the whole paint on a 1440 by 900 surface.

#include "app/faces.h"
#include "app/paint.h"
#include "app/platform/application.h"
#include "app/scene.h"
#include "app/state.h"
#include "lab/lab.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using ombrel::state;
using vesk::Vec3;

class Draws {
public:
    double uniform(double low, double high)
    {
        seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
        return low + (high - low) * static_cast<double>(seed_ >> 11) / 9007199254740992.0;
    }

private:
    std::uint64_t seed_ = 12345;
};

vesk::Quaternion randomTurn(Draws& draws)
{
    double const a = draws.uniform(-3.1, 3.1);
    Vec3 axis{draws.uniform(-1, 1), draws.uniform(-1, 1), draws.uniform(-1, 1) + 0.01};
    axis = axis / vesk::length(axis);
    double const s = std::sin(a / 2);
    return {std::cos(a / 2), axis.x * s, axis.y * s, axis.z * s};
}

// The controller in the state, its container full.
void fill(std::int64_t pieces)
{
    ombrel::resetState();
    state().lab = std::make_unique<ombrel::Lab>();
    ombrel::Lab& lab = *state().lab;
    Draws draws;
    lab.ecology.organisms.clear();
    for (std::uint32_t i = 0; i < 384; ++i) {
        vesk::Organism o;
        o.id = i + 1;
        o.kind = i % 5 == 4 ? vesk::LifeKind::Tree : vesk::LifeKind::Block;
        o.ability = static_cast<vesk::Ability>(i % 3);
        o.bone = i % 17 == 0;
        double const h = draws.uniform(0.3, 1.0);
        o.halfExtents = {h, h * draws.uniform(0.6, 1.0), h};
        o.center = {draws.uniform(-22, 22), draws.uniform(0.5, 8), draws.uniform(-22, 22)};
        o.orientation = randomTurn(draws);
        lab.ecology.organisms.push_back(o);
    }
    lab.ecology.bonds.clear();
    for (std::uint32_t i = 0; i < 300; ++i) {
        vesk::BioBond b;
        b.first = i + 1;
        b.second = (i * 7 + 3) % 384 + 1;
        lab.ecology.bonds.push_back(b);
    }
    for (std::int64_t i = 0; i < pieces; ++i) {
        vesk::MatterPiece p;
        double const h = draws.uniform(0.2, 0.8);
        p.halfExtents = {h, h, h};
        p.center = {draws.uniform(-22, 22), draws.uniform(0.3, 4), draws.uniform(-22, 22)};
        p.orientation = randomTurn(draws);
        p.color = {0.5, 0.45, 0.4};
        p.id = static_cast<std::uint32_t>(lab.physics.pieces.size() + 1);
        lab.physics.pieces.push_back(p);
    }
    state().selectedBlock = 5;
}

void CollectAndSort(benchmark::State& run)
{
    fill(run.range(0));
    ombrel::State& s = state();
    ombrel::View const view = ombrel::habitatView(s.camera, s.yaw, s.pitch);
    for (auto _ : run) {
        s.faces.clear();
        ombrel::collectHabitat(s.faces, view, *s.lab, s.selectedBlock);
        ombrel::sortFaces(s.faces);
        benchmark::DoNotOptimize(s.faces.data());
    }
    run.counters["faces"] = static_cast<double>(s.faces.size());
    ombrel::resetState();
}
BENCHMARK(CollectAndSort)->Arg(250)->Arg(1024)->Unit(benchmark::kMillisecond);

// Collection alone, to tell its share from the sort's.
void Collect(benchmark::State& run)
{
    fill(run.range(0));
    ombrel::State& s = state();
    ombrel::View const view = ombrel::habitatView(s.camera, s.yaw, s.pitch);
    for (auto _ : run) {
        s.faces.clear();
        ombrel::collectHabitat(s.faces, view, *s.lab, s.selectedBlock);
        benchmark::DoNotOptimize(s.faces.data());
    }
    run.counters["faces"] = static_cast<double>(s.faces.size());
    ombrel::resetState();
}
BENCHMARK(Collect)->Arg(250)->Arg(1024)->Unit(benchmark::kMillisecond);

void WholeFrame(benchmark::State& run)
{
    fill(run.range(0));
    ombrel::platform::Surface surface(1440, 900);
    for (auto _ : run) {
        ombrel::paint(surface);
        benchmark::DoNotOptimize(surface.pixel(893, 516));
    }
    run.counters["faces"] = static_cast<double>(state().faces.size());
    ombrel::resetState();
}
BENCHMARK(WholeFrame)->Arg(250)->Arg(1024)->Unit(benchmark::kMillisecond);

} // namespace

// Text needs the toolkit: the benchmarks run on its off-screen platform.
int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ombrel::platform::Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
