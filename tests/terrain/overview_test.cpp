#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "earth/earth_model.h"
#include "terrain/earth_engine.h"
#include "same_pieces.h"

namespace vesk {
namespace {

constexpr double R = 6371000.0;
constexpr Vec3 K{0.0, -6371004.0, 0.0}; // the planet centre

EarthEngine const& builtEngine()
{
    static EarthEngine const built;
    return built;
}

EarthEngine engine() { return builtEngine(); }

struct View {
    char const* name;
    Vec3 viewer;
    Vec3 viewDir;
};

View const views[] = {
    {"2 m up looking north", {0.0, 2.0, 0.0}, {0.0, 0.0, 1.0}},
    {"100 km up looking north", {0.0, 100000.0, 0.0}, {0.0, 0.0, 1.0}},
    {"100 km up looking down", {0.0, 100000.0, 0.0}, {0.0, -1.0, 0.0}},
    {"5 km east looking east", {5000.0, 2.0, 0.0}, {1.0, 0.0, 0.0}},
    {"far away over the planet", {3.0e6, -1.0e6, -2.0e6}, {-0.6, 0.0, 0.8}},
    {"under the far side", {0.0, -12743000.0, 0.0}, {0.0, -1.0, 0.0}},
};

// The sphere point of a square and its outward normal, from plain geometry.
struct Ground {
    Vec3 point;
    Vec3 normal;
    double size = 0.0;
};

Ground groundOf(EarthEngine::Patch const& leaf)
{
    Vec3 const q = leaf.center + leaf.u * leaf.axisU + leaf.v * leaf.axisV;
    Vec3 const n = q / length(q);
    return {K + R * n, n, R * leaf.size};
}

// The height of the terrain above the sphere at a sphere point: the ground
// where the surface query reaches it, else the cell's elevation, never
// below sea level.
double terrainHeight(EarthModel const& model, Vec3 p)
{
    double const ground = model.surface(p.x, p.z, p.y < -6371000.0);
    if (std::isfinite(ground))
        return EarthModel::coordinates({p.x, ground, p.z}).altitude;
    GeoPoint const place = EarthModel::coordinates(p);
    return std::max(0.0, model.sample(place.latitude, place.longitude, 0.25).elevation);
}

TEST(Overview, TreeIsBounded)
{
    std::int32_t deepest = 0;
    for (View const& view : views) {
        SCOPED_TRACE(view.name);
        std::vector<EarthEngine::Patch> const leaves = EarthEngine::overviewLeaves(view.viewer, view.viewDir);
        EXPECT_LE(leaves.size(), 1023u);
        EXPECT_GT(leaves.size(), 0u);
        for (EarthEngine::Patch const& leaf : leaves) {
            ASSERT_GE(leaf.level, 0);
            ASSERT_LE(leaf.level, 18);
            EXPECT_EQ(leaf.size, std::ldexp(2.0, -leaf.level));
            EXPECT_LE(std::abs(leaf.u) + leaf.size / 2.0, 1.0);
            EXPECT_LE(std::abs(leaf.v) + leaf.size / 2.0, 1.0);
            deepest = std::max(deepest, leaf.level);
        }
    }
    EXPECT_EQ(deepest, 18) << "a viewer on the ground reaches the finest squares";
}

// Every piece belongs to the next leaf that is neither close to the viewer
// nor, while the viewer is near the origin, in the landmark area: a slab
// tangent to the sphere at the leaf's sphere point (+y turned to the
// normal), its top at the terrain height, coloured by the biome there.
TEST(Overview, PiecesLieOnTheirLeaves)
{
    EarthEngine e = engine();
    for (View const& view : views) {
        SCOPED_TRACE(view.name);
        e.updateOverview(view.viewer, view.viewDir);
        std::vector<EarthEngine::Patch> const leaves = EarthEngine::overviewLeaves(view.viewer, view.viewDir);
        bool const nearOrigin = length(view.viewer) < 2600.0;
        std::size_t next = 0;
        for (EarthEngine::Patch const& leaf : leaves) {
            Ground const g = groundOf(leaf);
            Vec3 const p = g.point;
            if (length(p - view.viewer) - g.size < 480.0)
                continue;
            if (nearOrigin && std::abs(p.x) < 1100.0 + g.size && std::abs(p.z) < 1100.0 + g.size && p.y > -2000.0)
                continue;
            ASSERT_LT(next, e.overview.size());
            MatterPiece const& piece = e.overview[next++];
            Vec3 const up = piece.orientation.rotate({0.0, 1.0, 0.0});
            EXPECT_NEAR(length(up - g.normal), 0.0, 1e-12);
            double const t = (g.size * g.size / 12742000.0 + 64.0) * 0.5;
            EXPECT_EQ(piece.halfExtents, (Vec3{0.58 * g.size, t, 0.58 * g.size}));
            double const height = terrainHeight(e.model, p);
            Vec3 const top = piece.center + t * up;
            EXPECT_NEAR(length(top - (p + height * g.normal)), 0.0, 1e-5);
            GeoPoint const place = EarthModel::coordinates(p);
            EarthRegion const region = e.model.sample(place.latitude, place.longitude, 0.25);
            EXPECT_EQ(piece.color, EarthModel::color(region.biome));
            EXPECT_TRUE(piece.alive);
            EXPECT_FALSE(piece.anchored);
            EXPECT_FALSE(piece.asleep || piece.supported || piece.bone || piece.building);
            EXPECT_EQ(piece.anchorHeight, 1e30);
            EXPECT_EQ(piece.touchedAt, -1.0);
            EXPECT_EQ(piece.owner, 0u);
            EXPECT_EQ(piece.id, 0u);
            EXPECT_EQ(piece.reserved, 0xFFFFFFFFu);
            EXPECT_EQ(piece.assembly, -1);
            EXPECT_EQ(piece.mass, 9600.0);
            EXPECT_EQ(piece.velocity, Vec3{});
            EXPECT_EQ(piece.angularVelocity, Vec3{});
        }
        EXPECT_EQ(next, e.overview.size());
    }
}

// Read back from a piece alone: its normal, sphere point and ground size.
Ground groundOf(MatterPiece const& piece)
{
    Vec3 const n = piece.orientation.rotate({0.0, 1.0, 0.0});
    return {K + R * n, n, piece.halfExtents.x / 0.58};
}

TEST(Overview, TopsAtTheTerrainAndAtSeaLevelOverTheSea)
{
    EarthEngine e = engine();
    int sea = 0;
    int land = 0;
    for (View const& view : views) {
        SCOPED_TRACE(view.name);
        e.updateOverview(view.viewer, view.viewDir);
        for (MatterPiece const& piece : e.overview) {
            Ground const g = groundOf(piece);
            Vec3 const top = piece.center + piece.halfExtents.y * g.normal;
            double const altitude = length(top - K) - R;
            GeoPoint const place = EarthModel::coordinates(g.point);
            double const elevation = e.model.sample(place.latitude, place.longitude, 0.25).elevation;
            double const blend = std::max(std::abs(g.point.x), std::abs(g.point.z));
            if (elevation < 0.0) {
                EXPECT_NEAR(altitude, 0.0, 1e-5);
                ++sea;
            } else if (blend > 3280.0) {
                // The cell's elevation with at most 6 m of relief.
                EXPECT_NEAR(altitude, elevation, 6.0 + 1e-5);
                ++land;
            }
        }
    }
    EXPECT_GT(sea, 0);
    EXPECT_GT(land, 0);
}

TEST(Overview, NoPieceCloseToTheViewer)
{
    EarthEngine e = engine();
    for (View const& view : views) {
        SCOPED_TRACE(view.name);
        e.updateOverview(view.viewer, view.viewDir);
        EXPECT_GT(e.overview.size(), 0u);
        EXPECT_LE(e.overview.size(), 1023u);
        for (MatterPiece const& piece : e.overview) {
            Ground const g = groundOf(piece);
            EXPECT_GE(length(g.point - view.viewer) - g.size, 480.0 - 1e-6);
        }
    }
}

// The landmark area (within 1100 m plus the ground size of the origin in x
// and z, above y = -2000) stays free of pieces only while the viewer is
// within 2600 m of the origin.
TEST(Overview, LandmarkAreaKeptFreeOnlyNearTheOrigin)
{
    struct Case {
        Vec3 viewer;
        bool piecesInTheArea;
    };
    Case const cases[] = {
        {{0.0, 2500.0, 0.0}, false},
        {{0.0, 2599.0, 0.0}, false},
        {{0.0, 2601.0, 0.0}, true},
        {{0.0, 2700.0, 0.0}, true},
        {{1800.0, 1800.0, 0.0}, false},
        {{1900.0, 1900.0, 0.0}, true},
    };
    EarthEngine e = engine();
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.viewer.x << ", " << c.viewer.y);
        e.updateOverview(c.viewer, {0.0, -1.0, 0.0});
        int inArea = 0;
        for (MatterPiece const& piece : e.overview) {
            Ground const g = groundOf(piece);
            inArea += std::abs(g.point.x) < 1100.0 + g.size && std::abs(g.point.z) < 1100.0 + g.size &&
                      g.point.y > -2000.0;
        }
        EXPECT_EQ(inArea > 0, c.piecesInTheArea) << inArea;
    }
}

// From a million kilometres every face looks smaller than 0.12 rad, so none
// is split: the faces that face the viewer and lie in the view cone come
// whole. The face straight below the planet needs the half turn.
TEST(Overview, DistantViewerGetsWholeFaces)
{
    struct Case {
        Vec3 viewer;
        Vec3 viewDir;
        std::size_t pieces;
    };
    Case const cases[] = {
        {{0.0, 1e9, 0.0}, {0.0, -1.0, 0.0}, 5},   // the far face is below the horizon
        {{0.0, -1e9, 0.0}, {0.0, 1.0, 0.0}, 5},
        {{-1e9, -6371004.0, 0.0}, {1.0, 0.0, 0.0}, 5},
        // 4 m above the centre's level the bottom face drops just below the
        // horizon (by those 4 m against twice the radius).
        {{-1e9, 0.0, 0.0}, {1.0, 0.0, 0.0}, 4},
        {{0.0, 1e9, 0.0}, {0.0, 1.0, 0.0}, 0},    // looking away
        {{0.0, 1e9, 0.0}, {1.0, 0.0, 0.0}, 5},    // at right angles: inside the 0.2 margin
    };
    EarthEngine e = engine();
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.viewer.x << ", " << c.viewer.y << " looking " << c.viewDir.x << ", "
                                          << c.viewDir.y);
        e.updateOverview(c.viewer, c.viewDir);
        ASSERT_EQ(e.overview.size(), c.pieces);
        for (MatterPiece const& piece : e.overview) {
            EXPECT_EQ(piece.halfExtents.x, 0.58 * 2.0 * R);
            Ground const g = groundOf(piece);
            // A whole face's normal is an axis.
            EXPECT_NEAR(std::abs(g.normal.x) + std::abs(g.normal.y) + std::abs(g.normal.z), 1.0, 1e-12);
            if (g.normal.y < -0.5) {
                EXPECT_EQ(piece.orientation, (Quaternion{0.0, 1.0, 0.0, 0.0}));
            }
        }
    }
    e.updateOverview({0.0, -1e9, 0.0}, {0.0, 1.0, 0.0});
    int downward = 0;
    for (MatterPiece const& piece : e.overview)
        downward += piece.orientation == Quaternion{0.0, 1.0, 0.0, 0.0};
    EXPECT_EQ(downward, 1);
}

TEST(Overview, EqualArgumentsGiveEqualLists)
{
    EarthEngine first = engine();
    EarthEngine second = engine();
    for (View const& view : views) {
        SCOPED_TRACE(view.name);
        first.updateOverview(view.viewer, view.viewDir);
        std::vector<MatterPiece> const once = first.overview;
        // Whatever came before is replaced.
        first.updateOverview({0.0, 100000.0, 0.0}, {0.0, -1.0, 0.0});
        first.updateOverview(view.viewer, view.viewDir);
        second.updateOverview(view.viewer, view.viewDir);
        testing::expectSamePieces(first.overview, once);
        testing::expectSamePieces(second.overview, once);
    }
}

} // namespace
} // namespace vesk
