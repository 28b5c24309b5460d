#pragma once

#include <cstdint>

#include "physics/events.h"
#include "physics/polyhedron.h"
#include "physics/vec3.h"

namespace vesk {

// Keeps the earliest hit of a box swept along `displacement` from `center`
// against piece `id`, the deeper one on a tie: the world's sweeps and the
// ecology's piece sweeps rank their candidates alike.
inline void keepNearest(TraceHit& result, double& depth, SweepHit const& s, std::uint32_t id, Vec3 center,
                        Vec3 displacement)
{
    if (s.hit && (s.time < result.distance || (s.time == result.distance && s.depth > depth))) {
        result.hit = true;
        result.piece = static_cast<std::int32_t>(id - 1);
        result.distance = s.time;
        result.point = center + displacement * s.time;
        result.normal = s.normal;
        depth = s.depth;
    }
}

} // namespace vesk
