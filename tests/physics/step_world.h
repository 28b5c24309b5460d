#pragma once

#include "physics/physics.h"

namespace vesk::testing {

inline MatterPiece block(Vec3 center, Vec3 half, Vec3 velocity = {}, bool anchored = false)
{
    MatterPiece piece;
    piece.center = center;
    piece.halfExtents = half;
    piece.velocity = velocity;
    piece.anchored = anchored;
    piece.color = {0.5, 0.5, 0.5};
    return piece;
}

inline MatterPiece cube(Vec3 center, Vec3 velocity = {}) { return block(center, {0.5, 0.5, 0.5}, velocity); }

// A world without drag, damping or gravity unless the test adds them back.
inline void frictionless(Physics& world)
{
    world.setGravity({});
    world.linearDrag = 0.0;
    world.angularDrag = 0.0;
    world.contactLinearDamping = 0.0;
    world.contactAngularDamping = 0.0;
}

} // namespace vesk::testing
