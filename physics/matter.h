#pragma once

#include <cstdint>
#include <vector>

#include "physics/polyhedron.h"
#include "physics/vec3.h"

namespace vesk {

// One passive block of the world: walls, debris, fragments, remains.
// Its id is its list index + 1 until the next compaction.
struct MatterPiece : Polyhedron {
    std::uint64_t owner = 0;          // chunk or patch it belongs to; never interpreted
    double anchorHeight = 1e30;       // 1e29 or more: unset, groundLevel applies
    std::uint32_t id = 0;
    std::uint32_t reserved = 0xFFFFFFFFu;
    Vec3 color;
    bool alive = true;
    bool anchored = false;
    bool supported = false;           // computed by the load-path pass
    std::uint32_t generation = 0;     // splits behind this piece
    std::int32_t assembly = -1;
    double stress = 0.0;              // pascals
    double bondableAfter = 0.0;       // no resting bond before this world time
    double touchedAt = -1.0;          // negative: stamped with the world time by add
    bool asleep = false;
    bool bone = false;
    bool building = false;
};

// A glued face between two pieces; broken bonds stay listed until compaction.
struct Bond {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    double area = 0.0;
    double stress = 0.0;
    Vec3 point;
    Vec3 normal; // from first towards second
    bool intact = true;
};

// Bonded free pieces moving as one rigid body.
struct Assembly {
    std::vector<std::uint32_t> members;
    Vec3 center;
    Vec3 velocity;
    Vec3 angularVelocity;
    Vec3 inertia; // diagonal, world axes through the centre of mass
    double mass = 0.0;
    double restTime = 0.0;
    double activeSince = 0.0;
    bool asleep = false;
};

// Key of the unordered pair of piece ids {a, b} in `Physics::brokenPairs`:
// (smaller id << 32) | larger id.
inline std::uint64_t pairKey(std::uint32_t a, std::uint32_t b)
{
    return a < b ? (static_cast<std::uint64_t>(a) << 32) | b : (static_cast<std::uint64_t>(b) << 32) | a;
}

} // namespace vesk
