#include <benchmark/benchmark.h>

#include <cstdint>

#include "lab/lab.h"

namespace {

// One confinement pass (organisms and pieces) over a filled container, the
// pass the tick makes twice.
void BM_Confine(benchmark::State& state)
{
    ombrel::Lab lab;
    lab.configure();
    while (lab.steps < 10 * 60 * 60 && lab.ecology.organisms.size() < lab.ecology.softLimit)
        lab.step();
    for (int i = 0; i < 600; ++i) // settle into a typical mix of resting and moving bodies
        lab.step();
    for (auto _ : state)
        lab.confine();
    state.counters["organisms"] = static_cast<double>(lab.ecology.organisms.size());
    state.counters["pieces"] = static_cast<double>(lab.physics.pieces.size());
}
BENCHMARK(BM_Confine)->Unit(benchmark::kMicrosecond);

} // namespace
