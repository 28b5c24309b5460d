#pragma once

#include <cstddef>

#include "physics/vec3.h"

namespace ombrel {

// The container: a cube of inner half size 24 m about its centre, walled by
// the physics world's pieces 1 to 6.
inline constexpr vesk::Vec3 containerCenter{0.0, 24.0, 0.0};
inline constexpr double containerHalf = 24.0;
inline constexpr std::size_t wallCount = 6;

// The container angle one tick later at `spin` degrees per second, kept in
// [-pi, pi]. The spin is reduced by one full turn per tick (21600 degrees
// per second) first so the sum stays small.
double turnedAngle(double angle, double spin);

} // namespace ombrel
