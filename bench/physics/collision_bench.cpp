#include <benchmark/benchmark.h>

#include <cmath>

#include "physics/polyhedron.h"

namespace vesk {
namespace {

Quaternion turn(Vec3 axis, double angle)
{
    double const s = std::sin(angle / 2) / length(axis);
    return {std::cos(angle / 2), axis.x * s, axis.y * s, axis.z * s};
}

Polyhedron box(Vec3 center, Quaternion orientation)
{
    Polyhedron p;
    p.center = center;
    p.halfExtents = {0.5, 0.4, 0.3};
    p.orientation = orientation;
    return p;
}

Polyhedron const turnedA = box({0, 0, 0}, turn({1, 2, 3}, 0.7));
Polyhedron const turnedB = box({0.6, 0.5, 0.2}, turn({-2, 1, 0.5}, 1.1));
Polyhedron const far = box({5, 0, 0}, turn({0, 1, 0}, 0.3));

void collideOverlapping(benchmark::State& state)
{
    Contact contact;
    for (auto _ : state)
        benchmark::DoNotOptimize(collide(turnedA, turnedB, contact));
}
BENCHMARK(collideOverlapping);

void collideRejected(benchmark::State& state)
{
    Contact contact;
    for (auto _ : state)
        benchmark::DoNotOptimize(collide(turnedA, far, contact));
}
BENCHMARK(collideRejected);

// Within the bounding spheres but apart along a face axis, as most
// candidate pairs of a settling pile are.
void collideSeparatedNear(benchmark::State& state)
{
    Polyhedron const near = box({1.15, 0.1, 0.0}, turn({0, 1, 0}, 0.1));
    Contact contact;
    for (auto _ : state)
        benchmark::DoNotOptimize(collide(box({0, 0, 0}, {}), near, contact));
}
BENCHMARK(collideSeparatedNear);

void sweepHitting(benchmark::State& state)
{
    Polyhedron const moving = box({-3, 0.2, 0}, turn({0, 0, 1}, 0.4));
    for (auto _ : state)
        benchmark::DoNotOptimize(sweepPolyhedra(moving, {6, 0, 0}, turnedA));
}
BENCHMARK(sweepHitting);

void traceTurnedBox(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tracePolyhedron({-5, 0.1, 0.05}, {1, 0, 0}, turnedA, 100));
}
BENCHMARK(traceTurnedBox);

} // namespace
} // namespace vesk
