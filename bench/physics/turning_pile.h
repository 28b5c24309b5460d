#pragma once

#include <cmath>

#include "earth/hash.h"
#include "physics/physics.h"

namespace vesk::bench {

// The laboratory's scene: cubes of 0.3 to 1 m dropped into a closed 48 m box
// of six anchored walls that turns 5° per second about the vertical.

inline constexpr double tick = 1.0 / 60.0;
inline constexpr double spin = 5.0 * 3.14159265358979323846 / 180.0; // rad/s about the vertical
inline constexpr double inside = 24.0;                                // half of the 48 m box

// The container's six anchored walls, in their unturned poses.
struct Wall {
    Vec3 center;
    Vec3 half;
};

inline constexpr Wall walls[6] = {
    {{0, -inside - 0.5, 0}, {inside + 1, 0.5, inside + 1}}, {{0, inside + 0.5, 0}, {inside + 1, 0.5, inside + 1}},
    {{-inside - 0.5, 0, 0}, {0.5, inside, inside + 1}},     {{inside + 0.5, 0, 0}, {0.5, inside, inside + 1}},
    {{0, 0, -inside - 0.5}, {inside, inside, 0.5}},         {{0, 0, inside + 0.5}, {inside, inside, 0.5}},
};

// Turns the walls to the world's time, as the laboratory does before every step.
inline void turnWalls(Physics& world)
{
    double const angle = spin * world.time;
    Quaternion const turn{std::cos(angle / 2), 0, std::sin(angle / 2), 0};
    for (int i = 0; i < 6; ++i) {
        MatterPiece& wall = world.pieces[static_cast<std::size_t>(i)];
        wall.center = turn.rotate(walls[i].center);
        wall.orientation = turn;
        wall.angularVelocity = {0, spin, 0};
        wall.velocity = cross(wall.angularVelocity, wall.center);
    }
    world.motionDeadline = world.time + 10.0;
    world.refreshTopology();
}

// Layers of 16 × 16 cubes 2.5 m apart, dropped from the middle of the box.
// A pile too tall for that (more than ten layers) fills the box from the
// floor up instead, so that every cube starts inside it.
inline Physics pileWorld(int count)
{
    Physics world;
    for (Wall const& w : walls) {
        MatterPiece wall;
        wall.center = w.center;
        wall.halfExtents = w.half;
        wall.anchored = true;
        world.add(wall);
    }
    int const layers = (count + 255) / 256;
    double const bottom = layers > 10 ? -inside + 1.5 : 0.0;
    for (int i = 0; i < count; ++i) {
        auto const seed = static_cast<std::uint32_t>(i);
        double const edge = 0.3 + 0.7 * randomUnit(seed * 4 + 1);
        MatterPiece piece;
        piece.halfExtents = {edge / 2, edge / 2, edge / 2};
        piece.center = {-18.75 + 2.5 * (i % 16), bottom + 2.5 * (i / 256), -18.75 + 2.5 * ((i / 16) % 16)};
        double const a = 3.0 * randomUnit(seed * 4 + 2);
        piece.orientation = {std::cos(a / 2), std::sin(a / 2) * 0.6, 0, std::sin(a / 2) * 0.8};
        piece.angularVelocity = {randomUnit(seed * 4 + 3) - 0.5, 0, 0};
        world.add(piece);
    }
    return world;
}

inline void advance(Physics& world, int steps)
{
    for (int i = 0; i < steps; ++i) {
        turnWalls(world);
        world.step(tick);
    }
}

} // namespace vesk::bench
