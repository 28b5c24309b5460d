#pragma once

#include <array>
#include <cstdint>

#include "physics/pair_axes.h"

namespace vesk {

// The separating axes of the box pairs that the motion step tests, kept by
// the serials of the two frames they were worked out from (nothing else
// decides them). One organism's turn tests the same few neighbours again
// and again (free-space tests, pushes and passes) without turning in
// between, and resting pieces and neighbours keep their frames; each
// pair's axes are then worked out once.
class PairCache {
public:
    // The axes of a (the moving box) against b, each with its frame; with
    // `bypass`, or for a frame without a serial, worked out afresh.
    PairAxes& axes(Polyhedron const& a, BoxFrame const& fa, Polyhedron const& b, BoxFrame const& fb);
    bool bypass = false;

private:
    struct Slot {
        std::uint64_t serialA = 0;
        std::uint64_t serialB = 0;
        PairAxes axes;
    };
    std::array<Slot, 32> slots;
};

} // namespace vesk
