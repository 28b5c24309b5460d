#include "ecology/ecology.h"

namespace vesk {

// The slow step's three patch steps. Patches exist only once the terrain
// engine populates them, which nothing does yet: until the patch layer is
// built these steps have nothing to act on and leave the ecology alone.

void Ecology::unloadPatches(Vec3 /*avatar*/) {}

void Ecology::evictArchives() {}

void Ecology::sproutWater(Physics const& /*physics*/, EarthModel const& /*model*/) {}

} // namespace vesk
