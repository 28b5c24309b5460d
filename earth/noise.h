#pragma once

// Value noise of the planet model; internal to earth/.
namespace vesk {

// Smoothstep-blended value noise on the unit lattice, in [0, 1).
// Coordinates that are not finite, or whose lattice line does not fit a
// signed 32-bit integer, have no lattice cell: the result is 0.
double noise(double x, double y);

} // namespace vesk
