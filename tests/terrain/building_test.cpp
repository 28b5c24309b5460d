/*
 * Checks the building generator. buildingFloors picks the floor count from zone and development,
 * buildingTurned picks the orientation from chunk coordinates, and appendBuilding lays out
 * fourteen pieces per floor plus a doorstep. Floors stack 3 m apart, and footprint and sill follow
 * zone and climate. A turned building is the plain one rotated by quarterTurn about the vertical
 * through the ground point; its doorstep is moved but not rotated.
 */
#include "terrain/building.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace vesk {
namespace {

// Four columns, the ceiling, six wall pieces, a partition and two furnishings; the doorstep comes
// once, after the last floor.
constexpr std::size_t piecesPerFloor = 14;

// Fills only temperature, east wind and development; every other field keeps its default.
EarthRegion climate(double temperature, double windEast, double development)
{
    EarthRegion region;
    region.temperature = temperature;
    region.windEast = windEast;
    region.development = development;
    return region;
}

std::vector<MatterPiece> building(Vec3 ground, std::int32_t zone, EarthRegion const& region, bool turned)
{
    std::vector<MatterPiece> pieces;
    appendBuilding(pieces, ground, zone, region, turned);
    return pieces;
}

double bottom(MatterPiece const& piece) { return piece.center.y - piece.halfExtents.y; }
double top(MatterPiece const& piece) { return piece.center.y + piece.halfExtents.y; }

// Interiors overlap: touching faces do not count.
bool overlaps(Box const& a, Box const& b, double slack)
{
    return a.min.x < b.max.x - slack && b.min.x < a.max.x - slack && a.min.y < b.max.y - slack &&
           b.min.y < a.max.y - slack && a.min.z < b.max.z - slack && b.min.z < a.max.z - slack;
}

TEST(Building, FloorsByZoneAndDevelopment)
{
    struct Case {
        std::int32_t zone;
        double development;
        std::int32_t floors;
    };
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // The cases follow the whole part of development / 3000 plus one, within 1 to 5. So 2999 gives
    // 0.99 and one floor, 3000 gives 2, 11999 gives 4, and 1e300 stops at 5. Negative, zero and
    // NaN development give one floor, as does zone 3 here.
    Case const cases[] = {
        {2, 13000.0, 5}, // t = 4.33
        {2, 12000.0, 5}, // t = 4 exactly: its whole part plus one
        {4, 11999.0, 4},
        {2, 3000.0, 2},
        {2, 2999.0, 1},
        {4, 0.0, 1},
        {2, -500.0, 1},
        {2, 1e300, 5},
        {2, nan, 1},
        {3, 13000.0, 1}, // halls keep one floor
    };
    for (Case const& c : cases)
        EXPECT_EQ(buildingFloors(c.zone, c.development), c.floors) << c.zone << " " << c.development;
}

TEST(Building, TurnsByTruncatingRemainders)
{
    struct Case {
        std::int32_t cx;
        std::int32_t cz;
        bool turned;
    };
    // INT_MIN is a multiple of 8, so its truncated remainder is 0 without overflow, and the
    // extreme coordinate still yields an answer.
    Case const cases[] = {
        {3, 5, true},   {5, 3, false},   {-3, 5, true},  {8, 8, false}, // 0 < 0 is false
        {3, -5, true},  {-13, 5, false}, // -13 rem 8 is -5, not the floored 3
        {0, 7, true},   {16, -9, true},  {-9, 16, false},
        {std::numeric_limits<std::int32_t>::min(), 1, true},
    };
    for (Case const& c : cases)
        EXPECT_EQ(buildingTurned(c.cx, c.cz), c.turned) << c.cx << ", " << c.cz;
}

TEST(Building, QuarterTurnTakesXToMinusZ)
{
    // A quarter turn about +y: x goes to −z and z goes to x, while y stays exactly put. The 1e-15
    // tolerances allow for rounding in the rotation arithmetic.
    Vec3 const x = quarterTurn.rotate({1.0, 0.0, 0.0});
    Vec3 const z = quarterTurn.rotate({0.0, 0.0, 1.0});
    Vec3 const y = quarterTurn.rotate({0.0, 1.0, 0.0});
    EXPECT_NEAR(x.x, 0.0, 1e-15);
    EXPECT_NEAR(x.z, -1.0, 1e-15);
    EXPECT_NEAR(z.x, 1.0, 1e-15);
    EXPECT_NEAR(z.z, 0.0, 1e-15);
    EXPECT_EQ(y.y, 1.0);
    EXPECT_EQ(x.y, 0.0);
}

// Per floor: 4 columns, the ceiling, 6 wall pieces, a partition and 2
// furnishings (the last three flagged as building contents); then the
// doorstep. Every piece stands on its floor's base except the ceiling,
// which rests on the column tops and carries the next floor.
TEST(Building, FloorsStackOnTheirBases)
{
    // The ground point sits at planet-scale magnitudes, so heights are compared within a tolerance
    // rather than exactly.
    Vec3 const ground{-6061408.0, 812.25, 1857928.0};
    for (std::int32_t const zone : {2, 3, 4}) {
        for (double const development : {0.0, 3000.0, 6000.0, 9000.0, 13000.0}) {
            for (bool const turned : {false, true}) {
                EarthRegion const region = climate(15.0, 0.0, development);
                std::int32_t const floors = buildingFloors(zone, development);
                std::vector<MatterPiece> const pieces = building(ground, zone, region, turned);
                // Fourteen pieces per floor plus the doorstep, so five floors give 71.
                ASSERT_EQ(pieces.size(), piecesPerFloor * floors + 1);
                for (std::int32_t k = 0; k < floors; ++k) {
                    // Each floor is 3 m tall: pieces stand on the base, the ceiling fills 2.7 to
                    // 3.0 m, and its top is the next floor's base.
                    double const base = ground.y + 3.0 * k;
                    for (std::size_t p = 0; p < piecesPerFloor; ++p) {
                        MatterPiece const& piece = pieces[k * piecesPerFloor + p];
                        SCOPED_TRACE(::testing::Message() << "zone " << zone << " floor " << k << " piece " << p
                                                        << (turned ? " turned" : ""));
                        EXPECT_FALSE(piece.anchored);
                        EXPECT_EQ(piece.anchorHeight, 1e30);
                        EXPECT_TRUE(piece.alive);
                        // Indices 11 to 13, the partition and the two furnishings, are the pieces
                        // flagged as building contents.
                        EXPECT_EQ(piece.building, p >= 11);
                        if (p == 4) {
                            EXPECT_NEAR(bottom(piece), base + 2.7, 1e-9);
                            EXPECT_NEAR(top(piece), base + 3.0, 1e-9);
                        } else {
                            EXPECT_NEAR(bottom(piece), base, 1e-9);
                            EXPECT_LE(top(piece), base + 2.7 + 1e-9);
                        }
                    }
                    // The first piece of a floor is a column whose top meets the ceiling's
                    // underside at 2.7 m.
                    EXPECT_NEAR(top(pieces[k * piecesPerFloor]), base + 2.7, 1e-9); // a column
                }
                MatterPiece const& step = pieces.back();
                EXPECT_NEAR(bottom(step), ground.y, 1e-9);
                EXPECT_FALSE(step.building);
                // The doorstep keeps the identity orientation even for a turned building.
                EXPECT_EQ(step.orientation, Quaternion{});
            }
        }
    }
}

TEST(Building, DimensionsFollowTheClimate)
{
    struct Case {
        std::int32_t zone;
        double temperature;
        double windEast;
        double width;
        double depth;
        double sill;
    };
    // Zone 3 is 12 m wide and zones 2 and 4 are 10 m. The zone 4 case at temperature 20.5 is 8 m
    // deep with a 0.9 m sill, while zone 2 at 20.0 keeps 10 m and 1.5 m. A −0.9 east wind gives
    // the hall a 0.9 m sill, where 0.8 leaves the house at 1.5 m.
    Case const cases[] = {
        {3, 15.0, 0.0, 12.0, 10.0, 1.5},  {2, 15.0, 0.0, 10.0, 10.0, 1.5}, {4, 20.5, 0.0, 10.0, 8.0, 0.9},
        {2, 20.0, 0.0, 10.0, 10.0, 1.5},  {3, 10.0, -0.9, 12.0, 10.0, 0.9}, {2, 10.0, 0.8, 10.0, 10.0, 1.5},
    };
    Vec3 const ground{40.0, 0.0, 40.0};
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "zone " << c.zone << " temperature " << c.temperature << " wind "
                                        << c.windEast);
        std::vector<MatterPiece> const pieces = building(ground, c.zone, climate(c.temperature, c.windEast, 0.0), false);
        // Piece 4 is the ceiling and covers the whole footprint, so its half extents give the
        // width and depth.
        MatterPiece const& ceiling = pieces[4];
        EXPECT_EQ(ceiling.halfExtents.x, c.width / 2.0);
        EXPECT_EQ(ceiling.halfExtents.z, c.depth / 2.0);
        // Piece 5 stands at the x = X − width/2 end, as tall as the sill and spanning depth − 2;
        // for depth 10 its z half extent is 4.
        MatterPiece const& sill = pieces[5];
        EXPECT_EQ(sill.center.x, ground.x - c.width / 2.0);
        EXPECT_EQ(sill.halfExtents.y * 2.0, c.sill);
        EXPECT_EQ(sill.halfExtents.z, (c.depth - 2.0) / 2.0);
        // The two halves of each long wall leave a 2 m opening about x = X.
        for (std::size_t half : {6u, 7u, 9u, 10u}) {
            // With width 10, each half spans |x − X| from 1 to 5, which is a half extent of 2
            // about an offset of 3.
            double const inner = std::abs(pieces[half].center.x - ground.x) - pieces[half].halfExtents.x;
            double const outer = std::abs(pieces[half].center.x - ground.x) + pieces[half].halfExtents.x;
            EXPECT_EQ(inner, 1.0);
            EXPECT_EQ(outer, c.width / 2.0);
            EXPECT_EQ(std::abs(pieces[half].center.z - ground.z), c.depth / 2.0);
        }
        MatterPiece const& step = pieces.back();
        EXPECT_EQ(step.center.x, ground.x);
        // The doorstep is centred on the opening's axis x = X, 1 m outside the z = Z − depth/2
        // wall line.
        EXPECT_EQ(step.center.z, ground.z - c.depth / 2.0 - 1.0);
    }
}

// The turned building is the unturned one turned a quarter about the
// vertical through the tile centre: an offset (x, y, z) becomes (z, y, -x).
// The doorstep turns along, outside the footprint in front of the turned
// opening, and so never sits inside a wall.
TEST(Building, TurnedBuildingAndItsDoorstep)
{
    Vec3 const ground{-6061400.0, 512.5, 1857936.0};
    for (std::int32_t const zone : {2, 3}) {
        for (double const temperature : {15.0, 25.0}) {
            SCOPED_TRACE(::testing::Message() << "zone " << zone << " temperature " << temperature);
            EarthRegion const region = climate(temperature, 0.0, 7000.0);
            std::vector<MatterPiece> const plain = building(ground, zone, region, false);
            std::vector<MatterPiece> const turned = building(ground, zone, region, true);
            ASSERT_EQ(plain.size(), turned.size());
            // The last piece, the doorstep, is left out because it moves with the turn but keeps
            // its orientation.
            for (std::size_t i = 0; i + 1 < plain.size(); ++i) {
                Vec3 const o = plain[i].center - ground;
                Vec3 const t = turned[i].center - ground;
                // Offset (x, y, z) becomes (z, y, −x), the same map quarterTurn applies to
                // vectors.
                EXPECT_NEAR(t.x, o.z, 1e-9) << i;
                EXPECT_EQ(t.y, o.y) << i;
                EXPECT_NEAR(t.z, -o.x, 1e-9) << i;
                EXPECT_EQ(turned[i].orientation, quarterTurn) << i;
                EXPECT_EQ(turned[i].halfExtents, plain[i].halfExtents) << i;
                EXPECT_EQ(turned[i].color, plain[i].color) << i;
            }
            double const depth = plain[4].halfExtents.z * 2.0;
            MatterPiece const& step = turned.back();
            // Turning a plain offset (0, h, −depth/2 − 1) gives (−depth/2 − 1, h, 0), where h is
            // 0.1 here.
            EXPECT_EQ(step.center, (Vec3{ground.x - depth / 2.0 - 1.0, ground.y + 0.1, ground.z}));
            EXPECT_EQ(step.orientation, Quaternion{});
            EXPECT_EQ(step.halfExtents, plain.back().halfExtents);

            for (auto const* pieces : {&plain, &turned}) {
                // The 1e-6 slack lets the doorstep touch a wall face without counting as an
                // overlap.
                Box const stepBox = pieces->back().bounds();
                for (std::size_t i = 0; i + 1 < pieces->size(); ++i)
                    EXPECT_FALSE(overlaps(stepBox, (*pieces)[i].bounds(), 1e-6)) << i;
            }
            // The turned step in front of the turned opening: it touches
            // the wall line and lies between the two wall halves.
            Box const stepBox = step.bounds();
            EXPECT_NEAR(stepBox.max.x, ground.x - depth / 2.0, 1e-9);
            for (std::size_t half : {6u, 7u}) {
                Box const wall = turned[half].bounds();
                // Each turned wall half lies wholly on one side of the step along z, so the step
                // fits within the opening.
                EXPECT_TRUE(wall.max.z <= stepBox.min.z + 1e-9 || wall.min.z >= stepBox.max.z - 1e-9) << half;
            }
        }
    }
}

} // namespace
} // namespace vesk
