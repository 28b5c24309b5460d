#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "physics/physics.h"
#include "tests/physics/world_pieces.h"

namespace vesk {
namespace {

using testing::block;

TEST(PhysicsTrace, FindsTheNearestPieceAlongTheRay)
{
    struct Case {
        char const* name;
        Vec3 origin;
        Vec3 direction;
        double maxDistance;
        int piece; // index, -1 for none
        double distance;
        Vec3 normal;
    } const cases[] = {
        {"beyond the first segment", {0, 0, 0}, {1, 0, 0}, 100, 1, 39.5, {-1, 0, 0}},
        {"from inside, nearest face above", {40, 0.2, 0}, {1, 0, 0}, 100, 1, 0, {0, 1, 0}},
        {"nearest of two", {100, 0, 0}, {-1, 0, 0}, 100, 2, 29.5, {1, 0, 0}},
        {"too short", {0, 0, 0}, {1, 0, 0}, 39, -1, 39, {}},
        {"upwards onto a floor", {0, -20, 0}, {0, 1, 0}, 50, 0, 9.5, {0, -1, 0}},
        {"zero length", {40, 0, 0}, {1, 0, 0}, 0, -1, 0, {}},
        {"negative length", {40, 0, 0}, {1, 0, 0}, -5, -1, -5, {}},
        {"missing", {0, 5, 0}, {1, 0, 0}, 100, -1, 100, {}},
    };
    Physics world;
    world.add(block({0, -10, 0}, {5, 0.5, 5}, true));
    world.add(block({40, 0, 0}));
    world.add(block({70, 0, 0}));
    world.add(block({60, 0, 0}));
    world.pieces[3].alive = false; // dead pieces are not hit
    world.rebuildGrid();
    for (Case const& c : cases) {
        TraceHit const hit = world.trace(c.origin, c.direction, c.maxDistance);
        EXPECT_EQ(hit.hit, c.piece >= 0) << c.name;
        EXPECT_EQ(hit.piece, c.piece) << c.name;
        EXPECT_NEAR(hit.distance, c.distance, 1e-12) << c.name;
        if (c.piece < 0) continue;
        EXPECT_EQ(hit.normal, c.normal) << c.name;
        Vec3 const expected = c.origin + c.direction * c.distance;
        EXPECT_NEAR(length(hit.point - expected), 0.0, 1e-12) << c.name;
    }
}

TEST(PhysicsTrace, UnboundedRaysReturnNoHit)
{
    Physics world;
    world.add(block({10, 0, 0}));
    world.rebuildGrid();
    double const inf = std::numeric_limits<double>::infinity();
    double const nan = std::numeric_limits<double>::quiet_NaN();
    for (double maxDistance : {inf, nan}) {
        TraceHit const hit = world.trace({0, 0, 0}, {1, 0, 0}, maxDistance);
        EXPECT_FALSE(hit.hit);
        EXPECT_EQ(hit.piece, -1);
    }
}

TEST(PhysicsTrace, NormalOfATurnedPiece)
{
    Physics world;
    MatterPiece piece = block({0, 0, 0});
    double const a = std::numbers::pi / 8; // 45° about y
    piece.orientation = {std::cos(a), 0, std::sin(a), 0};
    world.add(piece);
    world.rebuildGrid();
    // A ray down the x axis meets the box at an edge of the turned square; a
    // ray off-axis meets one of its faces.
    TraceHit const hit = world.trace({-5, 0, 0.2}, {1, 0, 0}, 10);
    ASSERT_TRUE(hit.hit);
    double const s = std::sqrt(0.5);
    EXPECT_NEAR(hit.normal.x, -s, 1e-12);
    EXPECT_NEAR(hit.normal.y, 0.0, 1e-12);
    EXPECT_NEAR(hit.normal.z, s, 1e-12);
}

TEST(PhysicsSweepBody, EarliestThenDeepestThenLowestId)
{
    MatterPiece body = block({0, 0, 0});
    double depth = -1;
    {
        Physics world;
        world.add(block({5, 0, 0}));
        world.add(block({3, 0, 0}));
        world.add(block({3, 0, 0}, {0.5, 0.5, 0.5})); // equal to 2: same time, same depth
        world.rebuildGrid();
        TraceHit const hit = world.sweepBody(body, {10, 0, 0}, depth);
        ASSERT_TRUE(hit.hit);
        EXPECT_EQ(hit.piece, 1);
        EXPECT_NEAR(hit.distance, 0.2, 1e-12);
        EXPECT_NEAR(hit.point.x, 2.0, 1e-12);
        EXPECT_EQ(hit.normal, (Vec3{-1, 0, 0}));
        EXPECT_EQ(depth, 0.0);
    }
    {
        // Both already overlap the body (time 0): the deeper overlap wins even
        // though it has the higher id.
        Physics world;
        world.add(block({0.9, 0, 0}));
        world.add(block({0.6, 0, 0}));
        world.rebuildGrid();
        TraceHit const hit = world.sweepBody(body, {0, 0, 0}, depth);
        ASSERT_TRUE(hit.hit);
        EXPECT_EQ(hit.piece, 1);
        EXPECT_EQ(hit.distance, 0.0);
        EXPECT_NEAR(depth, 0.4, 1e-12);
    }
    {
        Physics world;
        world.add(block({3, 0, 0}));
        world.rebuildGrid();
        TraceHit const away = world.sweepBody(body, {-10, 0, 0}, depth);
        EXPECT_FALSE(away.hit);
        EXPECT_EQ(away.piece, -1);
        EXPECT_EQ(away.distance, 1.0);
        EXPECT_EQ(depth, 0.0);
        world.pieces[0].alive = false;
        EXPECT_FALSE(world.sweepBody(body, {10, 0, 0}, depth).hit); // dead pieces are skipped
    }
}

} // namespace
} // namespace vesk
