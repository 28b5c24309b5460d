#pragma once

#include <cstdint>

#include "physics/vec3.h"

namespace vesk {

// Result of a ray or swept-box query against the world.
struct TraceHit {
    std::int32_t piece = -1; // index into pieces (id - 1)
    double distance = 0.0;   // ray: distance; sweep: fraction of the displacement
    Vec3 point;              // ray: hit point; sweep: centre of the box at impact
    Vec3 normal;             // ray: outward face normal; sweep: from the piece towards the box
    bool hit = false;
};

// One localised blow on one piece.
struct Impact {
    Vec3 point;
    Vec3 impulse;          // newton-seconds
    double energy = 0.0;   // joules available for fracture
    double duration = 0.0; // seconds
    double area = 0.0;     // m²
    double radius = 0.0;   // fall-off distance, metres
    bool opensWindow = false;
};

// A noise the world's bodies would make; recorded, never played.
struct CollisionSound {
    Vec3 position;
    double pitch = 0.0;
    double strength = 0.0;
    double duration = 0.0;
    bool fractured = false;
    double impulse = 0.0;
    std::int32_t kind = 0; // 0 contact or impact, 1 scraping, 2 rushing
};

} // namespace vesk
