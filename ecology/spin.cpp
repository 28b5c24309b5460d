#include <cmath>

#include "ecology/box_bounds.h"
#include "ecology/ecology.h"
#include "ecology/piece_sweep.h"
#include "physics/physics.h"

namespace vesk {

namespace {

constexpr int maxPushes = 4;
constexpr double pushSlack = 1e-4;
constexpr double spinDrag = 0.15;

} // namespace

// A block turns by its spin; a turn that runs into something is pushed free
// at most a few times, and kept only when the push stayed within what the
// corners could have swept and the spot is then free.
void Ecology::spinBlock(std::uint64_t index, Physics& physics, Vec3 avatar, double dt)
{
    Organism& o = organisms[index];
    Vec3 const center = o.center;
    Quaternion const orientation = o.orientation;
    double const spin = length(o.angularVelocity);
    o.orientation.integrate(o.angularVelocity, dt);

    if (spin > 1e-6 && !clearAt(o, physics, index, avatar)) {
        // Pushes move the box without turning it: its frame stays.
        BoxFrame const& frame = organismFrame(index);
        BoxFrame scratch;
        for (int push = 0; push < maxPushes; ++push) {
            Polyhedron const box = body(o);
            Box const own = boundsAt(box.center, frame);
            ClearOf const clear(box, frame, Vec3{}, !literalScans);
            double deepest = 0.0;
            Vec3 normal;
            for (std::uint32_t id : piecesNear(physics, own)) {
                // The grid may still list pieces that have died since it was built.
                if (id == 0 || id > physics.pieces.size() || !physics.pieces[id - 1].alive)
                    continue;
                MatterPiece const& piece = physics.pieces[id - 1];
                BoxFrame const& pieceAxes = pieceFrame(physics, id, scratch);
                Contact contact;
                if (!clear.apart(piece, pieceAxes) &&
                    collideDepth(box, piece, pairCache.axes(box, frame, piece, pieceAxes), contact) &&
                    contact.depth > deepest) {
                    deepest = contact.depth;
                    normal = contact.normal;
                }
            }
            NearOrganisms const& near = gatherNear(own, nearList);
            for (std::size_t n = 0; n < near.positions.size(); ++n) {
                if (!overlapStrictly(own, near.bounds[n]))
                    continue;
                std::uint32_t const j = near.positions[n];
                Organism const& other = organisms[j];
                if ((j == index) | !other.alive | other.needsPlacement)
                    continue;
                Polyhedron const otherBody = body(other);
                BoxFrame const& otherFrame = organismFrame(j);
                Contact contact;
                if (clear.apart(otherBody, otherFrame))
                    continue;
                if (collideDepth(box, otherBody, pairCache.axes(box, frame, otherBody, otherFrame), contact) &&
                    contact.depth > deepest) {
                    deepest = contact.depth;
                    normal = contact.normal;
                }
            }
            if (deepest <= pushSlack)
                break;
            // The normal points from this box to the other: move against it.
            o.center -= normal * (deepest + pushSlack);
        }
        double const reach = dt * spin * length(o.halfExtents) + 0.001;
        bool const kept = length(o.center - center) <= reach && clearAt(o, physics, index, avatar);
        if (!kept) {
            o.center = center;
            o.orientation = orientation;
            o.angularVelocity *= 0.5;
        }
    }
    o.angularVelocity *= std::exp(-spinDrag * dt);
}

} // namespace vesk
