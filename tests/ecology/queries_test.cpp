/*
 * Checks two read-only queries on Ecology. profile maps a position through the earth model to one
 * cell of the habitat table. trace casts a ray against live organism boxes and returns the nearest
 * hit's index and distance, or -1 and the reach on a miss. The habitat tests write each cell's
 * index into its water value, so the value returned names the cell that was read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "earth/earth_model.h"
#include "ecology/ecology.h"
#include "tests/ecology/eco_world.h"

namespace vesk {
namespace {

using testing::earth;
using testing::block;

// Every cell tells its own index.
Ecology numberedHabitats()
{
    Ecology ecology;
    for (std::size_t i = 0; i < ecology.habitats.size(); ++i)
        ecology.habitats[i].water = static_cast<double>(i);
    return ecology;
}

TEST(HabitatCell, RowsClampAndColumnsWrap)
{
    Ecology const ecology = numberedHabitats();
    struct Case {
        double latitude, longitude;
        int row, column;
    };
    // The expected cells fit a table of 36 rows by 72 columns of 5° each. The row is
    // floor((latitude + 90) / 5), clamped to 0..35. The column is floor((longitude + 180) / 5),
    // taken modulo 72. For example, -44.9 gives 45.1 / 5, which is row 9, and -100.2 gives 79.8 /
    // 5, which is column 15. Both +180 and -180 land in column 0.
    Case const cases[]{
        {0.1, 0.1, 18, 36},    {-44.9, -100.2, 9, 15}, {89.99, -179.99, 35, 0}, {-89.99, 179.99, 0, 71},
        {20.0, 180.0, 22, 0},  {20.0, -180.0, 22, 0},
    };
    for (Case const& c : cases) {
        Vec3 const p = EarthModel::geographic(c.latitude, c.longitude, 0.0);
        EXPECT_EQ(ecology.profile(earth(), p).water, c.row * 72 + c.column) << c.latitude << " " << c.longitude;
    }
    // At the poles the longitude is whatever rounding leaves; the row holds.
    for (double latitude : {90.0, -90.0}) {
        // At +90 the row formula gives 36, so the expected row 35 shows the clamp.
        double const cell = ecology.profile(earth(), EarthModel::geographic(latitude, 10.0, 0.0)).water;
        EXPECT_EQ(std::floor(cell / 72.0), latitude > 0.0 ? 35.0 : 0.0);
    }
}

TEST(HabitatCell, PositionsWithoutCoordinatesReadTheFirstCell)
{
    Ecology const ecology = numberedHabitats();
    // A NaN or infinite coordinate yields no latitude, and every such position is expected to read
    // cell 0.
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    for (Vec3 p : {Vec3{nan, 0.0, 0.0}, Vec3{0.0, nan, 0.0}, Vec3{0.0, 0.0, nan}, Vec3{inf, 0.0, 0.0},
                   Vec3{-inf, inf, 0.0}})
        EXPECT_EQ(ecology.profile(earth(), p).water, 0.0);
    // Far out but finite: some real cell.
    double const far = ecology.profile(earth(), {1e300, -1e300, 1e300}).water;
    // The bounds 0 and 2592 are 36 × 72, the whole table.
    EXPECT_GE(far, 0.0);
    EXPECT_LT(far, 2592.0);
}

TEST(HabitatCell, ATableCutShortIsNotReadPastItsEnd)
{
    Ecology ecology;
    // Latitude 60, longitude 60 maps to row 30, column 48, which is cell 2208, far past 10
    // entries. profile must hand back a default cell instead of reading past the end.
    ecology.habitats.resize(10);
    EcoProfile const& cell = ecology.profile(earth(), EarthModel::geographic(60.0, 60.0, 0.0));
    EXPECT_EQ(cell.trees, 3.0); // a fresh cell's weights
}

TEST(OrganismRay, NearestLiveOrganismNotIgnored)
{
    Ecology ecology;
    // The hit distances in these comments assume blocks of half size 0.5, so a block centred at x
    // is entered at x - 0.5.
    ecology.organisms.push_back(block(1, {5.0, 0.0, 0.0}));  // hit at 4.5
    ecology.organisms.push_back(block(2, {3.0, 0.0, 0.0}));  // hit at 2.5, dead
    ecology.organisms.back().alive = false;
    ecology.organisms.push_back(block(3, {4.0, 0.0, 0.0}));  // hit at 3.5
    ecology.organisms.push_back(block(4, {9.0, 0.0, 0.0}));  // beyond the reach
    ecology.organisms.push_back(block(0, {2.0, 5.0, 0.0}));  // off the ray
    Vec3 const origin{0.0, 0.0, 0.0};
    Vec3 const along{1.0, 0.0, 0.0};

    // The last argument is an id to skip. With 0, the dead block at 2.5 is passed over and index 2
    // at 3.5 wins.
    auto hit = ecology.trace(origin, along, 8.0, 0);
    EXPECT_EQ(hit.first, 2);
    EXPECT_DOUBLE_EQ(hit.second, 3.5);
    // Skipping id 3 removes the 3.5 hit, leaving index 0 at 4.5.
    hit = ecology.trace(origin, along, 8.0, 3);
    EXPECT_EQ(hit.first, 0);
    EXPECT_DOUBLE_EQ(hit.second, 4.5);
    // The ray along +y hits nothing within reach, since the id 0 block at (2, 5, 0) lies off the
    // line x = 0.
    hit = ecology.trace(origin, {0.0, 1.0, 0.0}, 8.0, 0);
    EXPECT_EQ(hit.first, -1);
    EXPECT_EQ(hit.second, 8.0);
    // With nothing to ignore an organism whose id is 0 still counts.
    hit = ecology.trace({2.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, 8.0, 0);
    EXPECT_EQ(hit.first, 4);
}

TEST(OrganismRay, AnEqualDistanceFoundLaterTakesOver)
{
    Ecology ecology;
    ecology.organisms.push_back(block(1, {4.0, 0.0, 0.0}));
    ecology.organisms.push_back(block(2, {4.0, 0.0, 0.0}));
    ecology.organisms.push_back(block(3, {4.0, 0.0, 0.0}));
    // All three boxes give a distance of 3.5. The expected index 2 is the last in list order.
    auto const hit = ecology.trace({0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 10.0, 0);
    EXPECT_EQ(hit.first, 2);
    EXPECT_DOUBLE_EQ(hit.second, 3.5);
}

} // namespace
} // namespace vesk
