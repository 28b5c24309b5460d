#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "earth/earth_model.h"
#include "terrain/building.h"
#include "terrain/earth_engine.h"
#include "same_pieces.h"

namespace vesk {
namespace {

constexpr Vec3 roadColor{0.24, 0.25, 0.24};
constexpr Vec3 seaColor{0.13, 0.30, 0.43};
constexpr Vec3 slabHalf{8.0, 24.0, 8.0};
constexpr Vec3 stripHalf{6.0, 0.2, 0.6};

EarthEngine const& engine()
{
    static EarthEngine const built;
    return built;
}

struct Chunk {
    std::int32_t cx = 0;
    std::int32_t cz = 0;
};

// Every chunk within `reach` chunks of (cx, cz), row by row.
void scan(Chunk around, std::int32_t reach, std::function<void(Chunk)> const& visit)
{
    for (std::int32_t dz = -reach; dz <= reach; ++dz)
        for (std::int32_t dx = -reach; dx <= reach; ++dx)
            visit({around.cx + dx, around.cz + dz});
}

Chunk chunkAt(Vec3 world)
{
    return {static_cast<std::int32_t>(std::floor(world.x / 64.0)), static_cast<std::int32_t>(std::floor(world.z / 64.0))};
}

// A place full of tall buildings and rivers: the first near-side land cell
// of the planet grid with development for five floors and a river's
// discharge, at its centre.
Chunk busyPlace()
{
    std::vector<EarthRegion> const& regions = engine().model.regions;
    for (std::size_t c = 0; c < regions.size(); ++c) {
        EarthRegion const& g = regions[c];
        if (!(g.elevation > 0.0 && g.development > 12000.0 && g.discharge > 1600.0))
            continue;
        double const latitude = static_cast<double>(c / 72) * 5.0 - 87.5;
        double const longitude = static_cast<double>(c % 72) * 5.0 - 177.5;
        Vec3 const centre = EarthModel::geographic(latitude, longitude, 0.0);
        if (centre.y > -6371004.0)
            return chunkAt(centre);
    }
    ADD_FAILURE() << "the planet has no such place";
    return {};
}

bool isSlab(MatterPiece const& piece) { return piece.anchored; }
bool isStrip(MatterPiece const& piece) { return !piece.anchored && piece.halfExtents == stripHalf; }
// The ground height under a piece's centre.
double groundUnder(MatterPiece const& piece, bool far)
{
    return engine().model.surface(piece.center.x, piece.center.z, far);
}

// Tile (i, j) of the chunk by a slab's centre.
int tileI(Chunk c, MatterPiece const& piece) { return static_cast<int>(std::floor((piece.center.x - 64.0 * c.cx) / 16.0)); }
int tileJ(Chunk c, MatterPiece const& piece) { return static_cast<int>(std::floor((piece.center.z - 64.0 * c.cz) / 16.0)); }

// What the ground of a chunk looks like, tile by tile.
struct Ground {
    int slabs = 0;
    bool road[4][4] = {};
    bool river[4][4] = {};
    bool strip[4][4] = {};
    int buildingPieces = 0;
};

// Checks the ground slabs of a chunk on the way: one per tile in tile order
// (z outer, x inner), at the tile centre with its top at the ground (1.5 m
// lower in the sea colour for a river) and anchored at its bottom; each
// tile's features follow its slab.
Ground readGround(EarthEngine const& e, Chunk c, bool far, std::vector<MatterPiece> const& pieces)
{
    Ground ground;
    int lastTile = -1;
    for (MatterPiece const& piece : pieces) {
        if (!isSlab(piece)) {
            if (isStrip(piece)) {
                EXPECT_EQ(tileI(c, piece) + 4 * tileJ(c, piece), lastTile) << "a strip follows its slab";
                ground.strip[tileJ(c, piece)][tileI(c, piece)] = true;
            } else {
                ++ground.buildingPieces;
            }
            continue;
        }
        ++ground.slabs;
        int const i = tileI(c, piece);
        int const j = tileJ(c, piece);
        EXPECT_GT(i + 4 * j, lastTile) << "slabs in tile order";
        lastTile = i + 4 * j;
        EXPECT_EQ(piece.center.x, 64.0 * c.cx + 16.0 * i + 8.0);
        EXPECT_EQ(piece.center.z, 64.0 * c.cz + 16.0 * j + 8.0);
        EXPECT_EQ(piece.halfExtents, slabHalf);
        EXPECT_EQ(piece.orientation, Quaternion{});
        EXPECT_TRUE(piece.alive);
        EXPECT_EQ(piece.touchedAt, -1.0);
        EXPECT_EQ(piece.owner, 0u);
        EXPECT_EQ(piece.assembly, -1);
        double const s = e.model.surface(piece.center.x, piece.center.z, far);
        ground.river[j][i] = piece.center.y == (s - 1.5) - 24.0;
        double const top = ground.river[j][i] ? s - 1.5 : s;
        EXPECT_EQ(piece.center.y, top - 24.0);
        EXPECT_EQ(piece.anchorHeight, top - 48.0);
        if (ground.river[j][i]) {
            EXPECT_EQ(piece.color, seaColor);
        }
        ground.road[j][i] = piece.color == roadColor;
        if (!ground.river[j][i] && !ground.road[j][i]) {
            EXPECT_EQ(piece.color, EarthModel::color(e.model.at(piece.center.x, piece.center.z, far).biome));
        }
    }
    return ground;
}

TEST(Generate, FarSideHasGroundRoadsAndRiversOnly)
{
    int roads = 0;
    int rivers = 0;
    int riverOverRoad = 0;
    scan({0, 0}, 24, [&](Chunk c) {
        std::vector<MatterPiece> const pieces = engine().generate(c.cx, c.cz, true);
        Ground const g = readGround(engine(), c, true, pieces);
        ASSERT_EQ(g.slabs, 16);
        ASSERT_EQ(pieces.size(), 16u) << "no strip or building on the far side";
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i) {
                roads += g.road[j][i];
                rivers += g.river[j][i];
                // A river tile on a road line keeps the river.
                riverOverRoad += g.river[j][i] && i == 0 && (c.cx & 7) == 0;
            }
        }
    });
    EXPECT_GT(roads, 0);
    EXPECT_GT(rivers, 0);
    EXPECT_GT(riverOverRoad, 0);
}

// Roads run along the first column of chunks with cx a multiple of 8 (also
// negative ones), along the first row of chunks with cz a multiple of 8, and
// along the first column and row of every chunk whose zone has features.
// Features keep off roads; strips lie on their tile.
TEST(Generate, RoadsAndFeaturesNearTheOrigin)
{
    int featureChunks = 0;
    int strips = 0;
    int negativeRoadLines = 0;
    scan({0, 0}, 30, [&](Chunk c) {
        std::vector<MatterPiece> const pieces = engine().generate(c.cx, c.cz, false);
        Ground const g = readGround(engine(), c, false, pieces);
        ASSERT_EQ(g.slabs, 16);
        bool const column = (c.cx & 7) == 0;
        bool const row = (c.cz & 7) == 0;
        bool anyStrip = false;
        bool edgesAreRoads = true;
        bool baseOnly = true;
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(::testing::Message() << c.cx << ", " << c.cz << " tile " << i << ", " << j);
                bool const base = (column && i == 0) || (row && j == 0);
                bool const edge = i == 0 || j == 0;
                ASSERT_FALSE(g.river[j][i]) << "no river near the origin";
                if (base) {
                    EXPECT_TRUE(g.road[j][i]);
                }
                if (!edge) {
                    EXPECT_FALSE(g.road[j][i]);
                }
                if (edge)
                    edgesAreRoads = edgesAreRoads && g.road[j][i];
                if (g.road[j][i] != base)
                    baseOnly = false;
                if (g.strip[j][i]) {
                    EXPECT_FALSE(g.road[j][i]);
                    anyStrip = true;
                    ++strips;
                }
            }
        }
        EXPECT_TRUE(baseOnly || edgesAreRoads);
        if (anyStrip || g.buildingPieces > 0) {
            EXPECT_TRUE(edgesAreRoads);
            ++featureChunks;
        }
        if (c.cx < 0 && column)
            negativeRoadLines += g.road[1][0];
    });
    EXPECT_GT(featureChunks, 0);
    EXPECT_GT(strips, 0);
    EXPECT_GT(negativeRoadLines, 0);
}

TEST(Generate, StripsLieOnTheGround)
{
    int found = 0;
    scan({0, 0}, 30, [&](Chunk c) {
        std::vector<MatterPiece> const pieces = engine().generate(c.cx, c.cz, false);
        for (std::size_t k = 1; k < pieces.size(); ++k) {
            if (!isStrip(pieces[k]))
                continue;
            ++found;
            MatterPiece const& slab = pieces[k - 1];
            MatterPiece const& strip = pieces[k];
            EXPECT_EQ(strip.center, (Vec3{slab.center.x, groundUnder(slab, false) + 0.2, slab.center.z}));
            EXPECT_EQ(strip.color, (Vec3{0.53, 0.52, 0.23}));
            EXPECT_EQ(strip.anchorHeight, 1e30);
            EXPECT_EQ(strip.orientation, Quaternion{});
            EXPECT_FALSE(strip.building);
        }
    });
    EXPECT_GT(found, 0);
}

// The building stands on tile (1, 1) with the floors its cell's development
// gives and turns by the chunk coordinates.
void expectBuilding(Chunk c, std::vector<MatterPiece> const& pieces)
{
    std::size_t const start = 6; // five slabs, then the slab of tile (1, 1)
    ASSERT_GT(pieces.size(), start);
    MatterPiece const& slab = pieces[start - 1];
    ASSERT_TRUE(isSlab(slab));
    Vec3 const ground{64.0 * c.cx + 24.0, groundUnder(slab, false), 64.0 * c.cz + 24.0};
    ASSERT_EQ(slab.center.x, ground.x);
    ASSERT_EQ(slab.center.z, ground.z);
    // Zones 2 and 4 build alike; a hall (zone 3) is 12 m wide.
    std::int32_t const zone = pieces[start + 4].halfExtents.x == 6.0 ? 3 : 2;
    EarthRegion const region = engine().model.at(ground.x, ground.z, false);
    std::vector<MatterPiece> expected;
    appendBuilding(expected, ground, zone, region, buildingTurned(c.cx, c.cz));
    std::vector<MatterPiece> const built(pieces.begin() + start, pieces.begin() + start + expected.size());
    testing::expectSamePieces(built, expected);
    EXPECT_EQ(pieces.size(), 16 + expected.size());
}

TEST(Generate, BuildingsNearTheOrigin)
{
    int buildings = 0;
    scan({0, 0}, 30, [&](Chunk c) {
        std::vector<MatterPiece> const pieces = engine().generate(c.cx, c.cz, false);
        if (readGround(engine(), c, false, pieces).buildingPieces == 0)
            return;
        SCOPED_TRACE(::testing::Message() << c.cx << ", " << c.cz);
        ++buildings;
        expectBuilding(c, pieces);
    });
    EXPECT_GT(buildings, 0);
}

// Where development allows five floors, houses have them (16 + 71 pieces)
// and halls keep one (16 + 15); rivers cross the land there and carry no
// features.
TEST(Generate, TallBuildingsAndRiversOfABusyPlace)
{
    Chunk const place = busyPlace();
    int tall = 0;
    int halls = 0;
    int turned = 0;
    int riverChunks = 0;
    scan(place, 24, [&](Chunk c) {
        std::vector<MatterPiece> const pieces = engine().generate(c.cx, c.cz, false);
        Ground const g = readGround(engine(), c, false, pieces);
        ASSERT_EQ(g.slabs, 16);
        bool river = false;
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i) {
                river = river || g.river[j][i];
                EXPECT_FALSE(g.river[j][i] && g.strip[j][i]);
            }
        }
        riverChunks += river;
        if (g.buildingPieces == 0)
            return;
        SCOPED_TRACE(::testing::Message() << c.cx << ", " << c.cz);
        EXPECT_FALSE(g.river[1][1]);
        expectBuilding(c, pieces);
        if (pieces.size() == 16u + 14u * 5u + 1u)
            ++tall;
        else if (pieces.size() == 16u + 14u + 1u)
            ++halls;
        else
            ADD_FAILURE() << "neither five floors nor a hall: " << pieces.size();
        turned += pieces[6].orientation == quarterTurn;
    });
    EXPECT_GT(tall, 0);
    EXPECT_GT(halls, 0);
    EXPECT_GT(turned, 0);
    EXPECT_GT(riverChunks, 0);
}

TEST(Generate, ReservedRectangleEmptiesTheNearSideOnly)
{
    struct Case {
        Vec3 min;
        Vec3 max;
        int nearSlabs; // of chunk (0, 0): tile centres 8, 24, 40 and 56 on both axes
    };
    Case const cases[] = {
        {{-1.0, 0.0, -1.0}, {65.0, 0.0, 65.0}, 0},
        {{0.0, 0.0, 0.0}, {40.0, 0.0, 64.0}, 8},   // x = 40 lies on the edge, not inside
        {{8.0, 0.0, 8.0}, {56.0, 0.0, 56.0}, 12},  // only the inner four tiles
        {{0.0, 1e9, 0.0}, {64.0, -1e9, 64.0}, 0},  // y plays no part
        {{64.0, 0.0, 0.0}, {0.0, 0.0, 64.0}, 16},  // an inverted rectangle holds nothing
        {{-1e9, 0.0, -1e9}, {1e9, 0.0, 8.0}, 16},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "max " << c.max.x << ", " << c.max.z);
        EarthEngine e = engine();
        e.reservedMin = c.min;
        e.reservedMax = c.max;
        std::vector<MatterPiece> const near = e.generate(0, 0, false);
        std::size_t slabs = 0;
        for (MatterPiece const& piece : near) {
            slabs += isSlab(piece);
            if (!isSlab(piece))
                continue;
            bool const inside = c.min.x < piece.center.x && piece.center.x < c.max.x && c.min.z < piece.center.z &&
                                piece.center.z < c.max.z;
            EXPECT_FALSE(inside);
        }
        EXPECT_EQ(slabs, static_cast<std::size_t>(c.nearSlabs));
        testing::expectSamePieces(e.generate(0, 0, true), engine().generate(0, 0, true));
        EXPECT_EQ(e.generate(0, 0, true).size(), 16u);
    }
}

TEST(Generate, TilesOffThePlanetYieldNothing)
{
    // 64 × 99546 = 6370944: of the rim chunk's tile columns, x = 6371000
    // lies on the sphere's edge, where no ground exists.
    struct Case {
        Chunk chunk;
        std::size_t slabs;
    };
    Case const cases[] = {
        {{100000, 0}, 0},       {{0, -100000}, 0},      {{99546, 0}, 12},       {{-99547, 0}, 12},
        {{2147483647, 5}, 0},   {{-2147483647 - 1, -2147483647 - 1}, 0},
    };
    for (Case const& c : cases) {
        for (bool const far : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.chunk.cx << ", " << c.chunk.cz << (far ? " far" : " near"));
            std::vector<MatterPiece> const pieces = engine().generate(c.chunk.cx, c.chunk.cz, far);
            std::size_t slabs = 0;
            for (MatterPiece const& piece : pieces) {
                slabs += isSlab(piece);
                EXPECT_TRUE(std::isfinite(piece.center.y));
                EXPECT_LT(piece.center.x * piece.center.x + piece.center.z * piece.center.z, 40589641000000.0);
            }
            EXPECT_EQ(slabs, c.slabs);
        }
    }
}

TEST(Generate, SameChunkGivesTheSameList)
{
    Chunk const place = busyPlace();
    EarthEngine const other;
    Chunk const chunks[] = {{0, 0}, {-8, 3}, place, {place.cx + 7, place.cz - 5}, {-20, 17}};
    for (Chunk const& c : chunks) {
        for (bool const far : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.cx << ", " << c.cz << (far ? " far" : " near"));
            std::vector<MatterPiece> const first = engine().generate(c.cx, c.cz, far);
            testing::expectSamePieces(engine().generate(c.cx, c.cz, far), first);
            testing::expectSamePieces(other.generate(c.cx, c.cz, far), first);
        }
    }
}

} // namespace
} // namespace vesk
