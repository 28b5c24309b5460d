#pragma once

#include <cmath>

#include "ecology/organism.h"
#include "physics/matter.h"
#include "physics/vec3.h"

namespace vesk {

// Rules shared by the population of a terrain patch and the slow step's
// patch steps.

// A live piece counts as water when blue clearly dominates its colour: the
// sea colour does, the pale ice colour does not.
inline bool isWaterPiece(MatterPiece const& piece)
{
    return piece.alive && piece.color.z > 1.5 * piece.color.x && piece.color.z > 1.15 * piece.color.y;
}

// The point on which something placed on the piece stands.
inline Vec3 topCenter(MatterPiece const& piece)
{
    return piece.center + Vec3{0.0, piece.halfExtents.y, 0.0};
}

// Turns freshly added water into a new cloud: airborne, of the first
// generation, and far wider than `add` makes water. `draw` in [0, 1) picks a
// width from 10 m to 1000 m on a logarithmic scale.
inline void makeCloud(Organism& water, OrganismState state, double draw)
{
    double const width = std::pow(10.0, 1.0 + 2.0 * draw);
    water.landed = false;
    water.generation = 0;
    water.state = state;
    water.halfExtents.x = width / 2.0;
    water.halfExtents.z = width / 2.0;
}

} // namespace vesk
