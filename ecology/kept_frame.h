#pragma once

#include <bit>
#include <cstdint>

#include "physics/polyhedron.h"

namespace vesk {

// A box's frame kept with the orientation and half extents it was worked
// out from (nothing else decides it): asked again for a box whose
// orientation and half extents are bit for bit the same, it is not worked
// out again.
class KeptFrame {
public:
    BoxFrame const& of(Quaternion const& turn, Vec3 const& half)
    {
        if (!known || !same(orientation.w, turn.w) || !same(orientation.x, turn.x) || !same(orientation.y, turn.y) ||
            !same(orientation.z, turn.z) || !same(halfExtents.x, half.x) || !same(halfExtents.y, half.y) ||
            !same(halfExtents.z, half.z)) {
            orientation = turn;
            halfExtents = half;
            Polyhedron box;
            box.orientation = turn;
            box.halfExtents = half;
            frame = frameOf(box);
            known = true;
        }
        return frame;
    }

private:
    static bool same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

    Quaternion orientation;
    Vec3 halfExtents;
    BoxFrame frame;
    bool known = false;
};

} // namespace vesk
