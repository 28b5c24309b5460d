#include "ecology/piece_sweep.h"

#include <cmath>
#include <span>
#include <vector>

#include "physics/nearest_hit.h"

namespace vesk {

namespace {

// Far wider than any rounding between this test and the sweep's own.
constexpr double clearance = 1e-3;

} // namespace

ClearOf::ClearOf(Polyhedron const& moving, BoxFrame const& movingFrame, Vec3 move, bool enabled)
    : center(moving.center), displacement(move)
{
    // Rotations that are not unit (or not numbers) are left to the exact tests.
    usable = enabled && movingFrame.rigid;
    extent[0] = movingFrame.axis[0] * moving.halfExtents.x;
    extent[1] = movingFrame.axis[1] * moving.halfExtents.y;
    extent[2] = movingFrame.axis[2] * moving.halfExtents.z;
}

bool ClearOf::apart(Polyhedron const& other, BoxFrame const& otherFrame) const
{
    if (!usable || !otherFrame.rigid)
        return false;
    Vec3 const offset = center - other.center;
    // Every axis is worked out: one branch on the answer instead of one on
    // each axis, which the candidate loops cannot predict.
    auto const outside = [&](Vec3 a, double half) {
        double const reach = std::fabs(dot(a, extent[0])) + std::fabs(dot(a, extent[1])) +
                             std::fabs(dot(a, extent[2])) + std::fabs(half) + clearance;
        double const start = dot(offset, a);
        double const end = start + dot(displacement, a);
        // NaN fails every comparison and leaves the case to the exact test.
        return ((start > reach) & (end > reach)) | ((start < -reach) & (end < -reach));
    };
    return outside(otherFrame.axis[0], other.halfExtents.x) | outside(otherFrame.axis[1], other.halfExtents.y) |
           outside(otherFrame.axis[2], other.halfExtents.z);
}

namespace {

// Hands `visit` every live piece near the sweep's path that it may touch,
// in ascending id order, with the piece's frame, until `visit` says stop:
// the candidates of `Physics::sweepBody`, less those whose bounds miss the
// path and those the box stays clear of.
template <class Visit>
void eachPieceNear(Physics const& physics, PreparedSweep const& sweep, ClearOf const& clear, PieceTable* table,
                   Visit visit)
{
    Vec3 const pad{0.001, 0.001, 0.001};
    Box const swept{sweep.swept.min - pad, sweep.swept.max + pad};
    std::vector<std::uint32_t> fresh;
    if (!table)
        fresh = physics.query(swept);
    std::span<std::uint32_t const> const ids = table ? table->candidates(physics, swept, sweep.swept) : fresh;
    BoxFrame own;
    for (std::uint32_t id : ids) {
        if (id == 0 || id > physics.pieces.size())
            continue; // a grid left stale by a shrunken list
        MatterPiece const& piece = physics.pieces[id - 1];
        // The sweep's own first test, on bounds worked out once.
        if (!overlaps(sweep.swept, table ? table->bounds(id) : piece.bounds()) || !piece.alive)
            continue;
        if (!table)
            own = frameOf(piece);
        BoxFrame const& frame = table ? table->frame(id) : own;
        if (!clear.apart(piece, frame) && !visit(id, piece, frame))
            return;
    }
}

} // namespace

TraceHit sweepPieces(Physics const& physics, PreparedSweep const& sweep, ClearOf const& clear, double& depth,
                     PieceTable* table, PairCache* pairs)
{
    Polyhedron const& body = sweep.moving;
    TraceHit result;
    result.distance = 1.0;
    depth = 0.0;
    eachPieceNear(physics, sweep, clear, table, [&](std::uint32_t id, MatterPiece const& piece, BoxFrame const& frame) {
        SweepHit const hit = table ? sweep.againstMeeting(piece, pairs->axes(body, sweep.frame, piece, frame))
                                   : sweep.againstMeeting(piece, frame);
        keepNearest(result, depth, hit, id, body.center, sweep.displacement);
        return true;
    });
    return result;
}

bool overlapsPieces(Physics const& physics, PreparedSweep const& still, ClearOf const& clear, double allowance,
                    PieceTable& table, PairCache& pairs)
{
    bool found = false;
    eachPieceNear(physics, still, clear, &table, [&](std::uint32_t, MatterPiece const& piece, BoxFrame const& frame) {
        Contact contact;
        found = collideDepth(still.moving, piece, pairs.axes(still.moving, still.frame, piece, frame), contact) &&
                contact.depth > allowance;
        return !found;
    });
    return found;
}

} // namespace vesk
