#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "earth/hash.h"
#include "physics/quaternion.h"
#include "physics/vec3.h"

namespace vesk {

// The six unit face normals of a block. Face number = axis * 2, plus 1 for
// the negative side; bit k of a face mask stands for face k.
inline constexpr std::array<Vec3, 6> faces{
    Vec3{1.0, 0.0, 0.0}, Vec3{-1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0},
    Vec3{0.0, -1.0, 0.0}, Vec3{0.0, 0.0, 1.0}, Vec3{0.0, 0.0, -1.0},
};

// Each component in [-1, 1), from three consecutive seeds.
inline Vec3 randomVector(std::uint32_t seed)
{
    return {2.0 * randomUnit(seed) - 1.0, 2.0 * randomUnit(seed + 1u) - 1.0, 2.0 * randomUnit(seed + 2u) - 1.0};
}

// A rotation drawn uniformly over all rotations by the subgroup method.
inline Quaternion randomRotation(std::uint32_t seed)
{
    constexpr double twoPi = 6.283185307179586;
    double const u0 = randomUnit(seed);
    double const a1 = twoPi * randomUnit(seed + 1u);
    double const a2 = twoPi * randomUnit(seed + 2u);
    double const s0 = std::sqrt(u0);
    double const s1 = std::sqrt(1.0 - u0);
    return {s0 * std::cos(a2), s1 * std::sin(a1), s1 * std::cos(a1), s0 * std::sin(a2)};
}

} // namespace vesk
