#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

#include "lab/lab.h"
#include "tests/ecology/container_scene.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t fillLimit = 10 * 60 * 60; // ten simulated minutes

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The machine is shared: per-tick figures are the thread's processor time,
// which other programs' load disturbs far less than the wall clock.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs the laboratory until its organism list reaches the soft limit, for
// at most ten simulated minutes.
void fill(ombrel::Lab& lab)
{
    lab.configure();
    while (lab.steps < fillLimit && lab.ecology.organisms.size() < lab.ecology.softLimit)
        lab.step();
}

// Arguments: maxEntities, releaseCount and the number of ticks timed. One
// iteration times the ticks one by one after the container has filled:
// 6,000 (ten clean-ups), fewer at the largest budget, whose ticks are slow.
void BM_LabTick(benchmark::State& state)
{
    ombrel::Lab lab;
    lab.settings.maxEntities = static_cast<double>(state.range(0));
    lab.settings.releaseCount = static_cast<double>(state.range(1));
    auto const timedTicks = static_cast<int>(state.range(2));
    fill(lab);
    std::uint64_t const filledAt = lab.steps;
    std::size_t const filled = lab.ecology.organisms.size();

    std::vector<double> ticks;
    double wall = 0.0;
    double planting = 0.0;
    double raining = 0.0;
    double cleanUp = 0.0;
    for (auto _ : state) {
        ticks.clear();
        for (int i = 0; i < timedTicks; ++i) {
            double const due = static_cast<double>(lab.steps) / 60.0 + 1e-9;
            bool const plants = due >= lab.nextTrees;
            bool const rains = due >= lab.nextRain;
            bool const cleans = lab.steps % 600 == 599;
            Clock::time_point const start = Clock::now();
            double const cpuStart = threadSeconds();
            lab.step();
            double const t = threadSeconds() - cpuStart;
            wall += seconds(Clock::now() - start);
            ticks.push_back(t);
            if (plants && !rains)
                planting = std::max(planting, t);
            if (rains)
                raining = std::max(raining, t);
            if (cleans)
                cleanUp = std::max(cleanUp, t);
        }
    }
    double sum = 0.0;
    for (double t : ticks)
        sum += t;
    std::vector<double> sorted = ticks;
    std::sort(sorted.begin(), sorted.end());
    double const mean = sum / static_cast<double>(ticks.size());
    state.counters["mean_us"] = mean * 1e6;
    state.counters["wall_mean_us"] = wall / static_cast<double>(ticks.size()) * 1e6;
    state.counters["p99_us"] = sorted[sorted.size() * 99 / 100] * 1e6;
    state.counters["worst_us"] = sorted.back() * 1e6;
    state.counters["worst_planting_us"] = planting * 1e6; // planting without a release
    state.counters["worst_release_us"] = raining * 1e6;   // newborn blocks, with or without planting
    state.counters["worst_cleanup_us"] = cleanUp * 1e6;
    state.counters["sim_per_real"] = (1.0 / 60.0) / mean;
    state.counters["filled_at_s"] = static_cast<double>(filledAt) / 60.0;
    state.counters["organisms_filled"] = static_cast<double>(filled);
    state.counters["organisms_end"] = static_cast<double>(lab.ecology.organisms.size());
    state.counters["pieces_end"] = static_cast<double>(lab.physics.pieces.size());
}
BENCHMARK(BM_LabTick)
    ->Args({384, 3, 6000})
    ->Args({768, 3, 6000})
    ->Args({1536, 3, 600})
    ->ArgNames({"maxEntities", "releaseCount", "ticks"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The two scenes of the tick's speed work, at the default parameters:
// scene 0 is a fresh laboratory after three filling minutes; scene 1 a
// laboratory whose floor held 900 loose cubes of 0.5 to 0.9 m at the reset
// (about an hour of bones), after two settling minutes. Arguments: the scene
// and the number of ticks timed. The label holds the digest of the final
// state, which a faster build must match bit for bit. To compare two builds
// on this noisy machine, run them alternately:
//
//   for i in 1 2 3 4 5; do for b in base new; do
//     $b/bench/lab_tick_bench --benchmark_filter=Scene; done; done
void BM_SceneTick(benchmark::State& state)
{
    constexpr std::uint64_t minute = 60 * 60;
    ombrel::Lab lab;
    bool const bones = state.range(0) == 1;
    auto const timedTicks = static_cast<int>(state.range(1));
    if (bones)
        vesk::testing::layLooseCubes(lab.physics, 900, 7u);
    std::uint64_t const settle = bones ? 2 * minute : 3 * minute;
    while (lab.steps < settle)
        lab.step();

    std::vector<double> ticks;
    for (auto _ : state) {
        for (int i = 0; i < timedTicks; ++i) {
            double const cpuStart = threadSeconds();
            lab.step();
            ticks.push_back(threadSeconds() - cpuStart);
        }
    }
    double sum = 0.0;
    for (double t : ticks)
        sum += t;
    std::sort(ticks.begin(), ticks.end());
    std::size_t live = 0;
    for (vesk::Organism const& o : lab.ecology.organisms)
        live += o.alive ? 1 : 0;
    std::size_t pieces = 0;
    for (vesk::MatterPiece const& p : lab.physics.pieces)
        pieces += p.alive ? 1 : 0;
    state.counters["mean_us"] = sum / static_cast<double>(ticks.size()) * 1e6;
    state.counters["p99_us"] = ticks[ticks.size() * 99 / 100] * 1e6;
    state.counters["organisms"] = static_cast<double>(live);
    state.counters["pieces"] = static_cast<double>(pieces);
    char label[32];
    std::snprintf(label, sizeof label, "digest %016llx",
                  static_cast<unsigned long long>(vesk::testing::worldDigest(lab.ecology, lab.physics)));
    state.SetLabel(label);
}
BENCHMARK(BM_SceneTick)
    ->Args({0, 1800})
    ->Args({1, 1200})
    ->ArgNames({"scene", "ticks"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The widest planting: releaseRadius 23.1 (529 grid points) against a
// filled container of 288 organisms, with the reserve lifted so that the
// soft limit does not end the walk at once.
void BM_WidestPlanting(benchmark::State& state)
{
    ombrel::Lab lab;
    fill(lab);
    lab.settings.releaseRadius = 23.1;
    lab.settings.reservedEntities = 0;
    lab.configure();
    std::size_t const present = lab.ecology.organisms.size();
    std::size_t planted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<vesk::Organism> const before = lab.ecology.organisms;
        state.ResumeTiming();
        lab.trees();
        state.PauseTiming();
        planted = lab.ecology.organisms.size() - present;
        lab.ecology.organisms = before;
        state.ResumeTiming();
    }
    state.counters["organisms"] = static_cast<double>(present);
    state.counters["planted"] = static_cast<double>(planted);
}
BENCHMARK(BM_WidestPlanting)->Unit(benchmark::kMicrosecond);

} // namespace
