/*
 * Bonds organism a to organism b, or to matter piece b, once ids, the bond cap, bond limits,
 * adhesion classes, strength and duplicates all pass. Each id resolves to its first live organism
 * in list order, and a new bond is appended to `bonds`.
 */
#include "ecology/adhesion_rules.h"
#include "ecology/ecology.h"
#include "physics/physics.h"

namespace vesk {

namespace {

// Scans in list order, so later live organisms that share the id are never chosen.
Organism const* firstLive(std::vector<Organism> const& organisms, std::uint32_t id)
{
    for (Organism const& organism : organisms)
        if (organism.alive && organism.id == id)
            return &organism;
    return nullptr;
}

// Only organisms that glue have a limit; any other end takes any number of bonds.
bool atLimit(Organism const& organism, std::vector<BioBond> const& bonds)
{
    return glues(organism) && activeBondCount(bonds, organism.id) >= organism.bondLimit;
}

} // namespace

bool Ecology::connect(std::uint32_t a, std::uint32_t b, bool toMatter, Vec3 offset, Physics const* physics)
{
    if (a == 0 || b == 0 || (a == b && !toMatter))
        return false;
    if (bonds.size() >= 6 * capacity)
        return false;
    Organism const* first = firstLive(organisms, a);
    if (first == nullptr || atLimit(*first, bonds))
        return false;

    double strength = 0.0;
    Quaternion other;
    if (toMatter) {
        // Piece ids count from 1: id b is pieces[b - 1].
        if (physics == nullptr || b > physics->pieces.size())
            return false;
        MatterPiece const& piece = physics->pieces[b - 1];
        if (!piece.alive || !glues(*first) || (adhesionClass(piece) & adhesionMask) == 0)
            return false;
        strength = first->stickiness * contactArea(*first, piece, first->faceMask, adhesionHeight);
        other = piece.orientation;
    } else {
        Organism const* second = firstLive(organisms, b);
        if (second == nullptr || atLimit(*second, bonds))
            return false;
        strength = organismStrength(*first, *second, adhesionMask, adhesionHeight);
        other = second->orientation;
    }
    // Written negated so that a NaN strength is refused too.
    if (!(strength > minimumStrength))
        return false;

    for (BioBond const& bond : bonds) {
        if (!bond.active || bond.toMatter != toMatter)
            continue;
        // Organism pairs match in either order, matter pairs only as (organism, piece).
        if ((bond.first == a && bond.second == b) || (!toMatter && bond.first == b && bond.second == a))
            return false;
    }

    bonds.push_back(newBond(a, b, toMatter, offset, strength, first->orientation, other));
    return true;
}

} // namespace vesk
