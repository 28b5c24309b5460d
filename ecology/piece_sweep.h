#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ecology/motion_grid.h"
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
class ClearOf;
// The same, with the box and its move already made ready by the caller;
// `clear` must be enabled and built from the same box and move.
TraceHit sweepPieces(Physics const& physics, PreparedSweep const& sweep, ClearOf const& clear, double& depth,
                     PieceCandidates* memo);

// A box and its move, ready to be tested against many others for a clear
// separation: along one of the other box's own face axes it stays more than
// a small clearance outside the other from the start of the move to its
// end. Then no sweep or overlap test between the two can report a hit, and
// the exact test can be skipped.
class ClearOf {
public:
    // A disabled test never finds the boxes apart.
    ClearOf(Polyhedron const& moving, Vec3 displacement, bool enabled = true);
    bool apart(Polyhedron const& other) const;

private:
    Vec3 center;
    Vec3 displacement;
    Vec3 extent[3]; // the box's axes scaled by its half extents
    bool usable = false;
};

// The matter pieces near a box during one motion step, as `Physics::query`
// lists them, narrowed to those whose bounds meet the box: no sweep or
// overlap test could hit the others. The query's answer depends only on the
// world-grid cells the box reaches, so a few answers are remembered by their
// cells while the world's grid stays as it is; the pieces' bounds, which do
// not change while organisms move, are filed in a finer grid of their own.
// The owner forgets all of it whenever the world may have rebuilt its grid.
class PieceCandidates {
public:
    // Ascending ids, without repeats.
    std::vector<std::uint32_t> const& find(Physics const& physics, Box const& box);
    void forget();

private:
    struct Answer {
        CellRange cells;
        std::vector<std::uint32_t> ids;
    };
    std::vector<std::uint32_t> const& listed(Physics const& physics, Box const& box);
    void index(Physics const& physics);

    std::array<Answer, 32> answers;
    std::size_t answerCount = 0;
    std::size_t nextAnswer = 0;
    MotionGrid fine;
    std::vector<Box> bounds;
    std::vector<std::uint8_t> live;
    bool indexed = false;
    std::vector<std::uint32_t> nearby;
    std::vector<std::uint32_t> out;
};

} // namespace vesk
