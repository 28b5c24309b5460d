#pragma once

#include <bit>
#include <cstdint>

#include "physics/polyhedron.h"

namespace vesk {

// A box's frame kept with the orientation and half extents it was worked
// out from: asked again for a box whose orientation and half extents are
// bit for bit the same, it is not worked out again.
class KeptFrame {
public:
    BoxFrame const& of(Polyhedron const& box)
    {
        if (!known || !same(orientation.w, box.orientation.w) || !same(orientation.x, box.orientation.x) ||
            !same(orientation.y, box.orientation.y) || !same(orientation.z, box.orientation.z) ||
            !same(halfExtents.x, box.halfExtents.x) || !same(halfExtents.y, box.halfExtents.y) ||
            !same(halfExtents.z, box.halfExtents.z)) {
            orientation = box.orientation;
            halfExtents = box.halfExtents;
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
