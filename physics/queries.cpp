#include <algorithm>
#include <cmath>

#include "physics/cells.h"
#include "physics/face_contact.h"
#include "physics/nearest_hit.h"
#include "physics/physics.h"

namespace vesk {

namespace {

constexpr double segmentLength = 32.0; // one grid cell, so every segment's query box stays small
constexpr double segmentPad = 0.01;

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Narrows [t0, t1] to the parameters at which origin + direction t lies in
// box; false when nothing is left.
bool clipRay(Vec3 origin, Vec3 direction, Box const& box, double& t0, double& t1)
{
    double const o[3] = {origin.x, origin.y, origin.z};
    double const d[3] = {direction.x, direction.y, direction.z};
    double const lo[3] = {box.min.x, box.min.y, box.min.z};
    double const hi[3] = {box.max.x, box.max.y, box.max.z};
    for (int k = 0; k < 3; ++k) {
        if (d[k] == 0.0) {
            if (o[k] < lo[k] || o[k] > hi[k]) return false;
            continue;
        }
        double a = (lo[k] - o[k]) / d[k];
        double b = (hi[k] - o[k]) / d[k];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    return t0 <= t1;
}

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
    if (inverted(swept)) return result; // nothing meets it, and its cell estimate would mislead
    PreparedSweep const sweep(body, displacement);
    for (std::uint32_t id : query(swept)) {
        if (id > pieces.size()) continue; // a grid left stale by a shrunken list
        MatterPiece const& piece = pieces[id - 1];
        if (!piece.alive) continue;
        keepNearest(result, depth, sweep.against(piece), id, body.center, displacement);
    }
    return result;
}

TraceHit Physics::trace(Vec3 origin, Vec3 direction, double maxDistance) const
{
    TraceHit result;
    result.distance = maxDistance;
    traceQueries = 0;
    // An unbounded ray would be walked segment after segment for ever; a ray
    // without a direction or a finite start has nothing to walk along.
    if (!std::isfinite(maxDistance) || maxDistance <= 0.0) return result;
    if (!finite(origin) || !finite(direction) || direction == Vec3{}) return result;

    std::vector<std::uint32_t> candidates;
    gatherRayCandidates(origin, direction, maxDistance, candidates);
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

// The ray is walked in segments of 32 units of its parameter, each queried
// by the box of its end points grown by 0.01. A piece the ray hits is found
// by the segment holding the hit point, in whose cells the piece is
// registered; so any candidate list holding every piece registered near the
// ray finds the same nearest hit, and only the walk's cost is chosen here:
// - segments too large for the grid, or a ray leaving the grid's reach: the
//   pieces whose present bounds meet the ray's box, as those segments' scans
//   would find them;
// - otherwise the segments that can reach a registered cell (the others
//   find nothing), merged while they are much shorter than a cell, or,
//   when those would still be many, every registered piece whose cells the
//   ray crosses.
void Physics::gatherRayCandidates(Vec3 origin, Vec3 direction, double maxDistance,
                                  std::vector<std::uint32_t>& out) const
{
    Vec3 const pad{segmentPad, segmentPad, segmentPad};
    Vec3 const end = origin + direction * maxDistance;
    Box const line = unite({origin, origin}, {end, end});
    Box const ray{line.min - pad, line.max + pad};
    Vec3 const firstEnd = origin + direction * std::min(segmentLength, maxDistance);
    Box const first = unite({origin, origin}, {firstEnd, firstEnd});
    if (!worldGridWalks(Box{first.min - pad, first.max + pad})) {
        for (MatterPiece const& piece : pieces)
            if (piece.alive && overlaps(piece.bounds(), ray)) out.push_back(piece.id);
        return;
    }
    if (!withinWorldGrid(ray)) {
        // Segments out of reach scan the list; only pieces the grid does not
        // hold can be found there.
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            bool const held = i < registeredCells.size() && !isEmpty(registeredCells[i]);
            if (!held && pieces[i].alive && overlaps(pieces[i].bounds(), ray)) out.push_back(pieces[i].id);
        }
    }
    if (isEmpty(gridExtent)) return;

    // Where the ray can meet a registered cell, with a margin for rounding.
    double const side = 1.0 / worldCellScale;
    double const slack = segmentPad + 1.0;
    auto metres = [side, slack](CellRange const& r) {
        return Box{{static_cast<double>(r.x0) * side - slack, static_cast<double>(r.y0) * side - slack,
                    static_cast<double>(r.z0) * side - slack},
                   {(static_cast<double>(r.x1) + 1.0) * side + slack, (static_cast<double>(r.y1) + 1.0) * side + slack,
                    (static_cast<double>(r.z1) + 1.0) * side + slack}};
    };
    double t0 = 0.0;
    double t1 = maxDistance;
    if (!clipRay(origin, direction, metres(gridExtent), t0, t1)) return;

    double const segments = std::ceil(maxDistance / segmentLength);
    double const firstSegment = std::max(0.0, std::floor(t0 / segmentLength) - 1.0);
    double const lastSegment = std::min(segments - 1.0, std::floor(t1 / segmentLength) + 1.0);
    // Segments shorter than a cell on every axis are merged: a merged box
    // holds the boxes of its segments, since the ray's points move
    // monotonically along each axis.
    double const reach = std::max({std::fabs(direction.x), std::fabs(direction.y), std::fabs(direction.z)});
    double const merged = reach < 1.0 ? std::min(std::floor(1.0 / reach), 1e300) : 1.0;
    double const groups = std::ceil((lastSegment - firstSegment + 1.0) / merged);

    if (groups <= 64.0 + static_cast<double>(registeredCells.size()) / 4.0) {
        auto const count = static_cast<std::uint64_t>(groups);
        for (std::uint64_t g = 0; g < count; ++g) {
            double const from = firstSegment + static_cast<double>(g) * merged;
            double const to = std::min(firstSegment + static_cast<double>(g + 1) * merged, lastSegment + 1.0);
            Vec3 const a = origin + direction * (from * segmentLength);
            Vec3 const e = origin + direction * std::min(to * segmentLength, maxDistance);
            Box const segment = unite({a, a}, {e, e});
            std::vector<std::uint32_t> const ids = query(Box{segment.min - pad, segment.max + pad});
            ++traceQueries;
            out.insert(out.end(), ids.begin(), ids.end());
        }
        return;
    }
    for (std::size_t i = 0; i < registeredCells.size(); ++i) {
        if (isEmpty(registeredCells[i])) continue;
        double a = 0.0;
        double b = maxDistance;
        if (clipRay(origin, direction, metres(registeredCells[i]), a, b))
            out.push_back(static_cast<std::uint32_t>(i + 1));
    }
}

} // namespace vesk
