#pragma once

#include <cstdint>

#include "physics/polyhedron.h"
#include "physics/vec3.h"

namespace vesk {

// An organism's box mirrored into the world for one step.
struct ExternalCollider {
    std::uint32_t organism = 0;
    Polyhedron shape;
};

// What the world's pieces did to an organism's box during the last step.
struct ExternalImpulse {
    std::uint32_t organism = 0;
    Vec3 impulse;       // newton-seconds
    double speed = 0.0; // approach speed along the contact normal
};

} // namespace vesk
