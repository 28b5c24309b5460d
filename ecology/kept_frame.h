#pragma once

#include "ecology/same_bits.h"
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
        if (!known || !sameBits(orientation, turn) || !sameBits(halfExtents, half)) {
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
    Quaternion orientation;
    Vec3 halfExtents;
    BoxFrame frame;
    bool known = false;
};

} // namespace vesk
