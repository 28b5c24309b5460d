#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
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
    Box bounds(std::size_t index, Polyhedron const& box)
    {
        Vec3 const reach = entryFor(index, box).reach;
        return {box.center - reach, box.center + reach};
    }
    std::array<Vec3, 8> vertices(std::size_t index, Polyhedron const& box);
    // Whether the cache has room for the index already; a burst of fracture
    // registers pieces faster than a cache grown one entry at a time keeps up.
    bool holds(std::size_t index) const { return index < entries.size(); }

private:
    struct Entry {
        Quaternion orientation;
        Vec3 halfExtents;
        bool known = false;
        bool cornersKnown = false;
        Vec3 reach;                  // bounds are centre ± reach
        std::array<Vec3, 8> corners; // relative to the centre
    };

    // The entry, worked out afresh unless it matches the box bit for bit.
    Entry& entryFor(std::size_t index, Polyhedron const& box)
    {
        if (index < entries.size()) {
            Entry& e = entries[index];
            if (e.known && same(e.orientation.w, box.orientation.w) && same(e.orientation.x, box.orientation.x) &&
                same(e.orientation.y, box.orientation.y) && same(e.orientation.z, box.orientation.z) &&
                same(e.halfExtents.x, box.halfExtents.x) && same(e.halfExtents.y, box.halfExtents.y) &&
                same(e.halfExtents.z, box.halfExtents.z))
                return e;
        }
        return remember(index, box);
    }
    static bool same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
    Entry& remember(std::size_t index, Polyhedron const& box);

    std::vector<Entry> entries;
};

} // namespace vesk
