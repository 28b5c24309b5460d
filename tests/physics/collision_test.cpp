/*
 * Checks box-shaped polyhedra: corner order and bounds, inverse inertia, the overlap test collide
 * with its contact normal, depth and point, support queries, the continuous sweep sweepPolyhedra
 * and the ray cast tracePolyhedron. Most tests are tables of hand-worked cases. The random sweep
 * test instead compares sweepPolyhedra against firstOverlap, which steps collide along the
 * displacement and then bisects. cube builds every test box, and its default mass of 9600 matters
 * where the lighter box decides the contact point.
 */
#include "physics/polyhedron.h"

#include <gtest/gtest.h>

#include <cmath>

#include "earth/hash.h"
#include "rotations.h"

namespace vesk {
namespace {

using testing::expectNear;
using testing::randomRotation;
using testing::turn;

// One half size serves all three axes; the orientation defaults to a default-constructed
// Quaternion.
Polyhedron cube(Vec3 center, double half = 1.0, double mass = 9600.0, Quaternion orientation = {})
{
    Polyhedron p;
    p.center = center;
    p.halfExtents = {half, half, half};
    p.orientation = orientation;
    p.mass = mass;
    return p;
}

TEST(Polyhedron, CornerNumberingAndBounds)
{
    Polyhedron const box = cube({1, 2, 3}, 0.5);
    auto const corners = box.vertices();
    // The four checked corners fit bit 0 of the index choosing +x, bit 1 +y and bit 2 +z: corner 1
    // differs from 0 only in x, corner 2 only in y, and corner 7 is the maximum on every axis.
    EXPECT_EQ(corners[0], (Vec3{0.5, 1.5, 2.5}));
    EXPECT_EQ(corners[1], (Vec3{1.5, 1.5, 2.5}));
    EXPECT_EQ(corners[2], (Vec3{0.5, 2.5, 2.5}));
    EXPECT_EQ(corners[7], (Vec3{1.5, 2.5, 3.5}));

    // A unit cube turned 45° about y reaches sqrt(2) along x and z.
    Box const turned = cube({}, 1.0, 1.0, turn({0, 1, 0}, M_PI / 4)).bounds();
    expectNear(turned.max, {std::sqrt(2.0), 1.0, std::sqrt(2.0)});
    expectNear(turned.min, {-std::sqrt(2.0), -1.0, -std::sqrt(2.0)});
}

TEST(Polyhedron, InverseInertiaOfTheSolidBox)
{
    Polyhedron box;
    box.halfExtents = {1, 2, 3};
    box.mass = 6;
    // Ix = (4 + 9) * 6 / 3 = 26, Iy = (1 + 9) * 2 = 20, Iz = (1 + 4) * 2 = 10.
    expectNear(box.inverseInertia({26, 20, 10}), {1, 1, 1});
    // Turned a quarter about z, the box's x axis lies along world y.
    box.orientation = turn({0, 0, 1}, M_PI / 2);
    // inverseInertia divides each principal component by that axis's moment, so 26 along box x
    // gives 1. Once box x lies along world y, the same 26 must be given along y.
    expectNear(box.inverseInertia({0, 26, 0}), {0, 1, 0});
}

TEST(Collide, Table)
{
    struct Case {
        char const* name;
        Polyhedron a, b;
        bool overlaps;
        Vec3 normal;
        double depth;
    };
    // The normal points from a toward b, as "b below a" gives -y, and the depth is the overlap on
    // that axis: 2 - 1.99 = 0.01. Faces that only touch at 2 m do not overlap. At the same centre
    // every axis ties at depth 2, and -x of a wins.
    Case const cases[] = {
        {"1.99 m apart", cube({}), cube({1.99, 0, 0}), true, {1, 0, 0}, 0.01},
        {"2 m apart touch only", cube({}), cube({2, 0, 0}), false, {}, 0},
        {"b below a", cube({}), cube({0, -1.5, 0}), true, {0, -1, 0}, 0.5},
        {"same centre takes -x of a", cube({}), cube({}), true, {-1, 0, 0}, 2},
        {"apart along one axis only", cube({}), cube({0.5, 0.5, 2.5}), false, {}, 0},
    };
    for (Case const& c : cases) {
        // Filling every field with 9 shows whether a rejected pair wrote anything.
        Contact contact{{9, 9, 9}, {9, 9, 9}, 9};
        ASSERT_EQ(collide(c.a, c.b, contact), c.overlaps) << c.name;
        if (!c.overlaps) {
            EXPECT_EQ(contact.depth, 9) << c.name << ": a rejected pair leaves the contact untouched";
            continue;
        }
        expectNear(contact.normal, c.normal);
        EXPECT_NEAR(contact.depth, c.depth, 1e-12) << c.name;
    }
}

TEST(Collide, EdgeAgainstEdgeOfTurnedCubes)
{
    // Both cubes turned 45°, a about z and b about x: their nearest features
    // are crossing edges, and only a cross-product axis finds the true depth.
    Polyhedron const a = cube({}, 1.0, 9600, turn({0, 0, 1}, M_PI / 4));
    Polyhedron const b = cube({0, 2.7, 0}, 1.0, 9600, turn({1, 0, 0}, M_PI / 4));
    Contact contact;
    ASSERT_TRUE(collide(a, b, contact));
    expectNear(contact.normal, {0, 1, 0});
    // Each turned cube reaches sqrt(2) along y, so the two reach 2·sqrt(2) ≈ 2.828 in total; at
    // 2.7 apart they overlap by about 0.128, and at 2.9 they are apart.
    EXPECT_NEAR(contact.depth, 2 * std::sqrt(2.0) - 2.7, 1e-12);

    Polyhedron const apart = cube({0, 2.9, 0}, 1.0, 9600, turn({1, 0, 0}, M_PI / 4));
    EXPECT_FALSE(collide(a, apart, contact));
}

TEST(Collide, PointLiesOnTheLighterBoxFace)
{
    Polyhedron const floor = cube({0, -1, 0}, 1.0, 9600);
    // With half size 0.5 at height 0.49, the lower face sits at -0.01 against the floor's top at
    // 0.
    Polyhedron const light = cube({0, 0.49, 0}, 0.5, 100); // 1 cm into the floor
    Contact contact;
    ASSERT_TRUE(collide(floor, light, contact));
    expectNear(contact.normal, {0, 1, 0});
    EXPECT_NEAR(contact.depth, 0.01, 1e-12);
    // Centre of the light box's lower face, moved half the depth into the overlap.
    expectNear(contact.point, {0, -0.01 + 0.005, 0});

    // Swapping the arguments still puts the point on the lighter box's face.
    ASSERT_TRUE(collide(light, floor, contact));
    expectNear(contact.point, {0, -0.005, 0});

    // Equal masses take the first box's face.
    Polyhedron const twin = cube({0, 0.49, 0}, 0.5, 9600);
    ASSERT_TRUE(collide(floor, twin, contact));
    // The floor's top face at 0 is moved half the depth down, to -0.005.
    expectNear(contact.point, {0, 0.005 - 0.01, 0}, 1e-12);
}

TEST(Collide, NonFiniteBoxesNeverTouch)
{
    Contact contact;
    // A NaN centre or NaN half size must be rejected rather than produce a contact.
    EXPECT_FALSE(collide(cube({}), cube({NAN, 0, 0}), contact));
    EXPECT_FALSE(collide(cube({}), cube({0, 0, 0}, NAN), contact));
}

TEST(SupportFace, FaceAndEdge)
{
    Polyhedron const box = cube({0, 1, 0}, 0.5);
    // supportFace returns the centre of the feature lying farthest along the direction: here the
    // lower face at height 1 - 0.5, then an edge midpoint, then a corner. The turned cube's
    // projected radius is 0.5·(cos 45° + sin 45°) = sqrt(0.5).
    expectNear(supportFace(box, {0, -1, 0}), {0, 0.5, 0});
    expectNear(supportFace(box, Vec3{1, -1, 0} / std::sqrt(2.0)), {0.5, 0.5, 0});
    expectNear(supportFace(box, Vec3{1, 1, 1} / std::sqrt(3.0)), {0.5, 1.5, 0.5});
    EXPECT_DOUBLE_EQ(projectedRadius(cube({}, 0.5, 1, turn({0, 0, 1}, M_PI / 4)), {1, 0, 0}), std::sqrt(0.5));
}

// The earliest fraction of the displacement at which collide reports an
// overlap, found by stepping then bisecting: an independent check of the sweep.
double firstOverlap(Polyhedron moving, Vec3 displacement, Polyhedron const& other)
{
    Vec3 const start = moving.center;
    Contact contact;
    auto overlapsAt = [&](double t) {
        moving.center = start + displacement * t;
        return collide(moving, other, contact);
    };
    int const steps = 2000;
    // Using <= includes t = 1, so a hit that only just ends touching is still found.
    for (int i = 0; i <= steps; ++i) {
        double hi = double(i) / steps;
        if (!overlapsAt(hi))
            continue;
        // An overlap at t = 0 cannot be narrowed, since there is no earlier sample to bisect from.
        if (i == 0)
            return 0.0;
        double lo = double(i - 1) / steps;
        for (int k = 0; k < 60; ++k) {
            double const mid = (lo + hi) / 2;
            (overlapsAt(mid) ? hi : lo) = mid;
        }
        return hi;
    }
    // Any value above 1 marks a miss; the caller tests expected > 1.0.
    return 2.0; // no overlap along the way
}

TEST(SweepPolyhedra, AgreesWithBisectionOverRandomPoses)
{
    int hits = 0;
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        // Keying each draw on seed·64 + k gives every seed its own 13 independent draws.
        auto draw = [&](std::uint32_t k) { return randomUnit(seed * 64u + k); };
        Polyhedron moving;
        // Adding 0.2 keeps every half extent positive.
        moving.halfExtents = {0.2 + draw(1), 0.2 + draw(2), 0.2 + draw(3)};
        moving.orientation = randomRotation(seed * 3u);
        moving.center = {draw(4) * 8 - 4, draw(5) * 8 - 4, draw(6) * 8 - 4};
        Polyhedron other;
        other.halfExtents = {0.2 + draw(7), 0.2 + draw(8), 0.2 + draw(9)};
        other.orientation = randomRotation(seed * 3u + 1u);
        Contact contact;
        if (collide(moving, other, contact))
            continue; // starting overlaps are checked separately
        // Aim roughly at the other box so that about half of the sweeps hit.
        Vec3 const aim = other.center - moving.center + Vec3{draw(10) - 0.5, draw(11) - 0.5, draw(12) - 0.5} * 3;
        Vec3 const d = aim * (0.5 + draw(13));

        SweepHit const hit = sweepPolyhedra(moving, d, other);
        double const expected = firstOverlap(moving, d, other);
        if (expected > 1.0) {
            EXPECT_FALSE(hit.hit) << "seed " << seed;
            continue;
        }
        ++hits;
        ASSERT_TRUE(hit.hit) << "seed " << seed;
        EXPECT_NEAR(hit.time, expected, 1e-3) << "seed " << seed;
        // A sweep that stops at first touch reports zero depth.
        EXPECT_EQ(hit.depth, 0.0);
        EXPECT_LT(dot(d, hit.normal), 0.0) << "seed " << seed << ": the normal faces the mover";
        EXPECT_NEAR(length(hit.normal), 1.0, 1e-12);
    }
    // Requiring more than 50 hits ensures the timing branch really ran.
    EXPECT_GT(hits, 50);
}

TEST(SweepPolyhedra, Table)
{
    struct Case {
        char const* name;
        Polyhedron moving;
        Vec3 displacement;
        bool hit;
        double time;
        double depth;
        Vec3 normal;
    };
    // The moving box and the other box both have half size 0.5, so from -5 the faces are 4 apart:
    // a displacement of 10 gives time 0.4, and 4 exactly still counts as a hit at time 1, unlike
    // collide's touching case. A miss reports time 1. A box already overlapping at 0.7 reports
    // time 0, depth 1 - 0.7 = 0.3 and a normal facing the mover, whatever its displacement.
    Case const cases[] = {
        {"head on", cube({-5, 0, 0}, 0.5), {10, 0, 0}, true, 0.4, 0, {-1, 0, 0}},
        {"stops just short", cube({-5, 0, 0}, 0.5), {3.99, 0, 0}, false, 1, 0, {}},
        {"ends exactly touching", cube({-5, 0, 0}, 0.5), {4, 0, 0}, true, 1, 0, {-1, 0, 0}},
        {"starts touching, moves in", cube({-1, 0, 0}, 0.5), {1, 0, 0}, true, 0, 0, {-1, 0, 0}},
        {"starts touching, moves away", cube({-1, 0, 0}, 0.5), {-1, 0, 0}, false, 1, 0, {}},
        {"slides along the face", cube({-1, 0, 0}, 0.5), {0, 1, 0}, false, 1, 0, {}},
        {"zero displacement, apart", cube({-3, 0, 0}, 0.5), {0, 0, 0}, false, 1, 0, {}},
        {"passes beside", cube({-5, 1.2, 0}, 0.5), {10, 0, 0}, false, 1, 0, {}},
        {"already overlapping", cube({0.7, 0, 0}, 0.5), {0, 0, 0}, true, 0, 0.3, {1, 0, 0}},
        {"overlapping, moving away", cube({0.7, 0, 0}, 0.5), {5, 0, 0}, true, 0, 0.3, {1, 0, 0}},
    };
    Polyhedron const other = cube({}, 0.5);
    for (Case const& c : cases) {
        SweepHit const hit = sweepPolyhedra(c.moving, c.displacement, other);
        EXPECT_EQ(hit.hit, c.hit) << c.name;
        EXPECT_NEAR(hit.time, c.time, 1e-12) << c.name;
        EXPECT_NEAR(hit.depth, c.depth, 1e-12) << c.name;
        expectNear(hit.normal, c.normal);
    }
}

TEST(TracePolyhedron, Table)
{
    struct Case {
        char const* name;
        Vec3 origin, direction;
        Polyhedron box;
        double maxDistance;
        double expected;
    };
    Vec3 const east{1, 0, 0};
    // The result is the distance to first entry along the direction, 0 from inside and -1 for a
    // miss. maxDistance is inclusive, and a ray running in a face plane counts. The turned cube's
    // edge lies at x = -sqrt(2), so the distance is 5 - sqrt(2).
    Case const cases[] = {
        {"straight in", {-5, 0, 0}, east, cube({}), 100, 4},
        {"from inside", {0.2, 0.3, 0}, east, cube({}), 100, 0},
        {"parallel outside", {-5, 1.5, 0}, east, cube({}), 100, -1},
        {"parallel on the face plane", {-5, 1, 0}, east, cube({}), 100, 4},
        {"beyond the maximum", {-5, 0, 0}, east, cube({}), 3.99, -1},
        {"exactly at the maximum", {-5, 0, 0}, east, cube({}), 4, 4},
        {"pointing away", {5, 0, 0}, east, cube({}), 100, -1},
        {"turned box meets its edge", {-5, 0, 0}, east, cube({}, 1, 1, turn({0, 0, 1}, M_PI / 4)), 100,
         5 - std::sqrt(2.0)},
    };
    for (Case const& c : cases)
        EXPECT_NEAR(tracePolyhedron(c.origin, c.direction, c.box, c.maxDistance), c.expected, 1e-12) << c.name;
}

} // namespace
} // namespace vesk
