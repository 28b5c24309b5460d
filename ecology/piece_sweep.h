#pragma once

#include "physics/physics.h"

namespace vesk {

// The earliest hit, on ties the deepest, of a box moving by `displacement`
// against the live matter pieces near its path: the same answer as
// `Physics::sweepBody`, found faster. A piece that the box stays clearly
// away from along one of the piece's own axes over the whole move cannot be
// hit and skips the full sweep test; the container's turning walls, whose
// bounds take in most of the inside, are the common case.
TraceHit sweepPieces(Physics const& physics, Polyhedron const& body, Vec3 displacement, double& depth);

} // namespace vesk
