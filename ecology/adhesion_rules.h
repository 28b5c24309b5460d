#pragma once

#include <cstdint>
#include <vector>

#include "ecology/ecology.h"
#include "ecology/organism.h"
#include "physics/matter.h"

namespace vesk {

// The adhesion class bits of an end: 1 a creature block, 2 a bone, 4 a tree,
// 8 anything else.
inline std::uint32_t adhesionClass(Organism const& organism)
{
    if (organism.bone)
        return 2u;
    if (organism.kind == LifeKind::Block)
        return 1u;
    if (organism.kind == LifeKind::Tree)
        return 4u;
    return 8u;
}

inline std::uint32_t adhesionClass(MatterPiece const& piece) { return piece.bone ? 2u : 8u; }

// Only live-looking adhesion blocks glue; bones, trees and walls never do.
inline bool glues(Organism const& organism)
{
    return organism.kind == LifeKind::Block && !organism.bone && organism.ability == Ability::Adhesion;
}

// Whether an active bond ends at the organism with this id.
inline bool bondTouches(BioBond const& bond, std::uint32_t id)
{
    return bond.active && (bond.first == id || (!bond.toMatter && bond.second == id));
}

inline std::uint64_t activeBondCount(std::vector<BioBond> const& bonds, std::uint32_t id)
{
    std::uint64_t count = 0;
    for (BioBond const& bond : bonds)
        count += bondTouches(bond, id) ? 1u : 0u;
    return count;
}

// The bond's strength must be above this for it to form.
inline constexpr double minimumStrength = 1e-8;

// Strength of a bond between two organisms: each end that glues may glue the
// other when the other's class is allowed; the stronger contact counts.
inline double organismStrength(Organism const& first, Organism const& second, std::uint32_t mask, double reach)
{
    double strength = 0.0;
    if (glues(first) && (adhesionClass(second) & mask) != 0)
        strength = first.stickiness * Ecology::contactArea(first, Ecology::body(second), first.faceMask, reach);
    if (glues(second) && (adhesionClass(first) & mask) != 0) {
        double const other = second.stickiness * Ecology::contactArea(second, Ecology::body(first), second.faceMask, reach);
        if (other > strength)
            strength = other;
    }
    return strength;
}

// The new bond, with the second end's place and turn in the first end's frame.
inline BioBond newBond(std::uint32_t a, std::uint32_t b, bool toMatter, Vec3 offset, double strength,
                       Quaternion firstOrientation, Quaternion otherOrientation)
{
    Quaternion const inverse = firstOrientation.conjugate();
    BioBond bond;
    bond.first = a;
    bond.second = b;
    bond.toMatter = toMatter;
    bond.active = true;
    bond.offset = inverse.rotate(offset);
    bond.strength = strength;
    bond.rotation = inverse * otherOrientation;
    return bond;
}

} // namespace vesk
