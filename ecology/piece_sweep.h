#pragma once

#include <cstdint>
#include <vector>

#include "physics/cells.h"
#include "physics/physics.h"

namespace vesk {

// The earliest hit, on ties the deepest, of a box moving by `displacement`
// against the live matter pieces near its path: the same answer as
// `Physics::sweepBody`, found faster. A piece that the box stays clearly
// away from along one of the piece's own axes over the whole move cannot be
// hit and skips the full sweep test; the container's turning walls, whose
// bounds take in most of the inside, are the common case.
class PieceCandidates;
TraceHit sweepPieces(Physics const& physics, Polyhedron const& body, Vec3 displacement, double& depth,
                     PieceCandidates* memo);

// A box and its move, ready to be tested against many others for a clear
// separation: along one of the other box's own face axes it stays more than
// a small clearance outside the other from the start of the move to its
// end. Then no sweep or overlap test between the two can report a hit, and
// the exact test can be skipped.
class ClearOf {
public:
    ClearOf(Polyhedron const& moving, Vec3 displacement);
    bool apart(Polyhedron const& other) const;

private:
    Vec3 center;
    Vec3 displacement;
    Vec3 extent[3]; // the box's axes scaled by its half extents
    bool usable = false;
};

// The pieces `Physics::query` finds for a box, remembered by the world-grid
// cells the box reaches: the query's answer depends on those cells alone, so
// while the world's grid stays as it is the same cells give the same ids.
// The owner forgets the answer whenever the grid may have been rebuilt.
class PieceCandidates {
public:
    std::vector<std::uint32_t> const& find(Physics const& physics, Box const& box);
    void forget() { valid = false; }

private:
    std::vector<std::uint32_t> ids;
    CellRange cells;
    bool valid = false;
};

} // namespace vesk
