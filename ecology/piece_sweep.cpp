#include "ecology/piece_sweep.h"

#include <cmath>

namespace vesk {

namespace {

// Far wider than any rounding between this test and the sweep's own.
constexpr double clearance = 1e-3;

struct Extent {
    Vec3 x, y, z; // the box's axes scaled by its half extents
};

Extent extentOf(Polyhedron const& box)
{
    Quaternion const& q = box.orientation;
    return {q.rotate({box.halfExtents.x, 0.0, 0.0}), q.rotate({0.0, box.halfExtents.y, 0.0}),
            q.rotate({0.0, 0.0, box.halfExtents.z})};
}

// Whether the moving box stays more than `clearance` outside the piece's
// slab along one of the piece's face axes from the start of the move to its
// end. Not-a-number anywhere answers false, leaving the case to the sweep.
bool apartAlongPieceAxes(Extent const& moving, Vec3 center, Vec3 displacement, Polyhedron const& piece)
{
    Quaternion const& q = piece.orientation;
    double const norm = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    if (!(std::fabs(norm - 1.0) < 1e-9))
        return false;
    Vec3 const axes[3]{q.rotate({1.0, 0.0, 0.0}), q.rotate({0.0, 1.0, 0.0}), q.rotate({0.0, 0.0, 1.0})};
    double const halves[3]{piece.halfExtents.x, piece.halfExtents.y, piece.halfExtents.z};
    Vec3 const offset = center - piece.center;
    for (int k = 0; k < 3; ++k) {
        Vec3 const a = axes[k];
        double const reach = std::fabs(dot(a, moving.x)) + std::fabs(dot(a, moving.y)) + std::fabs(dot(a, moving.z)) +
                             std::fabs(halves[k]) + clearance;
        double const start = dot(offset, a);
        double const end = start + dot(displacement, a);
        if ((start > reach && end > reach) || (start < -reach && end < -reach))
            return true;
    }
    return false;
}

} // namespace

TraceHit sweepPieces(Physics const& physics, Polyhedron const& body, Vec3 displacement, double& depth)
{
    TraceHit result;
    result.distance = 1.0;
    depth = 0.0;
    Box const b = body.bounds();
    Vec3 const pad{0.001, 0.001, 0.001};
    Box const moved = unite(b, {b.min + displacement, b.max + displacement});
    Box const swept{moved.min - pad, moved.max + pad};
    Extent const extent = extentOf(body);
    for (std::uint32_t id : physics.query(swept)) {
        if (id == 0 || id > physics.pieces.size())
            continue; // a grid left stale by a shrunken list
        MatterPiece const& piece = physics.pieces[id - 1];
        if (!piece.alive || apartAlongPieceAxes(extent, body.center, displacement, piece))
            continue;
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

} // namespace vesk
