/*
 * Turns dead-stiff bone blocks into inert matter pieces in the physics world and rewires their
 * bonds. When bones are turned off, a bone block simply dies and loses its bonds. Otherwise a
 * bone-coloured piece takes over the block's pose and motion. If the world refuses the piece, the
 * block stays alive and is tried again on a later call. Each bond touching the bone is then
 * dropped, or moved so that a live adhesion block holds the new piece.
 */
#include "ecology/ecology.h"
#include "physics/physics.h"

namespace vesk {

namespace {

// Only live adhesion blocks may hold a bond to matter.
Organism const* adhesionBlock(std::vector<Organism> const& organisms, std::uint32_t id)
{
    // This is a linear scan by id, and bones are excluded, so a bone can never be chosen as a
    // holder.
    for (Organism const& o : organisms)
        if (o.id == id && o.alive && !o.bone && o.kind == LifeKind::Block && o.ability == Ability::Adhesion)
            return &o;
    return nullptr;
}

// The piece starts exactly where the bone was, moving as it moved, so the change shows no jump.
MatterPiece remains(Organism const& organism)
{
    MatterPiece piece;
    piece.center = organism.center;
    piece.halfExtents = organism.halfExtents;
    piece.orientation = organism.orientation;
    piece.velocity = organism.velocity;
    piece.angularVelocity = organism.angularVelocity;
    piece.owner = organism.origin;
    piece.color = {0.72, 0.73, 0.70};
    piece.bone = true;
    return piece;
}

} // namespace

void Ecology::convertBones(Physics& physics)
{
    for (Organism& organism : organisms) {
        if (!organism.alive || organism.kind != LifeKind::Block || !organism.bone)
            continue;
        std::uint32_t const id = organism.id;

        if (!bones) {
            organism.alive = false;
            for (BioBond& bond : bonds)
                if (bond.first == id || (!bond.toMatter && bond.second == id))
                    bond.active = false;
            continue;
        }

        std::uint32_t const piece = physics.add(remains(organism));
        // An id of 0 means the piece was not added. The organism is left alive so that it is tried
        // again.
        if (piece == 0)
            continue; // the world is full: tried again at the next step
        // The bone is marked dead before its bonds are rewired, so `adhesionBlock` can no longer
        // return it.
        organism.alive = false;

        for (BioBond& bond : bonds) {
            if (!bond.active)
                continue;
            bool const fromBone = bond.first == id;
            bool const toBone = !bond.toMatter && bond.second == id;
            if (!fromBone && !toBone)
                continue;
            if (fromBone && toBone) {
                bond.active = false;
            } else if (fromBone) {
                // A bond from the bone to matter has no block to hold it and is dropped. A bond to
                // an organism survives only if that organism is a live adhesion block.
                Organism const* holder = bond.toMatter ? nullptr : adhesionBlock(organisms, bond.second);
                if (holder == nullptr) {
                    bond.active = false;
                    continue;
                }
                // The holder now owns the bond; the piece keeps the bone's pose.
                Quaternion const inverse = holder->orientation.conjugate();
                bond.first = holder->id;
                bond.second = piece;
                bond.toMatter = true;
                // The offset and rotation are stored in the holder's local frame: the holder's
                // inverse turns the world displacement and orientation into it.
                bond.offset = inverse.rotate(organism.center - holder->center);
                bond.rotation = inverse * organism.orientation;
            } else if (adhesionBlock(organisms, bond.first) != nullptr) {
                bond.second = piece;
                bond.toMatter = true;
            } else {
                // The block holding the bond is not a live adhesion block, so the bond cannot move
                // over to the piece.
                bond.active = false;
            }
        }
    }
}

} // namespace vesk
