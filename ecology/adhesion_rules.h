#pragma once

#include <cstdint>
#include <vector>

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

} // namespace vesk
