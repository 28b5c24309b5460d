#pragma once

#include <cstdint>

#include "ecology/pair_cache.h"
#include "ecology/piece_table.h"
#include "physics/physics.h"

namespace vesk {

// A box and its move, ready to be tested against many others for a clear
// separation: along one of the other box's own face axes it stays more than
// a small clearance outside the other from the start of the move to its
// end. Then no sweep or overlap test between the two can report a hit, and
// the exact test can be skipped.
class ClearOf {
public:
    // A disabled test never finds the boxes apart.
    ClearOf(Polyhedron const& moving, BoxFrame const& movingFrame, Vec3 displacement, bool enabled = true);
    bool apart(Polyhedron const& other, BoxFrame const& otherFrame) const;

private:
    Vec3 center;
    Vec3 displacement;
    Vec3 extent[3]; // the box's axes scaled by its half extents
    bool usable = false;
};

// The earliest hit, on ties the deepest, of a box moving by `displacement`
// against the live matter pieces near its path: the same answer as
// `Physics::sweepBody`, found faster. With a table (refreshed since the
// pieces last moved) the candidates and their bounds and frames come from
// it, and the pairs' axes from `pairs`. A piece that the box stays clearly
// away from (ClearOf) cannot be hit and skips the full sweep test; the
// container's turning walls, whose bounds take in most of the inside, are
// the common case. The box and its move come made ready by the caller;
// `clear` must be built from the same box and move.
TraceHit sweepPieces(Physics const& physics, PreparedSweep const& sweep, ClearOf const& clear, double& depth,
                     PieceTable* table, PairCache* pairs);

// Whether a box that stays put (`still`, with no displacement) overlaps a
// live piece by more than `allowance` on every axis: whether the sweep of
// the same box finds a hit deeper than the allowance, told without ranking
// the hits (every hit of a box that stays put comes at time 0, as deep as
// its least overlap, which is collide's depth).
bool overlapsPieces(Physics const& physics, PreparedSweep const& still, ClearOf const& clear, double allowance,
                    PieceTable& table, PairCache& pairs);

} // namespace vesk
