#pragma once

#include <cstdint>
#include <vector>

#include "earth/earth_model.h"
#include "physics/matter.h"
#include "physics/quaternion.h"
#include "physics/vec3.h"

namespace vesk {

// A quarter turn about +y: +x goes to -z and +z to +x.
constexpr Quaternion quarterTurn{0.7071067811865476, 0.0, 0.7071067811865475, 0.0};

// Floors of a building of zone kind 3 (one) or 2 and 4 (one to five, by the
// region's development).
std::int32_t buildingFloors(std::int32_t zone, double development);

// Buildings turn where the chunk lies nearer the middle of its block of 8
// along x than along z, by truncating remainders.
bool buildingTurned(std::int32_t cx, std::int32_t cz);

// Appends the building of zone kind 2, 3 or 4 standing on `ground` (the tile
// centre at ground height) under the region's climate: per floor 4 columns,
// a ceiling slab, 6 wall pieces, a partition and 2 furnishings, then one
// doorstep in front of the opening of the wall on the low-z side (the
// low-x side once turned).
void appendBuilding(std::vector<MatterPiece>& pieces, Vec3 ground, std::int32_t zone, EarthRegion const& region,
                    bool turned);

} // namespace vesk
