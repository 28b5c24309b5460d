/*
 * Shared builders for the ecology tests. They cover a step of 1/60, axis-angle quaternions, cube
 * blocks and trees, bonds, wall pieces added to a Physics world, and box volume.
 */
#pragma once

#include <cmath>
#include <cstdint>

#include "ecology/ecology.h"
#include "physics/physics.h"

namespace vesk::testing {

constexpr double stepLength = 1.0 / 60.0;

// Uses the half-angle form, which yields a unit quaternion only when axis has length 1. For
// example, angle π about z gives (0, 0, 0, 1).
inline Quaternion turn(Vec3 axis, double angle)
{
    double const s = std::sin(angle / 2.0);
    return {std::cos(angle / 2.0), axis.x * s, axis.y * s, axis.z * s};
}

// A placed cube of the given half size, with energy equal to its volume
// (fill 1) and no bending unless asked for.
inline Organism cubeBlock(std::uint32_t id, Vec3 center, Ability ability, double half = 0.5)
{
    Organism o;
    o.id = id;
    o.kind = LifeKind::Block;
    o.ability = ability;
    o.center = center;
    o.halfExtents = {half, half, half};
    // Energy equals the volume 8h³, so the default half of 0.5 gives 1.0.
    o.energy = 8.0 * half * half * half;
    return o;
}

inline Organism tree(std::uint32_t id, Vec3 center, double half = 0.5, double food = 6.0)
{
    Organism o;
    o.id = id;
    o.kind = LifeKind::Tree;
    o.center = center;
    o.halfExtents = {half, half, half};
    o.food = food;
    return o;
}

inline BioBond bondBetween(std::uint32_t first, std::uint32_t second, double strength, Vec3 offset = {},
                           bool toMatter = false)
{
    BioBond b;
    b.first = first;
    b.second = second;
    b.toMatter = toMatter;
    b.active = true;
    b.strength = strength;
    b.offset = offset;
    return b;
}

inline std::uint32_t addWall(Physics& physics, Vec3 center, Vec3 half, bool anchored = true)
{
    MatterPiece piece;
    piece.center = center;
    piece.halfExtents = half;
    piece.anchored = anchored;
    // Returns the id from physics.add, which tests turn into a pieces index with id − 1.
    return physics.add(piece);
}

inline double volumeOf(Organism const& o) { return 8.0 * o.halfExtents.x * o.halfExtents.y * o.halfExtents.z; }

} // namespace vesk::testing
