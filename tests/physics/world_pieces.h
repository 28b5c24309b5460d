/*
 * Builds grey box pieces, hand-made bonds and order-free id-pair keys for the physics tests.
 */
#pragma once

#include "physics/matter.h"
#include "physics/physics.h"

namespace vesk::testing {

// An axis-aligned piece; add() fills in id and mass.
inline MatterPiece block(Vec3 center, Vec3 half = {0.5, 0.5, 0.5}, bool anchored = false)
{
    MatterPiece piece;
    piece.center = center;
    piece.halfExtents = half;
    piece.anchored = anchored;
    piece.color = {0.5, 0.5, 0.5};
    return piece;
}

inline Bond manualBond(std::uint32_t first, std::uint32_t second, double area, Vec3 point, Vec3 normal)
{
    return Bond{first, second, area, 0.0, point, normal, true};
}

// The smaller id goes in the high 32 bits, so pairKey(3, 1) and pairKey(1, 3) both give (1 << 32)
// | 3.
inline std::uint64_t pairKey(std::uint32_t a, std::uint32_t b)
{
    return (static_cast<std::uint64_t>(a < b ? a : b) << 32) | (a < b ? b : a);
}

} // namespace vesk::testing
