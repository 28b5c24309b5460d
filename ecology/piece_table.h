#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ecology/motion_grid.h"
#include "physics/cells.h"
#include "physics/polyhedron.h"
#include "physics/quaternion.h"

namespace vesk {

class Physics;

// What the motion step and the adhesion pass ask of the matter pieces,
// worked out once per pose instead of once per question: each live piece's
// bounds and frame, the pieces filed by bounds in small cells, and the
// answers of the world's grid query kept as bits while the grid is
// unchanged. Pieces keep still while organisms move, so most entries last
// from step to step.
class PieceTable {
public:
    // Brings the entries up to date with the world's pieces: a piece whose
    // pose and alive flag are bit for bit as before keeps its entry.
    void refresh(Physics const& physics);
    // Ascending ids, without repeats, of the pieces that Physics::query
    // lists for `query` and whose bounds may meet `reach`: all those whose
    // bounds meet it, and maybe a few more (pieces whose bounds are not
    // finite among them). Callers test the bounds themselves.
    // The list lasts until the next call.
    std::span<std::uint32_t const> candidates(Physics const& physics, Box const& query, Box const& reach);
    // Gathers once the pieces whose bounds meet `region`, for the
    // candidates of the boxes within it until `unfocus` or the next refresh.
    void focus(Box const& region);
    void unfocus() { focused = false; }
    // The candidates for `box` whose bounds meet it (inclusive). The list
    // lasts until the next call.
    std::span<std::uint32_t const> meeting(Physics const& physics, Box const& box);
    // For an id `candidates` handed out, as of the last refresh.
    Box const& bounds(std::uint32_t id) const { return boxes[id - 1]; }
    BoxFrame const& frame(std::uint32_t id) const { return frames[id - 1]; }

private:
    // What an entry was worked out from.
    struct Pose {
        Vec3 center;
        Vec3 halfExtents{-1.0, -1.0, -1.0}; // no piece's: a new entry is always worked out
        Quaternion orientation;
    };
    // One answer of the world's grid query: bit id - 1 set for every id listed.
    struct Answer {
        CellRange cells;
        std::vector<std::uint64_t> bits;
    };
    std::vector<std::uint64_t> const& answer(Physics const& physics, CellRange const& cells);

    // Index id - 1; kept apart so that the bounds tests read a dense list.
    std::vector<Pose> poses;
    std::vector<std::uint8_t> live;
    std::vector<Box> boxes;
    std::vector<BoxFrame> frames;
    MotionGrid filed; // the live pieces by bounds
    std::vector<Answer> answers; // the first `answerCount` hold for `stamp`
    std::size_t answerCount = 0;
    std::size_t nextAnswer = 0;
    std::size_t lastAnswer = 0; // the one found last: one turn asks the same one again and again
    std::uint64_t stamp = 0;
    std::vector<std::uint32_t> nearby;
    std::vector<std::uint32_t> out; // room for the lists handed out; it only grows
    bool focused = false;
    Box focusRegion;
    std::vector<std::uint32_t> focusList; // as `filed` lists them near focusRegion
};

} // namespace vesk
