#include "ecology/avatar.h"
#include "ecology/box_bounds.h"
#include "ecology/ecology.h"
#include "ecology/piece_sweep.h"
#include "ecology/same_bits.h"
#include "physics/physics.h"

namespace vesk {

namespace {

constexpr double allowedOverlap = 1e-4;

bool deeper(Polyhedron const& a, Polyhedron const& b)
{
    Contact contact;
    return collide(a, b, contact) && contact.depth > allowedOverlap;
}

bool deeper(Polyhedron const& a, Polyhedron const& b, PairAxes& axes)
{
    Contact contact;
    return collideDepth(a, b, axes, contact) && contact.depth > allowedOverlap;
}

} // namespace

bool Ecology::clearAt(Organism const& organism, Physics const& physics, std::uint64_t self, Vec3 avatar) const
{
    // The avatar's box stays while the avatar and gravity do: a step asks
    // for it hundreds of times.
    bool const known =
        clearAvatar.known && sameBits(clearAvatar.avatar, avatar) && sameBits(clearAvatar.gravity, physics.gravity);
    if (!known) {
        clearAvatar.avatar = avatar;
        clearAvatar.gravity = physics.gravity;
        clearAvatar.box = avatarBox(avatar, upFrom(physics.gravity));
        clearAvatar.bounds = clearAvatar.box.bounds();
        clearAvatar.known = true;
    }
    Polyhedron const& avatarBody = clearAvatar.box;
    Polyhedron const box = body(organism);
    // A listed organism's frame is kept; an organism about to join the list is new.
    bool const listed = self < organisms.size() && &organisms[self] == &organism;
    BoxFrame fresh;
    BoxFrame const& frame = listed ? organismFrame(self) : (fresh = frameOf(box));
    PreparedSweep const still(box, frame, Vec3{});
    ClearOf const clear(box, still.frame, Vec3{}, !literalScans);
    double depth = 0.0;
    bool const intoPieces = tableInUse() ? overlapsPieces(physics, still, clear, allowedOverlap, pieceTable, pairCache)
                                         : sweepWorld(physics, still, clear, depth).hit && depth > allowedOverlap;
    Box const own = boundsAt(box.center, still.frame);
    // An overlap deeper than the allowance needs the bounds to meet.
    bool const nearAvatar = literalScans || overlaps(own, clearAvatar.bounds);
    if (intoPieces || (nearAvatar && deeper(box, avatarBody)))
        return false;

    // Within the motion step the organisms' cells narrow the search and
    // hold their bounds; the answer is the same as the scan's.
    if (nearby.active()) {
        NearOrganisms const& near = gatherNear(own, clearList);
        for (std::size_t n = 0; n < near.positions.size(); ++n) {
            if (!overlapStrictly(own, near.bounds[n]))
                continue;
            std::uint32_t const k = near.positions[n];
            Organism const& other = organisms[k];
            if ((k == self) | !other.alive)
                continue;
            Polyhedron const otherBody = body(other);
            BoxFrame const& otherFrame = organismFrame(k);
            if (!clear.apart(otherBody, otherFrame) &&
                deeper(box, otherBody, pairCache.axes(box, still.frame, otherBody, otherFrame)))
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
