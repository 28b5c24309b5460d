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

// A turned box resting 0.2 mm above another and moving down by a step of
// gravity into it, as most of the sweeps of a settled container are: every
// axis is walked, and it meets the other box at a fifteenth of the move.
Polyhedron const resting = box({0.1, 0.8292, 0.05}, turn({0.2, 1, 0.1}, 0.3));
Polyhedron const support = box({0, 0, 0}, turn({0, 1, 0}, 0.2));
Vec3 const fall{0.0, -0.003, 0.0};

void sweepResting(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(sweepPolyhedra(resting, fall, support));
}
BENCHMARK(sweepResting);

// The same with both frames worked out once, as the motion step keeps them.
void sweepRestingFramed(benchmark::State& state)
{
    BoxFrame const supportFrame = frameOf(support);
    PreparedSweep const sweep(resting, fall);
    for (auto _ : state)
        benchmark::DoNotOptimize(sweep.againstMeeting(support, supportFrame));
}
BENCHMARK(sweepRestingFramed);

void collideRestingFramed(benchmark::State& state)
{
    BoxFrame const restingFrame = frameOf(resting);
    BoxFrame const supportFrame = frameOf(support);
    Polyhedron sunk = resting;
    sunk.center.y -= 0.01;
    Contact contact;
    for (auto _ : state)
        benchmark::DoNotOptimize(collideDepth(sunk, restingFrame, support, supportFrame, contact));
}
BENCHMARK(collideRestingFramed);

void traceTurnedBox(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tracePolyhedron({-5, 0.1, 0.05}, {1, 0, 0}, turnedA, 100));
}
BENCHMARK(traceTurnedBox);

} // namespace
} // namespace vesk
