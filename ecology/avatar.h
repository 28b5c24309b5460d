#pragma once

#include <cmath>

#include "physics/polyhedron.h"
#include "physics/quaternion.h"
#include "physics/vec3.h"

namespace vesk {

// The direction against gravity; zero without gravity.
inline Vec3 upFrom(Vec3 gravity)
{
    double const g = length(gravity);
    if (g > 1e-9)
        return gravity * (-1.0 / g);
    return {};
}

// The immovable upright box standing with its feet at the avatar position,
// turned about z only so that it stays upright under a tilted gravity.
inline Polyhedron avatarBox(Vec3 avatar, Vec3 up)
{
    Polyhedron box;
    box.center = avatar + up * 0.9;
    box.halfExtents = {0.32, 0.9, 0.32};
    double const a = std::atan2(-up.x, up.y);
    box.orientation = {std::cos(a / 2.0), 0.0, 0.0, std::sin(a / 2.0)};
    return box;
}

} // namespace vesk
