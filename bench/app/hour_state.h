#pragma once

// Habitats for the front end's benchmarks, grown through the controller's
// own ticks so that every organism and piece is one the program could hold.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "lab/lab.h"

namespace ombrel::bench {

// Releases newborn blocks quickly until the ecology holds `organisms`, then
// goes back to the parameters it had.
inline void releaseUntil(Lab& lab, std::size_t organisms)
{
    Settings const kept = lab.settings;
    lab.settings.releaseInterval = 0.1;
    lab.settings.releaseCount = 24;
    for (int k = 0; k < 3000 && lab.ecology.organisms.size() < organisms; ++k)
        lab.step();
    lab.settings = kept;
}

// The habitat after about an hour at the default parameters: some 290
// organisms come to rest, and 970 loose cubes of 0.2 to 0.5 m (the bones
// and fragments an hour leaves) lying on the floor, one to a cell of a
// 32 by 32 grid so that none starts inside another.
inline void hourAtDefaults(Lab& lab)
{
    std::uint32_t seed = 12345;
    auto uniform = [&seed](double low, double high) {
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<double>(seed >> 8) / 16777216.0;
    };
    double const cell = 44.0 / 32.0;
    for (int i = 0; i < 970; ++i) {
        vesk::MatterPiece cube;
        double const half = uniform(0.1, 0.25);
        double const slack = 0.5 * cell - half * std::sqrt(2.0);
        cube.halfExtents = {half, half, half};
        cube.center = {-22.0 + (i % 32 + 0.5) * cell + uniform(-slack, slack), half,
                       -22.0 + (i / 32 + 0.5) * cell + uniform(-slack, slack)};
        double const yaw = uniform(-3.14159, 3.14159);
        cube.orientation = {std::cos(yaw / 2), 0.0, std::sin(yaw / 2), 0.0};
        cube.color = {0.72, 0.73, 0.70};
        cube.bone = true;
        lab.physics.add(cube);
    }
    releaseUntil(lab, 290);
    for (int k = 0; k < 600; ++k) // ten seconds to come to rest
        lab.step();
}

} // namespace ombrel::bench
