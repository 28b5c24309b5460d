#pragma once

#include "physics/matter.h"
#include "physics/vec3.h"

namespace vesk {

// Whether two pieces touch face to face (or interpenetrate) well enough to be
// glued; fills bond only when it returns true.
bool faceContact(MatterPiece const& a, MatterPiece const& b, Bond& bond);

// Distance from point to the piece's box, 0 inside or on it.
double boxDistance(Vec3 point, MatterPiece const& piece);

// Outward unit normal of the piece's face nearest to point. A point on a
// mid-plane takes the positive side when onMidPlanePositive, else the
// negative one: rays and blows settle that tie differently.
Vec3 nearestFaceNormal(MatterPiece const& piece, Vec3 point, bool onMidPlanePositive);

} // namespace vesk
