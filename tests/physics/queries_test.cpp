#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "physics/physics.h"
#include "earth/hash.h"
#include "tests/physics/rotations.h"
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

// The ray walk as first written: 32-unit segments all the way to
// maxDistance, each queried by the box of its ends grown by 0.01.
TraceHit literalTrace(Physics const& world, Vec3 origin, Vec3 direction, double maxDistance, bool walk)
{
    TraceHit result;
    result.distance = maxDistance;
    if (!(maxDistance > 0.0)) return result;
    std::vector<std::uint32_t> ids;
    if (walk) {
        Vec3 const pad{0.01, 0.01, 0.01};
        for (double s = 0.0; s < maxDistance; s += 32.0) {
            Vec3 const a = origin + direction * s;
            Vec3 const e = origin + direction * std::min(s + 32.0, maxDistance);
            Box const box = unite({a, a}, {e, e});
            std::vector<std::uint32_t> const found = world.query({box.min - pad, box.max + pad});
            ids.insert(ids.end(), found.begin(), found.end());
        }
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    } else {
        // Every piece the grid holds; piece 12 revived after the last rebuild.
        for (MatterPiece const& piece : world.pieces)
            if (piece.id != 12) ids.push_back(piece.id);
    }
    for (std::uint32_t id : ids) {
        MatterPiece const& piece = world.pieces[id - 1];
        if (!piece.alive) continue;
        double const t = tracePolyhedron(origin, direction, piece, result.distance);
        if (t >= 0.0 && t < result.distance) {
            result.hit = true;
            result.piece = static_cast<std::int32_t>(id - 1);
            result.distance = t;
        }
    }
    return result;
}

TEST(PhysicsTrace, CostFollowsTheWorldNotTheRay)
{
    Physics world;
    world.add(block({40, 0, 0}));
    world.add(block({-300, 0, 0}));
    world.add(block({0, 0, 500}, {5, 5, 5}));
    world.rebuildGrid();
    struct Case {
        char const* name;
        Vec3 direction;
        double maxDistance;
        int piece;
        double distance;
    } const cases[] = {
        {"100 m", {1, 0, 0}, 100, 0, 39.5},
        {"1e7 m", {1, 0, 0}, 1e7, 0, 39.5},
        {"1e7 m, missing", {0, 1, 0}, 1e7, -1, 1e7},
        {"1e300 m", {1, 0, 0}, 1e300, 0, 39.5},
        {"1e300 m backwards", {-1, 0, 0}, 1e300, 1, 299.5},
        {"1e300 m along a diagonal", {0, 0.6, 0.8}, 1e300, -1, 1e300},
        {"1e300 m of a short direction", {1e-9, 0, 0}, 1e300, 0, 39.5e9},
        {"2^60 m", {0, 0, 1}, 0x1p60, 2, 495},
    };
    for (Case const& c : cases) {
        TraceHit const hit = world.trace({0, 0.2, 0}, c.direction, c.maxDistance);
        // Asserted, so that an unbounded walk stops the test before the rays
        // it could not finish.
        ASSERT_LE(world.lastTraceQueries(), 64u) << c.name;
        EXPECT_EQ(hit.piece, c.piece) << c.name;
        EXPECT_EQ(hit.hit, c.piece >= 0) << c.name;
        EXPECT_DOUBLE_EQ(hit.distance, c.distance) << c.name;
    }
    // A ray without a direction, or with an undefined one, hits nothing, even
    // from inside a piece.
    double const nan = std::numeric_limits<double>::quiet_NaN();
    for (Vec3 direction : {Vec3{}, Vec3{-0.0, 0, 0}, Vec3{nan, 0, 0}, Vec3{1, std::numeric_limits<double>::infinity(), 0}}) {
        TraceHit const hit = world.trace({40, 0, 0}, direction, 1e300);
        EXPECT_FALSE(hit.hit);
        EXPECT_EQ(hit.piece, -1);
    }
    EXPECT_FALSE(world.trace({nan, 0, 0}, {1, 0, 0}, 100).hit);
}

// Whatever the walk skips or merges, the nearest hit is the one the
// segment-by-segment walk finds, and the one a test of every piece finds.
TEST(PhysicsTrace, SameHitsAsTheSegmentWalk)
{
    Physics world;
    std::uint32_t seed = 7;
    auto draw = [&seed](double lo, double hi) { return lo + (hi - lo) * randomUnit(seed++); };
    for (int i = 0; i < 300; ++i) {
        MatterPiece piece = block({draw(-300, 300), draw(-60, 60), draw(-300, 300)},
                                  {draw(0.2, 4), draw(0.2, 4), draw(0.2, 30)});
        piece.orientation = testing::randomRotation(seed++);
        world.add(piece);
    }
    world.add(block({0, -80, 0}, {600, 1, 600}, true)); // large: off the grid cells
    world.add(block({1e11, 0, 0}, {20, 20, 20}));           // stretches the grid along x
    world.pieces[10].alive = false;
    world.pieces[11].alive = false;
    world.rebuildGrid();
    world.pieces[11].alive = true; // alive again but not yet registered: found by neither

    double const lengths[] = {1, 0.01, 0.3, 3, 100};
    int hits = 0;
    for (int r = 0; r < 600; ++r) {
        Vec3 const origin{draw(-500, 500), draw(-100, 100), draw(-500, 500)};
        Quaternion const q = testing::randomRotation(seed++);
        Vec3 direction = q.rotate({lengths[r % 5], 0, 0});
        if (r % 4 == 1) direction = {lengths[r % 5], 0, 0}; // along the stretched grid
        double const maxDistance = r % 3 == 0 ? 1e300 : draw(0, 1) * 2000.0 / lengths[r % 5];
        TraceHit const hit = world.trace(origin, direction, maxDistance);
        bool const walkable = maxDistance / 32.0 < 20000.0;
        TraceHit const expected = literalTrace(world, origin, direction, maxDistance, walkable);
        EXPECT_EQ(hit.piece, expected.piece) << r;
        EXPECT_EQ(hit.distance, expected.distance) << r;
        if (!expected.hit) continue;
        ++hits;
        EXPECT_EQ(hit.point, origin + direction * expected.distance) << r;
    }
    EXPECT_GT(hits, 150); // the rays meet the world often enough to tell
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
