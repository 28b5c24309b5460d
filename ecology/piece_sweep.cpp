#include "ecology/piece_sweep.h"

#include <cmath>

namespace vesk {

namespace {

// Far wider than any rounding between this test and the sweep's own.
constexpr double clearance = 1e-3;

} // namespace

bool apartAlongAxesOf(Polyhedron const& moving, Vec3 displacement, Polyhedron const& other)
{
    Quaternion const& q = other.orientation;
    Quaternion const& m = moving.orientation;
    // Rotations that are not unit (or not numbers) are left to the exact test.
    auto unit = [](Quaternion const& r) { return std::fabs(r.w * r.w + r.x * r.x + r.y * r.y + r.z * r.z - 1.0) < 1e-9; };
    if (!unit(q) || !unit(m))
        return false;
    Vec3 const mx = m.rotate({moving.halfExtents.x, 0.0, 0.0});
    Vec3 const my = m.rotate({0.0, moving.halfExtents.y, 0.0});
    Vec3 const mz = m.rotate({0.0, 0.0, moving.halfExtents.z});
    Vec3 const axes[3]{q.rotate({1.0, 0.0, 0.0}), q.rotate({0.0, 1.0, 0.0}), q.rotate({0.0, 0.0, 1.0})};
    double const halves[3]{other.halfExtents.x, other.halfExtents.y, other.halfExtents.z};
    Vec3 const offset = moving.center - other.center;
    for (int k = 0; k < 3; ++k) {
        Vec3 const a = axes[k];
        double const reach =
            std::fabs(dot(a, mx)) + std::fabs(dot(a, my)) + std::fabs(dot(a, mz)) + std::fabs(halves[k]) + clearance;
        double const start = dot(offset, a);
        double const end = start + dot(displacement, a);
        if ((start > reach && end > reach) || (start < -reach && end < -reach))
            return true;
    }
    return false;
}

std::vector<std::uint32_t> const& PieceCandidates::find(Physics const& physics, Box const& box)
{
    if (worldGridWalks(box)) {
        CellRange const c = worldCells(box);
        if (valid && c.x0 == cells.x0 && c.x1 == cells.x1 && c.y0 == cells.y0 && c.y1 == cells.y1 &&
            c.z0 == cells.z0 && c.z1 == cells.z1)
            return ids;
        cells = c;
        ids = physics.query(box);
        valid = true;
        return ids;
    }
    // A box the grid scans the list for depends on the pieces themselves.
    valid = false;
    ids = physics.query(box);
    return ids;
}

TraceHit sweepPieces(Physics const& physics, Polyhedron const& body, Vec3 displacement, double& depth,
                     PieceCandidates* memo)
{
    TraceHit result;
    result.distance = 1.0;
    depth = 0.0;
    Box const b = body.bounds();
    Vec3 const pad{0.001, 0.001, 0.001};
    Box const moved = unite(b, {b.min + displacement, b.max + displacement});
    Box const swept{moved.min - pad, moved.max + pad};
    std::vector<std::uint32_t> fresh;
    if (!memo)
        fresh = physics.query(swept);
    for (std::uint32_t id : memo ? memo->find(physics, swept) : fresh) {
        if (id == 0 || id > physics.pieces.size())
            continue; // a grid left stale by a shrunken list
        MatterPiece const& piece = physics.pieces[id - 1];
        if (!piece.alive || apartAlongAxesOf(body, displacement, piece))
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
