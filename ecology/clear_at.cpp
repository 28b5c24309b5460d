#include "ecology/avatar.h"
#include "ecology/ecology.h"
#include "ecology/piece_sweep.h"
#include "physics/physics.h"

namespace vesk {

namespace {

constexpr double allowedOverlap = 1e-4;

// Strict on all three axes: boxes that only touch do not count.
bool overlapStrictly(Box const& a, Box const& b)
{
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y && a.min.z < b.max.z &&
           b.min.z < a.max.z;
}

bool deeper(Polyhedron const& a, Polyhedron const& b)
{
    Contact contact;
    return collide(a, b, contact) && contact.depth > allowedOverlap;
}

} // namespace

bool Ecology::clearAt(Organism const& organism, Physics const& physics, std::uint64_t self, Vec3 avatar) const
{
    Polyhedron const avatarBody = avatarBox(avatar, upFrom(physics.gravity));
    Polyhedron const box = body(organism);
    double depth = 0.0;
    TraceHit const hit = sweepWorld(physics, box, Vec3{}, depth);
    if ((hit.hit && depth > allowedOverlap) || deeper(box, avatarBody))
        return false;

    Box const own = box.bounds();
    // Within the motion step the organisms' cells narrow the search and
    // hold their bounds; the answer is the same as the scan's.
    if (nearby.active()) {
        gatherNear(own, clearList);
        ClearOf const clear(box, Vec3{}, !literalScans);
        for (std::uint32_t k : clearList) {
            Organism const& other = organisms[k];
            if (k == self || !other.alive || !overlapStrictly(own, nearBounds(k)))
                continue;
            Polyhedron const otherBody = body(other);
            if (!clear.apart(otherBody) && deeper(box, otherBody))
                return false;
        }
        return true;
    }
    for (std::uint64_t k = 0; k < organisms.size(); ++k) {
        Organism const& other = organisms[k];
        if (k != self && other.alive && overlapStrictly(own, bounds(other)) && deeper(box, body(other)))
            return false;
    }
    return true;
}

} // namespace vesk
