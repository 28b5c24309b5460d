// One frame of the habitat view from the start camera on a 1440 by 900
// surface: over a full container of 384 organisms, 300 bonds and a number
// of loose pieces, the faces per frame, the cost of collecting and ordering
// them and of the whole paint; over the habitat after an hour at the
// default parameters, the same, and the faces drawn through the surface's
// rasteriser and through the toolkit's painter, the reference it replaced.

#include "app/faces.h"
#include "app/paint.h"
#include "app/platform/application.h"
#include "app/platform/testing/painter.h"
#include "app/scene.h"
#include "app/state.h"
#include "app/view.h"
#include "bench/app/hour_state.h"
#include "lab/lab.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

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

// Collection, then the keys of the faces in view, sorted, as the scene does.
void collectAndOrder(ombrel::State& s, ombrel::View const& view)
{
    s.sceneBottom = ombrel::sceneBottomOf(s.height);
    s.faces.clear();
    ombrel::collectHabitat(s.faces, view, *s.lab, s.selectedBlock);
    ombrel::projectFaces(s.drawOrder, s.faces, ombrel::projection(s.width, s.sceneBottom),
                         ombrel::viewport(s.width, s.sceneBottom));
    ombrel::sortFaces(s.drawOrder);
}

void CollectAndSort(benchmark::State& run)
{
    fill(run.range(0));
    ombrel::State& s = state();
    ombrel::View const view = ombrel::habitatView(s.camera, s.yaw, s.pitch);
    for (auto _ : run) {
        collectAndOrder(s, view);
        benchmark::DoNotOptimize(s.drawOrder.data());
    }
    run.counters["faces"] = static_cast<double>(s.faces.size());
    ombrel::resetState();
}
BENCHMARK(CollectAndSort)->Arg(250)->Arg(1024)->Unit(benchmark::kMillisecond);

// Collection alone, from the state's camera, to tell its share from the
// sort's.
void timeCollection(benchmark::State& run)
{
    ombrel::State& s = state();
    ombrel::View const view = ombrel::habitatView(s.camera, s.yaw, s.pitch);
    for (auto _ : run) {
        s.faces.clear();
        ombrel::collectHabitat(s.faces, view, *s.lab, s.selectedBlock);
        benchmark::DoNotOptimize(s.faces.data());
    }
}

void Collect(benchmark::State& run)
{
    fill(run.range(0));
    timeCollection(run);
    run.counters["faces"] = static_cast<double>(state().faces.size());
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

// The controller of the hour's habitat, built once and lent to the state by
// each benchmark; the state's faces are those of the start camera's frame.
class Hour {
public:
    Hour()
    {
        if (!kept_) {
            kept_ = std::make_unique<ombrel::Lab>();
            ombrel::bench::hourAtDefaults(*kept_);
        }
        ombrel::resetState();
        ombrel::State& s = state();
        s.lab = std::move(kept_);
        collectAndOrder(s, ombrel::habitatView(s.camera, s.yaw, s.pitch));
    }
    ~Hour()
    {
        kept_ = std::move(state().lab);
        ombrel::resetState();
    }
    Hour(Hour const&) = delete;
    Hour& operator=(Hour const&) = delete;

    static void count(benchmark::State& run)
    {
        ombrel::State const& s = state();
        std::size_t pieces = 0;
        for (vesk::MatterPiece const& p : s.lab->physics.pieces)
            pieces += p.alive && !p.anchored;
        run.counters["organisms"] = static_cast<double>(s.lab->ecology.organisms.size());
        run.counters["pieces"] = static_cast<double>(pieces);
        run.counters["faces"] = static_cast<double>(s.faces.size());
        run.counters["drawn"] = static_cast<double>(s.drawOrder.size());
    }

private:
    static inline std::unique_ptr<ombrel::Lab> kept_;
};

// The faces through the surface's own rasteriser.
void HourDrawFaces(benchmark::State& run)
{
    Hour const hour;
    ombrel::State const& s = state();
    ombrel::platform::Surface surface(s.width, s.height);
    surface.setClip(ombrel::viewport(s.width, s.sceneBottom));
    for (auto _ : run) {
        ombrel::drawFaces(surface, s.faces, s.drawOrder);
        benchmark::DoNotOptimize(surface.pixel(900, 400));
    }
    Hour::count(run);
}
BENCHMARK(HourDrawFaces)->Unit(benchmark::kMillisecond);

// The same faces through the toolkit's painter.
struct Painter {
    ombrel::platform::Surface& surface;
    void polygon(std::span<ombrel::platform::Point const> points, ombrel::platform::Color fill,
                 ombrel::platform::Color outline, int width)
    {
        ombrel::platform::testing::painterPolygon(surface, points, fill, outline, width);
    }
};

void HourDrawFacesPainter(benchmark::State& run)
{
    Hour const hour;
    ombrel::State const& s = state();
    ombrel::platform::Surface surface(s.width, s.height);
    surface.setClip(ombrel::viewport(s.width, s.sceneBottom));
    Painter painter{surface};
    for (auto _ : run) {
        ombrel::drawFaces(painter, s.faces, s.drawOrder);
        benchmark::DoNotOptimize(surface.pixel(900, 400));
    }
    Hour::count(run);
}
BENCHMARK(HourDrawFacesPainter)->Unit(benchmark::kMillisecond);

void HourPaint(benchmark::State& run)
{
    Hour const hour;
    ombrel::platform::Surface surface(state().width, state().height);
    for (auto _ : run) {
        ombrel::paint(surface);
        benchmark::DoNotOptimize(surface.pixel(900, 400));
    }
    Hour::count(run);
}
BENCHMARK(HourPaint)->Unit(benchmark::kMillisecond);

void HourCollect(benchmark::State& run)
{
    Hour const hour;
    timeCollection(run);
    Hour::count(run);
}
BENCHMARK(HourCollect)->Unit(benchmark::kMillisecond);

// Projection of the faces and the keys of those in view.
void HourProjectFaces(benchmark::State& run)
{
    Hour const hour;
    ombrel::State& s = state();
    ombrel::Projection const p = ombrel::projection(s.width, s.sceneBottom);
    for (auto _ : run) {
        ombrel::projectFaces(s.drawOrder, s.faces, p, ombrel::viewport(s.width, s.sceneBottom));
        benchmark::DoNotOptimize(s.drawOrder.data());
    }
    Hour::count(run);
}
BENCHMARK(HourProjectFaces)->Unit(benchmark::kMillisecond);

// One sort of the frame's list, from collection order each time.
template <class T, class Sort>
void timeSort(benchmark::State& run, std::vector<T> const& collected, Sort sort)
{
    std::vector<T> list;
    for (auto _ : run) {
        run.PauseTiming();
        list = collected;
        run.ResumeTiming();
        sort(list);
        benchmark::DoNotOptimize(list.data());
    }
    Hour::count(run);
}

// The painter's order through the keys.
void HourSortKeys(benchmark::State& run)
{
    Hour const hour;
    std::vector<ombrel::FaceKey> keys;
    for (ombrel::Face const& f : state().faces)
        keys.push_back({f.depth, f.order});
    timeSort(run, keys, [](std::vector<ombrel::FaceKey>& list) { ombrel::sortFaces(list); });
}
BENCHMARK(HourSortKeys)->Unit(benchmark::kMillisecond);

// The reference: the same order by sorting the whole face records.
void HourSortRecords(benchmark::State& run)
{
    Hour const hour;
    timeSort(run, state().faces, [](std::vector<ombrel::Face>& list) {
        std::sort(list.begin(), list.end(), [](ombrel::Face const& a, ombrel::Face const& b) {
            return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
        });
    });
}
BENCHMARK(HourSortRecords)->Unit(benchmark::kMillisecond);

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
