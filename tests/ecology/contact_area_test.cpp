#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ecology/ecology.h"

namespace {

using vesk::Ecology;
using vesk::Organism;
using vesk::Polyhedron;
using vesk::Quaternion;
using vesk::Vec3;

constexpr double pi = 3.14159265358979323846;
constexpr double largest = std::numeric_limits<double>::max();

Quaternion turn(Vec3 axis, double angle)
{
    double const s = std::sin(angle / 2.0);
    return {std::cos(angle / 2.0), axis.x * s, axis.y * s, axis.z * s};
}

Organism cube(Vec3 center = {}, Quaternion orientation = {})
{
    Organism o;
    o.center = center;
    o.halfExtents = {0.5, 0.5, 0.5};
    o.orientation = orientation;
    return o;
}

Polyhedron box(Vec3 center, Vec3 half = {0.5, 0.5, 0.5}, Quaternion orientation = {})
{
    Polyhedron p;
    p.center = center;
    p.halfExtents = half;
    p.orientation = orientation;
    return p;
}

TEST(ContactArea, FacingCubesAtTheFaceSlab)
{
    // A unit cube beside the +X face of another, 0.3 m to the side; `gap`
    // is the distance in front of the face (negative: pushed in).
    struct {
        double gap;
        std::uint32_t mask;
        double reach;
        double area;
    } const cases[] = {
        {0.0, 63, 0.25, 0.7},
        {0.0, 1, 0.25, 0.7},       // the +X face alone
        {0.0, 62, 0.25, 0.0},      // every face but +X
        {0.0, 0, 0.25, 0.0},       // no face
        {0.0, 63, 0.0, 0.0},       // no reach
        {0.0, 63, -1.0, 0.0},
        {0.0, 63, largest, 0.7},   // the atlas reader's reach
        {0.02, 63, 0.25, 0.7},     // within the slab
        {0.02, 63, 0.01, 0.0},     // within the slab but beyond the reach
        {0.03, 63, 0.25, 0.0},     // the slab misses
        {0.03, 63, largest, 0.0},
        {-0.02, 63, 0.25, 0.7},    // overlapping, the facing face still counts
        {-0.03, 63, 0.25, 0.0},    // the facing face lies too deep
        {5.0, 63, largest, 0.0},   // spheres apart
    };
    for (auto const& c : cases) {
        double const area =
            Ecology::contactArea(cube(), box({1.0 + c.gap, 0.3, 0.0}), c.mask, c.reach);
        EXPECT_NEAR(area, c.area, 1e-12) << "gap " << c.gap << " mask " << c.mask << " reach " << c.reach;
    }
}

TEST(ContactArea, AreaIsTheSameFromEveryTurnOfTheGluer)
{
    // The same pair turned as a whole keeps its contact (up to rounding).
    for (Quaternion const q : {turn({0, 1, 0}, pi / 2.0), turn({0, 0, 1}, pi), turn({0.6, 0.0, 0.8}, 1.1)}) {
        Vec3 const offset = q.rotate({1.0, 0.3, 0.0});
        double const area = Ecology::contactArea(cube({}, q), box(offset, {0.5, 0.5, 0.5}, q), 63, 0.25);
        EXPECT_NEAR(area, 0.7, 1e-9);
    }
}

TEST(ContactArea, TurnedSquareGivesTheOctagon)
{
    Polyhedron const other = box({1.0, 0.0, 0.0}, {0.5, 0.5, 0.5}, turn({1, 0, 0}, pi / 4.0));
    EXPECT_NEAR(Ecology::contactArea(cube(), other, 63, 0.25), 2.0 * (std::sqrt(2.0) - 1.0), 1e-12);
}

TEST(ContactArea, SlantedFaceIsCutByDepthAndReachWhereItReallyLies)
{
    // B's facing plane rises 0.1 m per metre across A's +X face: in A's face
    // frame z = 0.1 y, with y along world z. With reach 0.02 only
    // -0.25 <= y <= 0.2 counts: 1.0 x 0.45. The corners of B's face lie far
    // outside A's face, so the depth of the clipped corners must be carried
    // through the side cuts.
    double const phi = std::atan(0.1);
    Quaternion const q = turn({0, 1, 0}, phi);
    Vec3 const faceCenter{0.5, 0.0, 0.0};
    Polyhedron const other = box(faceCenter + q.rotate({2.0, 0.0, 0.0}), {2.0, 2.0, 2.0}, q);
    EXPECT_NEAR(Ecology::contactArea(cube(), other, 1, 0.02), 0.45, 1e-12);
    EXPECT_NEAR(Ecology::contactArea(cube(), other, 63, 0.02), 0.45, 1e-12);
}

TEST(ContactArea, SumsEveryFacingFaceOfTheOther)
{
    // A cube turned 45 degrees about z rests on its edge 0.01 m above A's +Y
    // face: its -X and -Y faces both look down onto it.
    Quaternion const q = turn({0, 0, 1}, pi / 4.0);
    double const h = 0.5 * std::sqrt(2.0);
    // Its lowest edge rests 0.01 m above the face, along world z.
    Polyhedron const other = box({0.0, 0.5 + 0.01 + h, 0.0}, {0.5, 0.5, 0.5}, q);
    // Within 0.25 of the face the two faces show as strips 2 x 0.24 wide
    // (x from -0.24 to 0.24 over z from -0.5 to 0.5).
    EXPECT_NEAR(Ecology::contactArea(cube(), other, 4, 0.25), 0.48, 1e-12);
}

} // namespace
