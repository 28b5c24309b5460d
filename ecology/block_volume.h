#pragma once

#include <cmath>

#include "ecology/organism.h"

namespace vesk {

inline double blockVolume(Organism const& organism)
{
    Vec3 const h = organism.halfExtents;
    return 8.0 * h.x * h.y * h.z;
}

// Energy per volume clamped to [0, 1]. A structure without volume, or whose
// ratio is not a number, has none: it pushes, bites and shares nothing.
inline double fillOf(double energy, double volume)
{
    if (!(volume > 0.0))
        return 0.0;
    double const ratio = energy / volume;
    if (std::isnan(ratio))
        return 0.0;
    return ratio < 0.0 ? 0.0 : (ratio > 1.0 ? 1.0 : ratio);
}

// Energy never goes below zero (nor stays not a number).
inline double atLeastZero(double energy) { return energy > 0.0 ? energy : 0.0; }

} // namespace vesk
