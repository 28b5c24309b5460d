// Drawing cost of one frame of outlined, filled quads on the window-sized
// surface: the renderer draws every face of a frame this way.

#include "app/platform/surface.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

namespace platform = ombrel::platform;

// Makes count quads from a fixed-seed linear congruential generator, so every run draws the same
// shapes. Each is a near-square with sides of 6 to 35 pixels and corners nudged by up to 7, 7 and
// 5 pixels; its first corner lies at x 362..1401 and y 112..711.
std::vector<std::array<platform::Point, 4>> quads(int count)
{
    std::vector<std::array<platform::Point, 4>> result;
    std::uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        // Shifting right by 8 drops the low bits, which cycle with short periods in a generator
        // with a power-of-two modulus.
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
    };
    for (int i = 0; i < count; ++i) {
        int const x = 362 + next(1040), y = 112 + next(600), size = 6 + next(30);
        result.push_back({{{x, y}, {x + size, y + next(8)}, {x + size - next(8), y + size}, {x - next(6), y + size}}});
    }
    return result;
}

void FrameOfOutlinedQuads(benchmark::State& state)
{
    platform::Surface surface(1440, 900);
    auto const faces = quads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        surface.fill({0, 0, 1440, 900}, platform::rgb(12, 23, 29));
        surface.setClip({362, 112, 1440, 746});
        for (std::size_t i = 0; i < faces.size(); ++i) {
            // The index is cut to 8 bits, so the red channel repeats every 256 faces.
            platform::Color const c = platform::rgb(static_cast<std::uint8_t>(i), 80, 140);
            surface.polygon(faces[i], c, c, 1);
        }
        surface.clearClip();
        // Reading a pixel keeps the drawing visible to the compiler, so it cannot be optimised
        // away.
        benchmark::DoNotOptimize(surface.pixel(700, 400));
    }
    // Counts one item per face drawn.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FrameOfOutlinedQuads)->Arg(3810)->Unit(benchmark::kMillisecond);

} // namespace
