#include "ecology/piece_sweep.h"

#include <algorithm>
#include <cmath>

#include "physics/nearest_hit.h"

namespace vesk {

namespace {

// Far wider than any rounding between this test and the sweep's own.
constexpr double clearance = 1e-3;

} // namespace

namespace {

bool unit(Quaternion const& r)
{
    return std::fabs(r.w * r.w + r.x * r.x + r.y * r.y + r.z * r.z - 1.0) < 1e-9;
}

// The rotation's images of the x, y and z axes, read off its matrix.
void frame(Quaternion const& q, Vec3 (&axes)[3])
{
    double const xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    double const xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    double const wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    axes[0] = {1.0 - 2.0 * (yy + zz), 2.0 * (xy + wz), 2.0 * (xz - wy)};
    axes[1] = {2.0 * (xy - wz), 1.0 - 2.0 * (xx + zz), 2.0 * (yz + wx)};
    axes[2] = {2.0 * (xz + wy), 2.0 * (yz - wx), 1.0 - 2.0 * (xx + yy)};
}

} // namespace

ClearOf::ClearOf(Polyhedron const& moving, Vec3 move, bool enabled) : center(moving.center), displacement(move)
{
    // Rotations that are not unit (or not numbers) are left to the exact tests.
    usable = enabled && unit(moving.orientation);
    Vec3 axes[3];
    frame(moving.orientation, axes);
    extent[0] = axes[0] * moving.halfExtents.x;
    extent[1] = axes[1] * moving.halfExtents.y;
    extent[2] = axes[2] * moving.halfExtents.z;
}

bool ClearOf::apart(Polyhedron const& other) const
{
    if (!usable || !unit(other.orientation))
        return false;
    Vec3 axes[3];
    frame(other.orientation, axes);
    double const halves[3]{other.halfExtents.x, other.halfExtents.y, other.halfExtents.z};
    Vec3 const offset = center - other.center;
    for (int k = 0; k < 3; ++k) {
        Vec3 const a = axes[k];
        double const reach = std::fabs(dot(a, extent[0])) + std::fabs(dot(a, extent[1])) +
                             std::fabs(dot(a, extent[2])) + std::fabs(halves[k]) + clearance;
        double const start = dot(offset, a);
        double const end = start + dot(displacement, a);
        // NaN fails both comparisons and leaves the case to the exact test.
        if ((start > reach && end > reach) || (start < -reach && end < -reach))
            return true;
    }
    return false;
}

void PieceCandidates::forget()
{
    answerCount = 0;
    nextAnswer = 0;
    indexed = false;
}

std::vector<std::uint32_t> const& PieceCandidates::listed(Physics const& physics, Box const& box)
{
    CellRange const c = worldCells(box);
    for (std::size_t k = 0; k < answerCount; ++k) {
        CellRange const& a = answers[k].cells;
        if (a.x0 == c.x0 && a.x1 == c.x1 && a.y0 == c.y0 && a.y1 == c.y1 && a.z0 == c.z0 && a.z1 == c.z1)
            return answers[k].ids;
    }
    // Taken in turn: a few dozen blocks of cells cover a whole container.
    Answer& slot = answers[nextAnswer];
    nextAnswer = (nextAnswer + 1) % answers.size();
    answerCount = std::max(answerCount, nextAnswer == 0 ? answers.size() : nextAnswer);
    slot.cells = c;
    slot.ids = physics.query(box);
    return slot.ids;
}

void PieceCandidates::index(Physics const& physics)
{
    std::size_t const n = physics.pieces.size();
    bounds.resize(n);
    live.assign(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        MatterPiece const& piece = physics.pieces[k];
        if (!piece.alive)
            continue;
        live[k] = 1;
        bounds[k] = piece.bounds();
    }
    fine.rebuild(bounds, live);
    indexed = true;
}

std::vector<std::uint32_t> const& PieceCandidates::find(Physics const& physics, Box const& box)
{
    if (!worldGridWalks(box)) {
        // A box the world scans its list for depends on the pieces themselves.
        out = physics.query(box);
        return out;
    }
    std::vector<std::uint32_t> const& ids = listed(physics, box);
    if (!indexed || fine.filedCount() != physics.pieces.size())
        index(physics);
    fine.near(box, nearby);
    out.clear();
    for (std::uint32_t k : nearby) {
        std::uint32_t const id = k + 1;
        if (overlaps(bounds[k], box) && std::binary_search(ids.begin(), ids.end(), id))
            out.push_back(id);
    }
    return out;
}

TraceHit sweepPieces(Physics const& physics, Polyhedron const& body, Vec3 displacement, double& depth,
                     PieceCandidates* memo)
{
    return sweepPieces(physics, PreparedSweep(body, displacement), ClearOf(body, displacement), depth, memo);
}

TraceHit sweepPieces(Physics const& physics, PreparedSweep const& sweep, ClearOf const& clear, double& depth,
                     PieceCandidates* memo)
{
    Polyhedron const& body = sweep.moving;
    Vec3 const displacement = sweep.displacement;
    TraceHit result;
    result.distance = 1.0;
    depth = 0.0;
    Vec3 const pad{0.001, 0.001, 0.001};
    Box const swept{sweep.swept.min - pad, sweep.swept.max + pad};
    std::vector<std::uint32_t> fresh;
    if (!memo)
        fresh = physics.query(swept);
    for (std::uint32_t id : memo ? memo->find(physics, swept) : fresh) {
        if (id == 0 || id > physics.pieces.size())
            continue; // a grid left stale by a shrunken list
        MatterPiece const& piece = physics.pieces[id - 1];
        if (!piece.alive || clear.apart(piece))
            continue;
        keepNearest(result, depth, sweep.against(piece), id, body.center, displacement);
    }
    return result;
}

} // namespace vesk
