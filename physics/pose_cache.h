#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "physics/polyhedron.h"

namespace vesk {

// Remembers, per piece index, what a box's orientation and half extents
// alone decide: the extent of its bounds about the centre and its corners
// relative to the centre. A step asks for both several times while pieces
// only translate; the answers are bit for bit those of Polyhedron::bounds
// and Polyhedron::vertices. An entry is trusted only while the exact bits
// of the orientation and half extents are unchanged, so stale or renumbered
// entries cost a recomputation and nothing else.
class PoseCache {
public:
    Box bounds(std::size_t index, Polyhedron const& box);
    std::array<Vec3, 8> vertices(std::size_t index, Polyhedron const& box);

private:
    struct Entry {
        Quaternion orientation;
        Vec3 halfExtents;
        bool known = false;
        bool cornersKnown = false;
        Vec3 reach;                  // bounds are centre ± reach
        std::array<Vec3, 8> corners; // relative to the centre
    };

    Entry& entryFor(std::size_t index, Polyhedron const& box);

    std::vector<Entry> entries;
};

} // namespace vesk
