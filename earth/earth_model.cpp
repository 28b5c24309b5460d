/*
 * Builds a coarse planet map of 5° cells, centred from -87.5° latitude and -177.5° longitude, in
 * four stages that the constructor runs in order. The relief stage assigns each cell a plate from
 * drawn outlines, scores its convergence with neighbouring plates, and sets elevation and a
 * terrain class; land comes from separate continent outlines. The climate stage sets temperature,
 * wind, upwind-carried rainfall, runoff and a downstream neighbour. Flow then sums runoff
 * downhill, and a last pass derives biome and abundance figures for each cell.
 */
#include "earth/earth_model.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <numeric>
#include <span>

#include "earth/noise.h"

namespace vesk {

namespace {

struct Point {
    double lon = 0.0;
    double lat = 0.0;
};

// Motion components matter only as differences between a cell's plate and a neighbour's plate.
struct Plate {
    char const* name = "";
    double motionEast = 0.0;
    double motionNorth = 0.0;
    std::span<Point const> outline;
};

// Longitudes may exceed 180 where an outline crosses the date line.
constexpr Point pacific[] = {{140, -60}, {210, -60}, {250, 0}, {230, 60}, {170, 65}, {140, 30}};
constexpr Point northAmerica[] = {{-170, 65}, {-130, 10}, {-60, 15}, {-15, 65}, {-40, 85}, {-170, 85}};
constexpr Point southAmerica[] = {{-82, 12}, {-35, 15}, {-12, -55}, {-75, -60}};
constexpr Point africa[] = {{-35, 35}, {35, 38}, {52, 10}, {35, -55}, {-15, -55}};
constexpr Point eurasia[] = {{-15, 35}, {30, 35}, {55, 25}, {100, 10}, {145, 35}, {170, 65}, {170, 85}, {-15, 85}};
constexpr Point india[] = {{55, -10}, {95, -10}, {100, 25}, {75, 35}, {55, 25}};
constexpr Point australia[] = {{95, -55}, {165, -55}, {165, -10}, {130, 0}, {95, -10}};
constexpr Point nazca[] = {{-115, 5}, {-82, 5}, {-75, -55}, {-115, -55}};
constexpr Point arabia[] = {{35, 12}, {55, 12}, {60, 27}, {45, 38}, {35, 30}};
constexpr Point philippine[] = {{120, 0}, {145, 0}, {145, 35}, {130, 35}};
constexpr Point antarctica[] = {{-180, -90}, {180, -90}, {180, -60}, {-180, -60}};

// Order matters: plateOf scans from the end, so a later plate wins wherever outlines overlap.
constexpr Plate plates[] = {
    {"Pacific", -7, 4, pacific},
    {"North America", -2, -1, northAmerica},
    {"South America", -3, 0, southAmerica},
    {"Africa", 2, 2, africa},
    {"Eurasia", 2, 0, eurasia},
    {"India", 1, 5, india},
    {"Australia", 5, 6, australia},
    {"Nazca", 7, 0, nazca},
    {"Arabia", 2, 3, arabia},
    {"Philippine", -6, 3, philippine},
    {"Antarctica", 0, 1, antarctica},
};

// Land mask, independent of the plates: a point is land if any outline holds it, tested only at
// its own longitude.
constexpr Point continent1[] = {{-168, 70}, {-130, 72}, {-105, 82}, {-55, 55}, {-80, 25}, {-98, 15}, {-125, 48}};
constexpr Point continent2[] = {{-82, 12}, {-62, 10}, {-35, -6}, {-42, -23}, {-70, -56}, {-80, -5}};
constexpr Point continent3[] = {{-17, 36}, {10, 37}, {35, 30}, {50, 12}, {35, -34}, {18, -35}, {8, -5}, {-17, 15}};
constexpr Point continent4[] = {{-10, 36}, {10, 60}, {45, 72}, {150, 72}, {180, 62}, {140, 35},
                                {120, 20}, {105, 0}, {95, 20}, {75, 8}, {60, 25}, {35, 32}};
constexpr Point continent5[] = {{112, -11}, {136, -12}, {153, -25}, {145, -39}, {115, -34}};
constexpr Point continent6[] = {{-55, 60}, {-20, 70}, {-30, 83}, {-60, 80}};
constexpr Point continent7[] = {{-180, -90}, {180, -90}, {180, -70}, {-180, -70}};

constexpr std::span<Point const> continents[] = {
    continent1, continent2, continent3, continent4, continent5, continent6, continent7,
};

constexpr int rows = EarthModel::rows;
constexpr int columns = EarthModel::columns;

// Even-odd rule with strict comparisons: cell centres lying exactly on an
// edge or a vertex fall on the side this rule gives, which the grid's plate
// and land maps depend on.
bool inside(std::span<Point const> outline, double x, double y)
{
    bool in = false;
    // Each edge that crosses the horizontal line through y flips the flag when x lies west of the
    // crossing. Example: (0, -80) in the Antarctica box crosses edges at -180 (0 is not west of
    // it) and at 180 (it is), so the point is inside.
    Point previous = outline.back();
    for (Point const& vertex : outline) {
        // The unequal-sides test also keeps horizontal edges out of the division, so it never
        // divides by zero.
        if ((vertex.lat > y) != (previous.lat > y)
            && x < vertex.lon + (previous.lon - vertex.lon) * (y - vertex.lat) / (previous.lat - vertex.lat))
            in = !in;
        previous = vertex;
    }
    return in;
}

// The last plate containing the point wins; the +360 copy catches outlines
// drawn across the date line. No plate at all means plate 0.
int plateOf(double x, double y)
{
    // A point inside both Eurasia and India would return India's index.
    for (int index = static_cast<int>(std::size(plates)) - 1; index >= 0; --index) {
        std::span<Point const> const outline = plates[index].outline;
        if (inside(outline, x, y) || inside(outline, x + 360.0, y))
            return index;
    }
    return 0;
}

bool onLand(double x, double y)
{
    return std::any_of(std::begin(continents), std::end(continents),
                       [&](std::span<Point const> outline) { return inside(outline, x, y); });
}

// Example: -1 maps to columns − 1, and columns maps to 0.
int wrapColumn(int column) { return ((column % columns) + columns) % columns; }

int clampRow(int row) { return std::clamp(row, 0, rows - 1); }

int cellIndex(int row, int column) { return row * columns + column; }

double latitudeOfRow(int row) { return 5.0 * row - 87.5; }

double longitudeOfColumn(int column) { return 5.0 * column - 177.5; }

void buildRelief(std::vector<EarthRegion>& regions)
{
    constexpr int offsets[4][2] = {{5, 0}, {-5, 0}, {0, 5}, {0, -5}};
    for (int r = 0; r < rows; ++r) {
        double const h = latitudeOfRow(r);
        for (int c = 0; c < columns; ++c) {
            double const m = longitudeOfColumn(c);
            EarthRegion& cell = regions[static_cast<std::size_t>(cellIndex(r, c))];
            int const plate = plateOf(m, h);
            cell.plate = plate;
            double v = 0.0;
            for (auto const& offset : offsets) {
                double const dlon = offset[0];
                double const dlat = offset[1];
                // Longitude is folded into [-180, 180] and latitude is held within ±89 before the
                // neighbour's plate is looked up.
                int const other = plateOf(std::remainder(m + dlon, 360.0), std::clamp(h + dlat, -89.0, 89.0));
                if (other != plate) {
                    // Motion of the cell's plate toward the neighbour, relative to the neighbour's
                    // plate, per unit of step. Example: a Pacific cell with a North America cell
                    // to its west (dlon = -5) gives (-7 − -2)·(-5)/5 = 5; the same pair with the
                    // neighbour to the east gives -5.
                    double const closing = ((plates[plate].motionEast - plates[other].motionEast) * dlon
                                            + (plates[plate].motionNorth - plates[other].motionNorth) * dlat)
                        / 5.0;
                    // v starts at 0, so a cell with only diverging neighbours, or none on another
                    // plate, scores 0.
                    v = std::max(v, closing);
                }
            }
            cell.convergence = v;
            if (onLand(m, h)) {
                // Convergence raises land by 350 m per unit. The terrain class comes from the
                // highest convergence threshold met, and failing all of them, from elevation.
                cell.elevation = noise(m / 18.0, h / 18.0) * 500.0 + 80.0 + 350.0 * v;
                if (v > 8.0)
                    cell.terrain = 5;
                else if (v > 5.0)
                    cell.terrain = 4;
                else if (v > 2.0)
                    cell.terrain = 3;
                else if (cell.elevation > 400.0)
                    cell.terrain = 2;
                else
                    cell.terrain = 1;
            } else {
                // Sea floor is -3800 m plus noise, always class 0.
                cell.elevation = noise(m / 12.0, h / 12.0) * 900.0 - 3800.0;
                cell.terrain = 0;
            }
        }
    }
}

// A step along a wind component is at most 6 cells; clamping before the
// conversion keeps it defined whatever the component holds.
int truncatedStep(double value)
{
    // Example: 2.7 gives 2 and -0.6 gives 0. NaN, or a magnitude beyond rows, fails the test and
    // gives 0 before the int conversion.
    double const t = std::trunc(value);
    if (!(t >= -rows && t <= rows))
        return 0;
    return static_cast<int>(t);
}

// Share of the carried moisture that a rise of the ground rains out.
double rainShare(double rise) { return rise > 0.0 ? std::min(rise / 1800.0 + 0.12, 0.8) : 0.12; }

void buildClimate(std::vector<EarthRegion>& regions)
{
    auto elevationAt = [&](int row, int column) {
        return regions[static_cast<std::size_t>(cellIndex(row, column))].elevation;
    };
    for (int r = 0; r < rows; ++r) {
        double const h = latitudeOfRow(r);
        double const l = std::abs(h);
        double const sigma = h > 0.0 ? 1.0 : -1.0;
        // Sea-level temperature: 30 at the equator, falling 0.68 per degree, so about -0.6 at 45°.
        double const a = 30.0 - 0.68 * l;
        // Base rainfall of 250 at the equator, falling linearly to 0 at 90°.
        double const b = (1.0 - l / 90.0) * 250.0;
        double const s = std::sin(l * 0.017453292519943295);
        for (int c = 0; c < columns; ++c) {
            EarthRegion& cell = regions[static_cast<std::size_t>(cellIndex(r, c))];
            double const e = cell.elevation;
            bool const land = e > 0.0;
            if (land) {
                cell.temperature = a - 0.0065 * e;
                cell.seasonality = 20.0 * s;
            } else {
                cell.temperature = a;
                cell.seasonality = 3.0 * s;
            }

            if (l < 30.0) {
                cell.windEast = -1.0;
                cell.windNorth = -0.4 * sigma;
            } else if (l < 60.0) {
                cell.windEast = 1.0;
                cell.windNorth = 0.4 * sigma;
            } else {
                cell.windEast = -0.6;
                cell.windNorth = 0.4 * sigma;
            }

            // Near enough to a sea, land takes the wind blowing in from it.
            if (land && l < 55.0) {
                bool found = false;
                // Distances 1 to 6 are each checked east, north, west, south. The first sea cell
                // met sets a wind blowing from it toward the cell, so the nearest sea wins and
                // ties go to the earlier direction. Example: sea two cells east gives windEast -1.
                for (int k = 1; k <= 6 && !found; ++k) {
                    struct Look {
                        int row;
                        int column;
                        double east;
                        double north;
                    };
                    Look const looks[4] = {
                        {r, wrapColumn(c + k), -1.0, 0.0},
                        {std::min(r + k, rows - 1), c, 0.0, -1.0},
                        {r, wrapColumn(c - k), 1.0, 0.0},
                        {std::max(r - k, 0), c, 0.0, 1.0},
                    };
                    for (Look const& look : looks) {
                        if (elevationAt(look.row, look.column) < 0.0) {
                            cell.windEast = look.east;
                            cell.windNorth = look.north;
                            found = true;
                            break;
                        }
                    }
                }
            }

            // Moisture picked up over the sea and rained out on rising ground,
            // walked from six cells upwind to the cell itself.
            int const u = truncatedStep(cell.windEast);
            // upwind(k) is the cell k steps back along the wind: columns move by the truncated
            // east part, rows by the truncated k·w. Example: w = 0.4 and k = 6 moves 2 rows;
            // windEast -0.6 truncates to 0, so that wind walks along rows only.
            double const w = cell.windNorth;
            auto upwind = [&](int k) {
                return elevationAt(clampRow(r - truncatedStep(k * w)), wrapColumn(c - k * u));
            };
            double const first = upwind(6);
            // The walk starts wet only if the farthest cell is sea; land there starts it dry.
            double moisture = first < 0.0 ? 0.88 : 0.0;
            double previous = first > 0.0 ? first : 0.0;
            // Any sea cell on the way refills moisture to 0.88. Each land cell rains out rainShare
            // of its rise over the previous cell, at least 0.12 even on flat or falling ground.
            for (int k = 5; k >= 1; --k) {
                double const ek = upwind(k);
                if (ek < 0.0) {
                    moisture = 0.88;
                    previous = 0.0;
                } else {
                    moisture = moisture * (1.0 - rainShare(ek - previous));
                    previous = ek > 0.0 ? ek : 0.0;
                }
            }
            double rain = 0.0;
            // Worked example: sea all the way, then a land cell at 900 m gives rain = 0.62 × 0.88
            // = 0.5456 and moisture 0.3344, so rainfall = 200.6 + 1636.8 + b. A sea cell gets 528
            // + 360 + b.
            if (e < 0.0) {
                moisture = 0.88;
                rain = 0.12;
            } else {
                rain = rainShare(e - previous) * moisture;
                moisture = moisture - rain;
            }
            cell.rainfall = std::max(30.0, 600.0 * moisture + 3000.0 * rain + b);

            // Runoff loses 12 for each degree above 0, while frozen cells pass on all their rain.
            // Only land cells set discharge here.
            if (land) {
                if (cell.temperature > 0.0)
                    cell.discharge = std::max(0.0, cell.rainfall - 12.0 * cell.temperature);
                else
                    cell.discharge = cell.rainfall;
            }

            // Lowest neighbour strictly below the cell; earlier ones win ties.
            constexpr int around[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
            // A cell with no strictly lower neighbour keeps the downstream it already had. At a
            // pole, the clamped row repeats the cell's own row.
            double lowest = e;
            for (auto const& step : around) {
                int const index = cellIndex(clampRow(r + step[0]), wrapColumn(c + step[1]));
                double const other = regions[static_cast<std::size_t>(index)].elevation;
                if (other < lowest) {
                    lowest = other;
                    cell.downstream = index;
                }
            }
        }
    }
}

// Highest cells first, so every cell has received all its inflow before it
// passes the sum on; equal heights go in index order.
void accumulateFlow(std::vector<EarthRegion>& regions)
{
    std::vector<int> order(regions.size());
    std::iota(order.begin(), order.end(), 0);
    // Each downstream set above is strictly lower than its cell, so every contributor sorts before
    // the cell it feeds.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        double const ea = regions[static_cast<std::size_t>(a)].elevation;
        double const eb = regions[static_cast<std::size_t>(b)].elevation;
        if (ea != eb)
            return ea > eb;
        return a < b;
    });
    for (int index : order) {
        EarthRegion const& cell = regions[static_cast<std::size_t>(index)];
        if (cell.downstream >= 0)
            regions[static_cast<std::size_t>(cell.downstream)].discharge += cell.discharge;
    }
}

void deriveAbundance(EarthRegion& cell)
{
    double const T = cell.temperature;
    double const R = cell.rainfall;
    double const D = cell.discharge;
    double const v = cell.convergence;
    // The tests run in order: sea, then cold below -5, then rainfall, and only then temperature,
    // which separates taiga from forest.
    if (cell.elevation < 0.0)
        cell.biome = Biome::Ocean;
    else if (T < -5.0)
        cell.biome = Biome::Ice;
    else if (R < 250.0)
        cell.biome = Biome::Desert;
    else if (R < 600.0)
        cell.biome = Biome::Grassland;
    else if (T < 8.0)
        cell.biome = Biome::Taiga;
    else
        cell.biome = Biome::Forest;

    // g is water supply, capped at 1. q is 1 at 18° and falls to 0 at 30° or more away.
    // Convergence divides fertility by 1 + 0.3v.
    double const g = std::clamp((R + 0.15 * D) / 1200.0, 0.0, 1.0);
    double const q = std::max(0.0, 1.0 - std::abs(T - 18.0) / 30.0);
    cell.fertility = q * g / (0.3 * v + 1.0);
    double const t = std::clamp(v / 10.0 + 0.1, 0.0, 1.0);
    cell.ruggedness = t;
    double const H = 0.4 + 0.2 * t;
    double const u = std::clamp(D / 6000.0 + 0.2 - 0.06 * v, 0.0, 1.0);
    cell.wetness = u;
    double const I = 0.15 + 0.6 * u;
    // Worked example: T 18, R 1200, D 0, v 0 gives fertility 1, t 0.1, H 0.42, u 0.2, I 0.27, J
    // 8400, density 2268 and development 2268 × 1.12 = 2540.16. Sea and Ice cells get J 0, so
    // their density and development are 0.
    double const J = (cell.elevation < 0.0 || cell.biome == Biome::Ice) ? 0.0 : 8000.0 * cell.fertility + 2000.0 * u;
    cell.productivity = J;
    cell.density = I * J;
    cell.development = cell.density * (0.5 * cell.fertility + H + u);
}

} // namespace

EarthModel::EarthModel()
    : regions(cellCount)
{
    // The stages must run in this order: climate reads elevation, flow reads downstream and
    // discharge, and deriveAbundance reads all of them.
    buildRelief(regions);
    buildClimate(regions);
    accumulateFlow(regions);
    for (EarthRegion& cell : regions)
        deriveAbundance(cell);
}

} // namespace vesk
