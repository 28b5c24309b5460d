#pragma once

#include <cstdint>
#include <vector>

#include "physics/vec3.h"

namespace vesk {

enum class Biome : std::int32_t {
    Ocean = 0,
    Ice = 1,
    Desert = 2,
    Grassland = 3,
    Forest = 4,
    Taiga = 5,
};

// One 5 by 5 degree cell of the planet grid.
struct EarthRegion {
    double elevation = 0.0;   // metres above sea level, negative under the sea
    double convergence = 0.0; // closing speed against a neighbouring plate
    double temperature = 0.0; // degrees Celsius
    double rainfall = 0.0;    // yearly, never below 30 once built
    double seasonality = 0.0; // amplitude of the seasonal swing, degrees Celsius
    double windEast = 0.0;
    double windNorth = 0.0;
    double discharge = 0.0;   // own runoff plus everything draining into the cell
    double fertility = 0.0;   // 0..1
    double ruggedness = 0.0;  // 0..1
    double wetness = 0.0;     // 0..1
    double density = 0.0;
    double productivity = 0.0; // 0 for Ocean and Ice
    double development = 0.0;
    std::int32_t plate = 0;
    std::int32_t downstream = -1; // neighbour drained into; -1 when none is lower
    Biome biome = Biome::Ocean;
    std::int32_t terrain = 0; // 0 sea, 1 lowland, 2 upland, 3 hills, 4 mountains, 5 high mountains
};

// Latitude and longitude in degrees, altitude in metres above the sphere.
struct GeoPoint {
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
};

// A coarse Earth: 36 rows of latitude by 72 columns of longitude, built once
// from the plate and continent tables and never changed afterwards. Cell
// (row r, column c) is regions[r * 72 + c]; row 0 touches the south pole,
// column 0 starts at longitude -180.
//
// The world is a flat frame on the sphere: x east, y up, z north, its origin
// 4 m above sea level, so the planet centre is at (0, -6371004, 0).
class EarthModel {
public:
    static constexpr int rows = 36;
    static constexpr int columns = 72;
    static constexpr int cellCount = rows * columns;

    EarthModel();

    static GeoPoint coordinates(Vec3 position);
    static Vec3 geographic(double latitude, double longitude, double altitude);

    // The cell at (latitude, longitude) with bilinear elevation and the
    // season (fraction of a year) applied to temperature, wind and rain.
    EarthRegion sample(double latitude, double longitude, double season) const;

    // The cell under world (x, z) on the near or the far side of the sphere.
    EarthRegion at(double x, double z, bool farSide) const;

    // World y of the ground under (x, z); not-a-number off the sphere.
    double surface(double x, double z, bool farSide) const;

    static Vec3 color(Biome biome);

    // Feature kind 0 to 5 of a terrain tile in the region.
    static std::int32_t zone(EarthRegion const& region, std::uint32_t seed);

    std::vector<EarthRegion> regions;
};

} // namespace vesk
