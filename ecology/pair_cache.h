#pragma once

#include <array>
#include <cstdint>

#include "physics/pair_axes.h"

namespace vesk {

// The separating axes of the box pairs that the motion step tests, kept by
// the orientations and half extents they were worked out from (nothing else
// decides them). One organism's turn tests the same few neighbours again
// and again (free-space tests, pushes and passes) without turning in
// between, and resting pieces and neighbours keep their poses; each pair's
// axes are then worked out once.
class PairCache {
public:
    // The axes of a (the moving box) against b; with `bypass` they are
    // worked out afresh every time.
    PairAxes& axes(Polyhedron const& a, BoxFrame const& fa, Polyhedron const& b, BoxFrame const& fb);
    bool bypass = false;

private:
    struct Slot {
        std::array<std::uint64_t, 14> key{}; // the bits of both orientations and half extents
        bool used = false;
        PairAxes axes;
    };
    std::array<Slot, 32> slots;
};

} // namespace vesk
