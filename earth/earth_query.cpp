#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "earth/earth_model.h"
#include "earth/hash.h"
#include "earth/noise.h"

namespace vesk {

namespace {

// Axes of the world frame at its origin (latitude 31.239, longitude 121.499)
// in planet axes: X = cos lat cos lon, Y = sin lat, Z = cos lat sin lon.
// Stored, not derived from the angles, so that the last digits stay put.
constexpr Vec3 north{0.2709648017804376, 0.8550114522325498, -0.4421916923092007};
constexpr Vec3 east{-0.8526492835445187, 0.0, -0.5224836832581656};
constexpr Vec3 top{-0.44672953279037564, 0.5186091173043399, 0.7290249021684418};

constexpr double radius = 6371000.0;
constexpr double radiusSquared = 40589641000000.0;
constexpr double originHeight = 4.0;
constexpr double pi = 3.141592653589793;
constexpr double radiansPerDegree = 0.017453292519943295;

constexpr int rows = EarthModel::rows;
constexpr int columns = EarthModel::columns;

// Row of a whole number of rows counted from the south pole; clamped while
// still a double so that NaN (the last row) and huge values convert safely.
int clampedRow(double row)
{
    if (!(row <= rows - 1))
        return rows - 1;
    if (row < 0.0)
        return 0;
    return static_cast<int>(row);
}

// Column of a whole number of columns counted from longitude -180, for a
// value within a turn of the grid; wrapped into [0, 71].
int wrappedColumn(double column)
{
    int const c = static_cast<int>(column);
    return ((c % columns) + columns) % columns;
}

double elevationAt(std::vector<EarthRegion> const& regions, int row, int column)
{
    return regions[static_cast<std::size_t>(row * columns + column)].elevation;
}

} // namespace

GeoPoint EarthModel::coordinates(Vec3 position)
{
    Vec3 const q{position.x, position.y + (radius + originHeight), position.z};
    Vec3 const p{east.x * q.x + top.x * q.y + north.x * q.z,
                 east.y * q.x + top.y * q.y + north.y * q.z,
                 east.z * q.x + top.z * q.y + north.z * q.z};
    double const r = length(p);
    double const sine = std::clamp(r > 1.0 ? p.y / r : p.y, -1.0, 1.0);
    return {std::asin(sine) * 180.0 / pi, std::atan2(p.z, p.x) * 180.0 / pi, r - radius};
}

Vec3 EarthModel::geographic(double latitude, double longitude, double altitude)
{
    double const r = altitude + radius;
    double const lat = latitude * radiansPerDegree;
    double const lon = longitude * radiansPerDegree;
    Vec3 const p{std::cos(lat) * std::cos(lon) * r, std::sin(lat) * r, std::cos(lat) * std::sin(lon) * r};
    return {dot(east, p), dot(top, p) - radius - originHeight, dot(north, p)};
}

EarthRegion EarthModel::sample(double latitude, double longitude, double season) const
{
    // Within [-180, 180], or NaN for a longitude that is not finite.
    double const lon = std::remainder(longitude, 360.0);
    bool const hasLongitude = !std::isnan(lon);

    int const row = clampedRow(std::floor((latitude + 90.0) / 5.0));
    int const column = hasLongitude ? wrappedColumn(std::floor((lon + 180.0) / 5.0)) : 0;
    EarthRegion result = regions[static_cast<std::size_t>(row * columns + column)];

    // Bilinear between the four nearest cell centres; beyond the outermost
    // centre rows (and for NaN) one row alone.
    double const fy = (latitude + 87.5) / 5.0;
    int south = 0;
    int northRow = 1;
    double t = 0.0;
    if (fy < 0.0) {
        south = 0;
        northRow = 1;
    } else if (!(fy <= rows - 1)) {
        south = rows - 1;
        northRow = rows - 1;
    } else {
        double const fl = std::floor(fy);
        south = clampedRow(fl);
        northRow = clampedRow(fl + 1.0);
        t = fy - fl;
    }
    int west = 0;
    int eastColumn = 0;
    double s = 0.0;
    if (hasLongitude) {
        double const fx = (lon + 177.5) / 5.0;
        double const fl = std::floor(fx);
        west = wrappedColumn(fl);
        eastColumn = wrappedColumn(fl + 1.0);
        s = fx - fl;
    }
    double const lower = elevationAt(regions, south, west) * (1.0 - s) + elevationAt(regions, south, eastColumn) * s;
    double const upper =
        elevationAt(regions, northRow, west) * (1.0 - s) + elevationAt(regions, northRow, eastColumn) * s;
    result.elevation = lower * (1.0 - t) + upper * t;

    double w = std::sin(2.0 * pi * season);
    if (latitude < 0.0)
        w = -w;
    result.temperature += result.seasonality * w;
    double k = 0.0;
    if (result.elevation > 0.0) {
        result.windNorth += 1.2 * w;
        k = 0.35;
    } else {
        result.windNorth += 0.2 * w;
        k = 0.08;
    }
    result.rainfall *= std::clamp(1.0 + k * w, 0.5, 1.5);
    return result;
}

EarthRegion EarthModel::at(double x, double z, bool farSide) const
{
    double const d = radiusSquared - x * x - z * z;
    double y = d > 0.0 ? std::sqrt(d) : 0.0;
    if (farSide)
        y = -y;
    GeoPoint const place = coordinates({x, (y - radius) - originHeight, z});
    return sample(place.latitude, place.longitude, 0.25);
}

double EarthModel::surface(double x, double z, bool farSide) const
{
    double const d = radiusSquared - x * x - z * z;
    if (!(d > 0.0))
        return std::numeric_limits<double>::quiet_NaN();
    double y = std::sqrt(d);
    if (farSide)
        y = -y;
    GeoPoint const place = coordinates({x, (y - radius) - originHeight, z});
    double const ground = sample(place.latitude, place.longitude, 0.25).elevation;
    // Metre-scale relief on land; the sea surface is flat.
    double e = ground > 0.0 ? ground + (noise(x / 1200.0, z / 1200.0) - 0.5) * 12.0 : 0.0;
    if (farSide) {
        double const r = radius + e;
        return (-std::sqrt(r * r - x * x - z * z) - radius) - originHeight;
    }
    // Flat around the origin, bending into the sphere from 1280 m to 3280 m.
    double const t = std::clamp((std::max(std::abs(x), std::abs(z)) - 1280.0) / 2000.0, 0.0, 1.0);
    e = e * t + originHeight * (1.0 - t);
    double const r = radius + e;
    return ((std::sqrt(r * r - x * x - z * z) - radius) - originHeight) * t;
}

Vec3 EarthModel::color(Biome biome)
{
    switch (biome) {
    case Biome::Ocean:
        return {0.13, 0.30, 0.43};
    case Biome::Ice:
        return {0.86, 0.91, 0.92};
    case Biome::Desert:
        return {0.69, 0.57, 0.34};
    case Biome::Grassland:
        return {0.43, 0.49, 0.24};
    case Biome::Forest:
        return {0.23, 0.39, 0.20};
    case Biome::Taiga:
        return {0.18, 0.30, 0.25};
    }
    return {0.0, 0.0, 0.0};
}

std::int32_t EarthModel::zone(EarthRegion const& region, std::uint32_t seed)
{
    if (!(region.productivity >= 100.0))
        return 0;
    double const p = std::clamp(region.density / 6500.0, 0.02, 0.85);
    if (randomUnit(seed) > p)
        return 0;
    double const c = randomUnit(seed + 1u);
    if (c < 0.12 + 0.12 * region.wetness)
        return 5;
    if (c < 0.35 + 0.15 * region.fertility)
        return 1;
    if (c < 0.58 + 0.12 * region.ruggedness)
        return 3;
    if (c < 0.85)
        return 2;
    return 4;
}

} // namespace vesk
