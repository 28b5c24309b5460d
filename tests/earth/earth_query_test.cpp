#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "earth/earth_model.h"
#include "earth/hash.h"
#include "earth/noise.h"

namespace vesk {
namespace {

constexpr double R = 6371000.0;
constexpr double degree = 3.141592653589793 / 180.0;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

EarthModel const& model()
{
    static EarthModel const built;
    return built;
}

EarthRegion const& cell(int row, int column) { return model().regions[static_cast<std::size_t>(row * 72 + column)]; }

// Fields that sampling copies from the base cell unchanged.
void expectSameCell(EarthRegion const& sampled, EarthRegion const& g)
{
    EXPECT_EQ(sampled.plate, g.plate);
    EXPECT_EQ(sampled.biome, g.biome);
    EXPECT_EQ(sampled.downstream, g.downstream);
    EXPECT_EQ(sampled.convergence, g.convergence);
    EXPECT_EQ(sampled.discharge, g.discharge);
    EXPECT_EQ(sampled.development, g.development);
    EXPECT_EQ(sampled.seasonality, g.seasonality);
}

double longitudeDifference(double a, double b) { return std::remainder(a - b, 360.0); }

TEST(EarthQuery, OriginOfTheWorldFrame)
{
    GeoPoint const origin = EarthModel::coordinates({0.0, 0.0, 0.0});
    EXPECT_NEAR(origin.latitude, 31.239, 1e-9);
    EXPECT_NEAR(origin.longitude, 121.499, 1e-9);
    EXPECT_NEAR(origin.altitude, 4.0, 1e-6);
    EXPECT_NEAR(EarthModel::coordinates({0.0, -4.0, 0.0}).altitude, 0.0, 1e-6);
}

// A point reached from the origin's foot along a great circle: distance on
// the sphere, bearing clockwise from north, height above the sphere. The
// expected latitude and longitude come from spherical trigonometry, not
// from the frame vectors.
struct Travel {
    double distance;
    double bearing;
    double altitude;
};

TEST(EarthQuery, CoordinatesAgreeWithGreatCircleTravel)
{
    constexpr Travel travels[] = {
        {0.0, 0.0, 0.0},     {1000.0, 90.0, 0.0},     {5.0e5, 45.0, 100.0},     {2.0e6, 200.0, -3000.0},
        {1.0e7, 300.0, 0.0}, {1.9e7, 135.0, 2500.0}, {3.0e6, 0.0, 8000.0},
    };
    double const lat1 = 31.239 * degree;
    double const lon1 = 121.499 * degree;
    for (Travel const& t : travels) {
        double const theta = t.distance / R;
        double const beta = t.bearing * degree;
        double const r = R + t.altitude;
        Vec3 const world{std::sin(theta) * std::sin(beta) * r, std::cos(theta) * r - R - 4.0,
                         std::sin(theta) * std::cos(beta) * r};
        double const lat2 = std::asin(std::sin(lat1) * std::cos(theta) + std::cos(lat1) * std::sin(theta) * std::cos(beta));
        double const lon2 = lon1
            + std::atan2(std::sin(beta) * std::sin(theta) * std::cos(lat1),
                         std::cos(theta) - std::sin(lat1) * std::sin(lat2));
        GeoPoint const g = EarthModel::coordinates(world);
        EXPECT_NEAR(g.latitude, lat2 / degree, 1e-9) << t.distance << ' ' << t.bearing;
        EXPECT_NEAR(longitudeDifference(g.longitude, lon2 / degree), 0.0, 1e-9) << t.distance << ' ' << t.bearing;
        EXPECT_NEAR(g.altitude, t.altitude, 1e-6) << t.distance << ' ' << t.bearing;

        Vec3 const back = EarthModel::geographic(g.latitude, g.longitude, g.altitude);
        EXPECT_NEAR(back.x, world.x, 1e-6);
        EXPECT_NEAR(back.y, world.y, 1e-6);
        EXPECT_NEAR(back.z, world.z, 1e-6);
    }
}

TEST(EarthQuery, SampleAtEveryCellCentreIsThatCell)
{
    for (int row = 0; row < 36; ++row) {
        for (int column = 0; column < 72; ++column) {
            EarthRegion const s = model().sample(5.0 * row - 87.5, 5.0 * column - 177.5, 0.0);
            EarthRegion const& g = cell(row, column);
            ASSERT_EQ(s.elevation, g.elevation) << row << ' ' << column;
            // Season 0: no seasonal swing.
            EXPECT_EQ(s.temperature, g.temperature);
            EXPECT_EQ(s.rainfall, g.rainfall);
            EXPECT_EQ(s.windNorth, g.windNorth);
            EXPECT_EQ(s.plate, g.plate);
            EXPECT_EQ(s.biome, g.biome);
        }
    }
}

TEST(EarthQuery, SampleBlendsBetweenCentresAndWrapsAtTheEdges)
{
    // Halfway between four centres: their mean.
    double const mean = (cell(20, 10).elevation + cell(20, 11).elevation + cell(21, 10).elevation
                         + cell(21, 11).elevation)
        / 4.0;
    EXPECT_NEAR(model().sample(15.0, -125.0, 0.0).elevation, mean, 1e-9);

    // Beyond the outermost centre rows one row alone counts.
    EXPECT_EQ(model().sample(-90.0, -122.5, 0.0).elevation, cell(0, 11).elevation);
    EXPECT_EQ(model().sample(90.0, -122.5, 0.0).elevation, cell(35, 11).elevation);
    EXPECT_NEAR(model().sample(90.0, -120.0, 0.0).elevation, (cell(35, 11).elevation + cell(35, 12).elevation) / 2.0,
                1e-9);

    // Longitude 180 is longitude -180: base column 0, blended with column 71.
    EarthRegion const east = model().sample(12.5, 180.0, 0.0);
    EarthRegion const west = model().sample(12.5, -180.0, 0.0);
    expectSameCell(east, cell(20, 0));
    expectSameCell(west, cell(20, 0));
    EXPECT_EQ(east.elevation, west.elevation);
    EXPECT_NEAR(east.elevation, (cell(20, 71).elevation + cell(20, 0).elevation) / 2.0, 1e-9);
    EXPECT_EQ(model().sample(12.5, 537.5, 0.0).elevation, model().sample(12.5, 177.5, 0.0).elevation);
}

struct SeasonCase {
    int row;
    int column;
    double rainFactor; // season 0.25: w = 1 north, -1 south
    double windShift;
    double temperatureSign;
};

TEST(EarthQuery, SeasonShiftsTemperatureWindAndRain)
{
    constexpr SeasonCase cases[] = {
        {24, 60, 1.35, 1.2, 1.0},   // northern land
        {11, 24, 0.65, -1.2, -1.0}, // southern land
        {35, 71, 1.08, 0.2, 1.0},   // northern sea
        {17, 30, 0.92, -0.2, -1.0}, // southern sea
    };
    for (SeasonCase const& c : cases) {
        EarthRegion const& g = cell(c.row, c.column);
        EarthRegion const s = model().sample(5.0 * c.row - 87.5, 5.0 * c.column - 177.5, 0.25);
        EXPECT_DOUBLE_EQ(s.rainfall, g.rainfall * c.rainFactor) << c.row;
        EXPECT_DOUBLE_EQ(s.windNorth, g.windNorth + c.windShift) << c.row;
        EXPECT_DOUBLE_EQ(s.temperature, g.temperature + c.temperatureSign * g.seasonality) << c.row;
        expectSameCell(s, g);
    }
}

TEST(EarthQuery, SampleOfNonFiniteOrHugeCoordinatesStaysOnTheGrid)
{
    // A latitude that is NaN or beyond the north pole takes the last row;
    // one beyond the south pole the first.
    for (double latitude : {nan, inf, 1e300}) {
        EarthRegion const s = model().sample(latitude, -122.5, 0.25);
        expectSameCell(s, cell(35, 11));
        EXPECT_EQ(s.elevation, cell(35, 11).elevation);
    }
    for (double latitude : {-inf, -1e300}) {
        EarthRegion const s = model().sample(latitude, -122.5, 0.25);
        expectSameCell(s, cell(0, 11));
        EXPECT_EQ(s.elevation, cell(0, 11).elevation);
    }
    // A longitude that is not finite has no column: column 0, no east-west blend.
    for (double longitude : {nan, inf, -inf}) {
        EarthRegion const s = model().sample(12.5, longitude, 0.0);
        expectSameCell(s, cell(20, 0));
        EXPECT_EQ(s.elevation, cell(20, 0).elevation);
    }
    // A huge finite longitude is still a longitude.
    EXPECT_EQ(model().sample(12.5, 1e300, 0.0).elevation,
              model().sample(12.5, std::remainder(1e300, 360.0), 0.0).elevation);
    // Both unknown: the last row, column 0.
    expectSameCell(model().sample(nan, nan, 0.0), cell(35, 0));
}

TEST(EarthQuery, CellUnderAWorldPosition)
{
    // The origin (31.239 N, 121.499 E) and its antipode (31.239 S, 58.501 W).
    EarthRegion const near = model().at(0.0, 0.0, false);
    expectSameCell(near, cell(24, 60));
    EXPECT_DOUBLE_EQ(near.rainfall, cell(24, 60).rainfall * 1.35);
    EarthRegion const far = model().at(0.0, 0.0, true);
    expectSameCell(far, cell(11, 24));
    EXPECT_DOUBLE_EQ(far.rainfall, cell(11, 24).rainfall * 0.65);

    // Off the sphere or not finite: still a cell, never a fault.
    for (double x : {nan, inf, 1e300, 7.0e6})
        for (bool farSide : {false, true}) {
            EarthRegion const g = model().at(x, 0.0, farSide);
            EXPECT_GE(g.plate, 0);
            EXPECT_LE(g.plate, 10);
        }
    expectSameCell(model().at(nan, nan, false), cell(35, 0));
}

TEST(EarthQuery, GroundIsFlatAroundTheOrigin)
{
    constexpr double spots[] = {-1280.0, -1000.0, -0.5, 0.0, 640.0, 1279.999, 1280.0};
    for (double x : spots)
        for (double z : spots)
            EXPECT_EQ(model().surface(x, z, false), 0.0) << x << ' ' << z;
    // It bends away continuously from the edge of the square.
    EXPECT_NEAR(model().surface(1280.001, 0.0, false), 0.0, 1e-3);
    EXPECT_NEAR(model().surface(3279.999, 200.0, false), model().surface(3280.001, 200.0, false), 1e-3);
}

// Beyond the blend the ground lies at the sampled elevation plus metre-scale
// relief above the sphere (sea ground at sea level), on either side.
TEST(EarthQuery, GroundFollowsTheSphereBeyondTheBlend)
{
    struct Spot {
        double x;
        double z;
        bool farSide;
    };
    constexpr Spot spots[] = {
        {3280.0, 0.0, false}, {-5000.0, 2500.0, false}, {0.0, -40000.0, false}, {2.0e6, 1.5e6, false},
        {0.0, 0.0, true},     {1000.0, -3000.0, true},  {3.0e6, 4.0e6, true},
    };
    for (Spot const& s : spots) {
        double const ground = model().surface(s.x, s.z, s.farSide);
        ASSERT_TRUE(std::isfinite(ground));
        double const sampled = model().at(s.x, s.z, s.farSide).elevation;
        double const expected = sampled > 0.0 ? sampled + (noise(s.x / 1200.0, s.z / 1200.0) - 0.5) * 12.0 : 0.0;
        EXPECT_NEAR(EarthModel::coordinates({s.x, ground, s.z}).altitude, expected, 1e-6) << s.x << ' ' << s.z;
    }
}

TEST(EarthQuery, GroundOffTheSphereIsNotANumber)
{
    constexpr double offs[][2] = {{R, 0.0}, {0.0, -R}, {4.6e6, 4.6e6}, {1e300, 0.0}, {nan, 0.0}, {0.0, inf}};
    for (auto const& off : offs)
        for (bool farSide : {false, true})
            EXPECT_TRUE(std::isnan(model().surface(off[0], off[1], farSide))) << off[0] << ' ' << off[1];
}

TEST(EarthQuery, BiomePalette)
{
    struct Swatch {
        std::int32_t biome;
        Vec3 colour;
    };
    constexpr Swatch palette[] = {
        {0, {0.13, 0.30, 0.43}}, {1, {0.86, 0.91, 0.92}}, {2, {0.69, 0.57, 0.34}}, {3, {0.43, 0.49, 0.24}},
        {4, {0.23, 0.39, 0.20}}, {5, {0.18, 0.30, 0.25}}, {6, {0.0, 0.0, 0.0}},    {-1, {0.0, 0.0, 0.0}},
    };
    for (Swatch const& s : palette)
        EXPECT_EQ(EarthModel::color(static_cast<Biome>(s.biome)), s.colour) << s.biome;
}

TEST(EarthQuery, ZoneNeedsProductivityThenDrawsAKind)
{
    EarthRegion poor;
    poor.productivity = 99.9;
    poor.density = 1e9;
    EarthRegion unknown = poor;
    unknown.productivity = nan;
    for (std::uint32_t seed = 0; seed < 2000; ++seed) {
        EXPECT_EQ(EarthModel::zone(poor, seed), 0);
        EXPECT_EQ(EarthModel::zone(unknown, seed), 0);
    }

    // Empty but productive ground: a kind only when the first draw is at
    // most the 0.02 floor.
    EarthRegion empty;
    empty.productivity = 100.0;
    int drawn = 0;
    for (std::uint32_t seed = 0; seed < 5000; ++seed) {
        bool const kind = EarthModel::zone(empty, seed) != 0;
        EXPECT_EQ(kind, randomUnit(seed) <= 0.02) << seed;
        drawn += kind ? 1 : 0;
    }
    EXPECT_GT(drawn, 0);

    // Dense, wet, fertile, rugged ground: the thresholds shift with the region.
    EarthRegion rich;
    rich.productivity = 5000.0;
    rich.density = 1e9;
    rich.wetness = 1.0;
    rich.fertility = 1.0;
    rich.ruggedness = 1.0;
    auto expected = [](std::uint32_t seed) {
        double const c = randomUnit(seed + 1u); // wraps for the last seed
        return randomUnit(seed) > 0.85 ? 0 : c < 0.24 ? 5 : c < 0.5 ? 1 : c < 0.7 ? 3 : c < 0.85 ? 2 : 4;
    };
    std::array<int, 6> seen{};
    for (std::uint32_t seed = 0; seed < 5000; ++seed) {
        int const kind = EarthModel::zone(rich, seed);
        EXPECT_EQ(kind, expected(seed)) << seed;
        ++seen[static_cast<std::size_t>(kind)];
    }
    for (int count : seen)
        EXPECT_GT(count, 0);
    EXPECT_EQ(EarthModel::zone(rich, 0xFFFFFFFFu), expected(0xFFFFFFFFu));
}

} // namespace
} // namespace vesk
