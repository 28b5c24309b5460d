/*
 * Generates one 64 m chunk as a 4 × 4 grid of 16 m tiles, each covered by an anchored ground slab
 * whose colour comes from the climate sampled at the matching sphere point. Roads, rivers and
 * every far-side tile are marked and stay bare; other dry tiles may get a loose strip or, on tile
 * (1, 1) only, a building. Near-side tiles inside the reserved box, and tiles whose surface is not
 * finite, get nothing.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "earth/chunk_seed.h"
#include "terrain/building.h"
#include "terrain/earth_engine.h"

namespace vesk {

namespace {

constexpr double radiusSquared = 40589641000000.0; // 6371000²
constexpr double planetCenterDepth = 6371004.0;
constexpr Vec3 roadColor{0.24, 0.25, 0.24};
constexpr Vec3 riverColor{0.13, 0.30, 0.43};
constexpr Vec3 stripColor{0.53, 0.52, 0.23};

MatterPiece groundSlab(double X, double top, double Z, Vec3 color)
{
    MatterPiece slab;
    // Half extents of 8 make the slab cover the 16 m tile exactly, reaching 48 m down from top,
    // where anchorHeight records its bottom.
    slab.center = {X, top - 24.0, Z};
    slab.halfExtents = {8.0, 24.0, 8.0};
    slab.color = color;
    slab.anchored = true;
    slab.anchorHeight = top - 48.0;
    return slab;
}

MatterPiece looseStrip(double X, double s, double Z)
{
    MatterPiece strip;
    strip.center = {X, s + 0.2, Z};
    strip.halfExtents = {6.0, 0.2, 0.6};
    strip.color = stripColor;
    return strip;
}

// Rivers meander along a fixed wave across the planet; only wet cells show them.
bool riverAt(EarthRegion const& region, double X, double Z)
{
    // The sine term stays within ±100, so only a narrow band around its zero crossings counts: at
    // X = 0, Z = 0 the value is 0.
    return region.elevation > 0.0 && region.discharge > 1600.0 &&
           std::abs(100.0 * std::sin(X / 1800.0 + std::sin(Z / 2400.0))) < 12.0;
}

} // namespace

std::vector<MatterPiece> EarthEngine::generate(std::int32_t cx, std::int32_t cz, bool farSide) const
{
    std::vector<MatterPiece> pieces;
    std::uint32_t const seed = chunkSeed(cx, cz);
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            // In floating point: 64 cx leaves 32 bits far out.
            double const X = 64.0 * cx + 16.0 * i + 8.0;
            double const Z = 64.0 * cz + 16.0 * j + 8.0;
            // Strict bounds: a tile centre lying exactly on the reserved box's edge is still
            // generated.
            if (!farSide && reservedMin.x < X && X < reservedMax.x && reservedMin.z < Z && Z < reservedMax.z)
                continue;
            double const s = model.surface(X, Z, farSide);
            if (!std::isfinite(s))
                continue;

            // The climate is read at the bare sphere point, not at the ground.
            double Y = std::sqrt(std::max(0.0, radiusSquared - X * X - Z * Z));
            // Y was clamped at 0 where X² + Z² exceeds radiusSquared, so the square root never
            // gets a negative argument.
            if (farSide)
                Y = -Y;
            GeoPoint const place = EarthModel::coordinates({X, Y - planetCenterDepth, Z});
            EarthRegion const region = model.sample(place.latitude, place.longitude, 0.25);

            Vec3 color = EarthModel::color(region.biome);
            std::int32_t const zone = EarthModel::zone(region, seed);
            bool marked = farSide;
            if (region.productivity > 100.0) {
                // cx & 7 is 0 for every eighth chunk, negatives included (cx = -8 qualifies),
                // making its first tile column road; any nonzero zone puts road along the chunk's
                // first row and column.
                bool const road = ((cx & 7) == 0 && i == 0) || ((cz & 7) == 0 && j == 0) ||
                                  (zone != 0 && (i == 0 || j == 0));
                if (road) {
                    marked = true;
                    color = roadColor;
                }
            }
            double top = s;
            // Checked after roads, so river colour and lowered top win on a tile that is both.
            if (riverAt(region, X, Z)) {
                marked = true;
                color = riverColor;
                top = s - 1.5;
            }
            pieces.push_back(groundSlab(X, top, Z, color));

            // The negated test also skips tiles whose elevation is NaN.
            if (!(region.elevation > 0.0) || marked)
                continue;
            if (zone == 1)
                pieces.push_back(looseStrip(X, s, Z));
            else if ((zone == 2 || zone == 3 || zone == 4) && i == 1 && j == 1)
                appendBuilding(pieces, {X, s, Z}, zone, region, buildingTurned(cx, cz));
        }
    }
    return pieces;
}

} // namespace vesk
