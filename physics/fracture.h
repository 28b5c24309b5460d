#pragma once

#include <cstdint>
#include <vector>

#include "physics/matter.h"
#include "physics/vec3.h"

namespace vesk {

// Pressure above which matter cracks and bonds give way, pascals.
constexpr double fractureThreshold = 2.5e7;

// Splits one impact may make, from the world's budget of moving pieces.
std::uint64_t fractureAllotment(std::uint64_t budget, std::uint64_t moving);

// Local axis (0 x, 1 y, 2 z) a piece splits across: its longest. Ties go to
// z over x and y, and to x over y.
int splitAxis(Vec3 halfExtents);

// Split quota of each candidate, the candidates given heaviest first with
// their volumes; volumeSum is their total as the caller summed it.
std::vector<std::uint32_t> splitQuotas(std::vector<double> const& volumes, double volumeSum,
                                       std::uint64_t allotment);

// The two parts of a piece cut across a local axis at the blow, the negative
// side first. Ids and masses are left for add to assign.
struct Fragments {
    MatterPiece negative;
    MatterPiece positive;
};

Fragments cutPiece(MatterPiece const& parent, int axis, Vec3 point, double time, double groundLevel);

} // namespace vesk
