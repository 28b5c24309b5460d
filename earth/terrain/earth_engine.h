#pragma once

#include <cstdint>
#include <vector>

#include "earth/earth_model.h"
#include "physics/matter.h"
#include "physics/vec3.h"

namespace vesk {

// Terrain around a moving viewer on the planet model: 64 m chunks of ground
// slabs, roads, rivers, strips and buildings, and a coarse far-field cover
// of the whole sphere. Nothing of it is stored in the planet model.
class EarthEngine {
public:
    // One square of a cube face while the far-field cover is refined.
    struct Patch {
        Vec3 center;        // centre of the whole face: a unit axis, signed
        Vec3 axisU;         // the two axes spanning the face
        Vec3 axisV;
        double u = 0.0;     // face coordinates of the square's centre, -1 to 1
        double v = 0.0;
        double size = 2.0;  // side in face units, 2 for a whole face
        double priority = 0.0; // apparent size from the viewer
        std::int32_t level = 0;
    };

    // The streaming state (loaded, saved and owned chunks, the baseline and
    // the pass timer) comes first once streaming exists.

    // Corners of the reserved rectangle, x and z only: near-side tiles whose
    // centre lies strictly inside get no ground. Empty by default.
    Vec3 reservedMin;
    Vec3 reservedMax;
    EarthModel model;
    // (The ecology that populates chunks goes here.)
    // Far-field pieces; never added to a physics world.
    std::vector<MatterPiece> overview;

    // The pieces of chunk (cx, cz) on the near or the far side of the
    // planet, in generation order. Depends only on its arguments, the
    // model and the reserved rectangle.
    std::vector<MatterPiece> generate(std::int32_t cx, std::int32_t cz, bool farSide) const;

    // Rebuilds `overview` for a viewer at `viewer` looking along the unit
    // vector `viewDir`.
    void updateOverview(Vec3 viewer, Vec3 viewDir);

    // The leaves of the far-field tree for the viewer, in the order they
    // settle; `updateOverview` makes its pieces from them.
    static std::vector<Patch> overviewLeaves(Vec3 viewer, Vec3 viewDir);
};

} // namespace vesk
