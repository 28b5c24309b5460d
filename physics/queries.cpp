#include <algorithm>
#include <cmath>

#include "physics/face_contact.h"
#include "physics/physics.h"

namespace vesk {

namespace {

constexpr double segmentLength = 32.0; // one grid cell, so every segment's query box stays small

} // namespace

TraceHit Physics::sweepBody(Polyhedron const& body, Vec3 displacement, double& depth) const
{
    TraceHit result;
    result.distance = 1.0;
    depth = 0.0;
    Box const b = body.bounds();
    Vec3 const pad{0.001, 0.001, 0.001};
    Box const moved = unite(b, {b.min + displacement, b.max + displacement});
    Box const swept{moved.min - pad, moved.max + pad};
    for (std::uint32_t id : query(swept)) {
        if (id > pieces.size()) continue; // a grid left stale by a shrunken list
        MatterPiece const& piece = pieces[id - 1];
        if (!piece.alive) continue;
        SweepHit const s = sweepPolyhedra(body, displacement, piece);
        if (s.hit && (s.time < result.distance || (s.time == result.distance && s.depth > depth))) {
            result.hit = true;
            result.piece = static_cast<std::int32_t>(id - 1);
            result.distance = s.time;
            result.point = body.center + displacement * s.time;
            result.normal = s.normal;
            depth = s.depth;
        }
    }
    return result;
}

TraceHit Physics::trace(Vec3 origin, Vec3 direction, double maxDistance) const
{
    TraceHit result;
    result.distance = maxDistance;
    // An unbounded ray would be walked segment after segment for ever.
    if (!std::isfinite(maxDistance) || maxDistance <= 0.0) return result;

    std::vector<std::uint32_t> candidates;
    Vec3 const pad{0.01, 0.01, 0.01};
    for (double s = 0.0; s < maxDistance; s += segmentLength) {
        Vec3 const a = origin + direction * s;
        Vec3 const e = origin + direction * std::min(s + segmentLength, maxDistance);
        Box const segment = unite({a, a}, {e, e});
        std::vector<std::uint32_t> const ids = query(Box{segment.min - pad, segment.max + pad});
        candidates.insert(candidates.end(), ids.begin(), ids.end());
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    for (std::uint32_t id : candidates) {
        if (id > pieces.size()) continue;
        MatterPiece const& piece = pieces[id - 1];
        if (!piece.alive) continue;
        double const t = tracePolyhedron(origin, direction, piece, result.distance);
        if (t >= 0.0 && t < result.distance) {
            result.hit = true;
            result.piece = static_cast<std::int32_t>(id - 1);
            result.distance = t;
            result.point = origin + direction * t;
            result.normal = nearestFaceNormal(piece, result.point, false);
        }
    }
    return result;
}

} // namespace vesk
