#pragma once

#include <cmath>

#include "earth/earth_model.h"
#include "ecology/ecology.h"
#include "physics/physics.h"

namespace vesk {

// Reaches the motion step's private steps.
struct EcologyTestAccess {
    static void place(Ecology& ecology, std::uint64_t index, Physics const& physics, Vec3 avatar)
    {
        ecology.place(index, physics, avatar);
    }
    static void convertBones(Ecology& ecology, Physics& physics) { ecology.convertBones(physics); }
};

namespace testing {

// Far from everything the tests build.
inline constexpr Vec3 farAvatar{500.0, 0.0, 500.0};

// One planet model for all tests: building it takes milliseconds.
inline EarthModel const& earth()
{
    static EarthModel const model;
    return model;
}

// Blocks that only move: no thrust, no bonds, no feeding, no metabolism.
inline Ecology quiet()
{
    Ecology ecology;
    ecology.thrustScale = 0.0;
    ecology.metabolismScale = 0.0;
    ecology.adhesionMask = 0;
    return ecology;
}

// An anchored piece, registered in the grid at once.
inline std::uint32_t addWall(Physics& physics, Vec3 center, Vec3 half)
{
    MatterPiece piece;
    piece.center = center;
    piece.halfExtents = half;
    piece.anchored = true;
    std::uint32_t const id = physics.add(piece);
    physics.rebuildGrid();
    return id;
}

// Default gravity and one anchored floor whose top face is y = 0.
inline Physics floorWorld()
{
    Physics physics;
    addWall(physics, {0.0, -0.5, 0.0}, {40.0, 0.5, 40.0});
    return physics;
}

inline Organism block(std::uint32_t id, Vec3 center, Vec3 half = {0.5, 0.5, 0.5},
                      Ability ability = Ability::Propulsion)
{
    Organism o;
    o.id = id;
    o.kind = LifeKind::Block;
    o.center = center;
    o.halfExtents = half;
    o.ability = ability;
    return o;
}

inline Organism ofKind(LifeKind kind, std::uint32_t id, Vec3 center, Vec3 half)
{
    Organism o = block(id, center, half);
    o.kind = kind;
    return o;
}

inline BioBond bond(std::uint32_t first, std::uint32_t second, double strength, bool toMatter = false)
{
    BioBond b;
    b.first = first;
    b.second = second;
    b.toMatter = toMatter;
    b.strength = strength;
    return b;
}

// The quaternion turning by `angle` radians about the unit `axis`.
inline Quaternion turn(Vec3 axis, double angle)
{
    double const s = std::sin(angle / 2.0);
    return {std::cos(angle / 2.0), axis.x * s, axis.y * s, axis.z * s};
}

} // namespace testing
} // namespace vesk
