/*
 * Fills and reads the per-index entries of PoseCache. remember recomputes an entry's reach from
 * the box's orientation and half extents and marks its corners as not yet worked out. vertices
 * fills the relative corners once per entry and adds the current centre on every call. Both reach
 * the entry through entryFor, so a matching entry is reused and only the centre changes the
 * answer.
 */
#include "physics/pose_cache.h"

#include <cmath>

namespace vesk {

PoseCache::Entry& PoseCache::remember(std::size_t index, Polyhedron const& box)
{
    if (index >= entries.size()) entries.resize(index + 1);
    Entry& e = entries[index];
    e.orientation = box.orientation;
    e.halfExtents = box.halfExtents;
    e.known = true;
    // The corners are filled only when vertices asks, so a new pose that is only asked for bounds
    // never pays for them.
    e.cornersKnown = false;
    // The arithmetic of Polyhedron::bounds, without the centre.
    Vec3 const ax = box.orientation.rotate({box.halfExtents.x, 0.0, 0.0});
    Vec3 const ay = box.orientation.rotate({0.0, box.halfExtents.y, 0.0});
    Vec3 const az = box.orientation.rotate({0.0, 0.0, box.halfExtents.z});
    e.reach = {std::abs(ax.x) + std::abs(ay.x) + std::abs(az.x), std::abs(ax.y) + std::abs(ay.y) + std::abs(az.y),
               std::abs(ax.z) + std::abs(ay.z) + std::abs(az.z)};
    return e;
}

std::array<Vec3, 8> PoseCache::vertices(std::size_t index, Polyhedron const& box)
{
    Entry& e = entryFor(index, box);
    Vec3 const h = box.halfExtents;
    if (!e.cornersKnown) {
        // The arithmetic of Polyhedron::vertices, without the centre.
        for (int i = 0; i < 8; ++i) {
            // Bit 0 of i picks the sign of x, bit 1 of y, bit 2 of z: i = 5 gives (+h.x, -h.y,
            // +h.z).
            Vec3 const local{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
            e.corners[static_cast<std::size_t>(i)] = box.orientation.rotate(local);
        }
        e.cornersKnown = true;
    }
    std::array<Vec3, 8> corners;
    for (std::size_t i = 0; i < 8; ++i) corners[i] = box.center + e.corners[i];
    return corners;
}

} // namespace vesk
