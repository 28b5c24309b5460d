#include "earth/earth_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "earth/noise.h"

namespace vesk {
namespace {

EarthModel const& model()
{
    static EarthModel const built;
    return built;
}

EarthRegion const& cell(int row, int column) { return model().regions[static_cast<std::size_t>(row * 72 + column)]; }

double rowLatitude(int row) { return 5.0 * row - 87.5; }

// Own runoff before any inflow: land sheds what warmth does not evaporate.
double ownRunoff(EarthRegion const& g)
{
    if (!(g.elevation > 0.0))
        return 0.0;
    return g.temperature > 0.0 ? std::max(0.0, g.rainfall - 12.0 * g.temperature) : g.rainfall;
}

TEST(EarthModel, HoldsTheWholeGridWithFirstAndLastCellAtTheirCentres)
{
    ASSERT_EQ(model().regions.size(), 2592u);
    // Cell 0 sits on the Antarctic land at (-177.5, -87.5), far from any
    // plate edge; cell 2591 is open Arctic sea at (177.5, 87.5).
    EarthRegion const& first = model().regions.front();
    EXPECT_EQ(first.plate, 10);
    EXPECT_EQ(first.convergence, 0.0);
    EXPECT_EQ(first.elevation, noise(-177.5 / 18.0, -87.5 / 18.0) * 500.0 + 80.0);
    EarthRegion const& last = model().regions.back();
    EXPECT_EQ(last.plate, 0);
    EXPECT_EQ(last.elevation, noise(177.5 / 12.0, 87.5 / 12.0) * 900.0 - 3800.0);
}

TEST(EarthModel, PlateLookupFollowsTheTableOrder)
{
    // (77.5, 27.5) lies inside both the Eurasia and the India outline: the
    // later plate in the table wins.
    EXPECT_EQ(cell(23, 51).plate, 5);
    // (-27.5, -2.5) lies in the gap between the South America and Africa
    // outlines: no plate contains it, so it falls to plate 0 and closes on
    // both neighbours.
    EXPECT_EQ(cell(17, 30).plate, 0);
    EXPECT_EQ(cell(17, 30).convergence, 4.0);
}

TEST(EarthModel, LandAndSeaKeepTheirElevationBands)
{
    for (EarthRegion const& g : model().regions) {
        bool const land = g.elevation > 0.0;
        if (land) {
            EXPECT_GE(g.elevation, 80.0);
            EXPECT_GE(g.terrain, 1);
            EXPECT_NE(g.biome, Biome::Ocean);
        } else {
            EXPECT_LE(g.elevation, -2900.0);
            EXPECT_EQ(g.terrain, 0);
            EXPECT_EQ(g.biome, Biome::Ocean);
        }
    }
}

TEST(EarthModel, ReliefClassFollowsConvergenceThenHeight)
{
    for (EarthRegion const& g : model().regions) {
        if (g.elevation < 0.0)
            continue;
        int const expected = g.convergence > 8.0 ? 5
            : g.convergence > 5.0               ? 4
            : g.convergence > 2.0               ? 3
            : g.elevation > 400.0               ? 2
                                                : 1;
        EXPECT_EQ(g.terrain, expected);
    }
}

TEST(EarthModel, RainfallHasAFloorAndTheSeaRainsAtItsRowRate)
{
    for (int row = 0; row < 36; ++row) {
        double const b = (1.0 - std::abs(rowLatitude(row)) / 90.0) * 250.0;
        for (int column = 0; column < 72; ++column) {
            EarthRegion const& g = cell(row, column);
            EXPECT_GE(g.rainfall, 30.0);
            if (g.elevation < 0.0) {
                EXPECT_EQ(g.rainfall, 888.0 + b) << row << ' ' << column;
            }
        }
    }
}

TEST(EarthModel, OceanAndIceProduceNothing)
{
    int barren = 0;
    for (EarthRegion const& g : model().regions) {
        if (g.biome != Biome::Ocean && g.biome != Biome::Ice)
            continue;
        ++barren;
        EXPECT_EQ(g.productivity, 0.0);
        EXPECT_EQ(g.density, 0.0);
        EXPECT_EQ(g.development, 0.0);
    }
    EXPECT_GT(barren, 0);
}

TEST(EarthModel, DrainsToTheLowestStrictlyLowerNeighbour)
{
    for (int row = 0; row < 36; ++row) {
        for (int column = 0; column < 72; ++column) {
            EarthRegion const& g = cell(row, column);
            double lowest = g.elevation;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                    lowest = std::min(lowest, cell(std::clamp(row + dr, 0, 35), (column + dc + 72) % 72).elevation);
            if (lowest == g.elevation) {
                EXPECT_EQ(g.downstream, -1);
            } else {
                ASSERT_GE(g.downstream, 0);
                EXPECT_EQ(model().regions[static_cast<std::size_t>(g.downstream)].elevation, lowest);
                int const dRow = g.downstream / 72 - row;
                int const dColumn = ((g.downstream % 72 - column) + 73) % 72 - 1;
                EXPECT_LE(std::abs(dRow), 1);
                EXPECT_LE(std::abs(dColumn), 1);
            }
        }
    }
}

TEST(EarthModel, DischargeIsConservedIntoTheSinks)
{
    std::vector<double> inflow(model().regions.size(), 0.0);
    double runoff = 0.0;
    double intoSinks = 0.0;
    for (EarthRegion const& g : model().regions) {
        runoff += ownRunoff(g);
        if (g.downstream >= 0)
            inflow[static_cast<std::size_t>(g.downstream)] += g.discharge;
        else
            intoSinks += g.discharge;
    }
    for (std::size_t i = 0; i < inflow.size(); ++i) {
        EarthRegion const& g = model().regions[i];
        EXPECT_NEAR(g.discharge, ownRunoff(g) + inflow[i], 1e-9 * (1.0 + g.discharge)) << i;
    }
    EXPECT_GT(runoff, 0.0);
    EXPECT_NEAR(intoSinks, runoff, 1e-9 * runoff);
}

// Whole-grid counts, from this build and from an independent re-computation
// of the construction rules. The plate counts move when the outline test
// changes at its edges (cell centres lie on outline edges), the land count
// when the continent table or its test does, the biome and relief counts
// when the climate walk or the class thresholds do.
TEST(EarthModel, GridSummaryIsStable)
{
    std::array<int, 11> plates{};
    std::array<int, 6> biomes{};
    std::array<int, 6> relief{};
    int land = 0;
    for (EarthRegion const& g : model().regions) {
        ++plates[static_cast<std::size_t>(g.plate)];
        ++biomes[static_cast<std::size_t>(g.biome)];
        ++relief[static_cast<std::size_t>(g.terrain)];
        land += g.elevation > 0.0 ? 1 : 0;
    }
    EXPECT_EQ(land, 947);
    EXPECT_EQ(plates, (std::array<int, 11>{689, 350, 156, 237, 385, 67, 140, 88, 20, 28, 432}));
    EXPECT_EQ(biomes, (std::array<int, 6>{1645, 548, 22, 119, 175, 83}));
    EXPECT_EQ(relief, (std::array<int, 6>{1645, 625, 258, 36, 3, 25}));
}

// The cell under the world origin (row 24, column 60), every field, from an
// independent re-computation. It protects the order of the construction:
// an onshore wind from the east replaces the band wind, the moisture walk
// runs along it, inflow from upstream reaches its discharge, and the
// derived measures read the accumulated discharge.
TEST(EarthModel, CellUnderTheOriginMatchesItsGoldenValues)
{
    EarthRegion const& g = cell(24, 60);
    EXPECT_DOUBLE_EQ(g.elevation, 194.20486129258069);
    EXPECT_EQ(g.convergence, 0.0);
    EXPECT_DOUBLE_EQ(g.temperature, 6.6376684015982246);
    EXPECT_DOUBLE_EQ(g.rainfall, 297.25566222222221);
    EXPECT_DOUBLE_EQ(g.seasonality, 10.745992166936478);
    EXPECT_EQ(g.windEast, -1.0);
    EXPECT_EQ(g.windNorth, 0.0);
    EXPECT_DOUBLE_EQ(g.discharge, 414.47909630389643);
    EXPECT_DOUBLE_EQ(g.fertility, 0.18608030712336621);
    EXPECT_DOUBLE_EQ(g.ruggedness, 0.1);
    EXPECT_DOUBLE_EQ(g.wetness, 0.26907984938398277);
    EXPECT_DOUBLE_EQ(g.density, 631.24329464422942);
    EXPECT_DOUBLE_EQ(g.productivity, 2026.802155754895);
    EXPECT_DOUBLE_EQ(g.development, 493.70800746657653);
    EXPECT_EQ(g.plate, 4);
    EXPECT_EQ(g.downstream, 1861);
    EXPECT_EQ(g.biome, Biome::Grassland);
    EXPECT_EQ(g.terrain, 1);
}

TEST(EarthModel, ConstructionIsDeterministic)
{
    EarthModel const again;
    ASSERT_EQ(again.regions.size(), model().regions.size());
    for (std::size_t i = 0; i < again.regions.size(); ++i) {
        EXPECT_EQ(again.regions[i].elevation, model().regions[i].elevation);
        EXPECT_EQ(again.regions[i].discharge, model().regions[i].discharge);
        EXPECT_EQ(again.regions[i].development, model().regions[i].development);
    }
}

} // namespace
} // namespace vesk
