#include "physics/face_contact.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "tests/physics/world_pieces.h"

namespace vesk {
namespace {

using testing::block;
using std::numbers::pi;

struct FaceCase {
    char const* name;
    Vec3 secondCenter; // first cube: half 0.5 at the origin
    bool bonded;
    double area;
    Vec3 normal;
};

TEST(FaceContact, CubesAgainstAUnitCubeAtTheOrigin)
{
    FaceCase const cases[] = {
        {"2 cm gap along +x", {1.02, 0, 0}, true, 1.0, {1, 0, 0}},
        {"2 cm gap along -x", {-1.02, 0, 0}, true, 1.0, {-1, 0, 0}},
        {"resting on top", {0, 1, 0}, true, 1.0, {0, 1, 0}},
        {"4 cm gap", {1.04, 0, 0}, false, 0, {}},
        {"also only 2 cm overlap in y", {1.02, 0.98, 0}, false, 0, {}},
        {"0.5 in y and 0.04 in z", {1.02, 0.5, 0.96}, true, 0.5 * 0.04, {1, 0, 0}},
        {"meeting along an edge", {1, 1, 0}, false, 0, {}},
        {"meeting at a corner", {1, 1, 1}, false, 0, {}},
    };
    MatterPiece a = block({0, 0, 0});
    a.id = 1;
    for (FaceCase const& c : cases) {
        SCOPED_TRACE(c.name);
        MatterPiece b = block(c.secondCenter);
        b.id = 2;
        Bond bond;
        bond.area = -7; // must stay untouched on a refusal
        ASSERT_EQ(faceContact(a, b, bond), c.bonded);
        if (!c.bonded) {
            EXPECT_EQ(bond.area, -7);
            continue;
        }
        EXPECT_EQ(bond.first, 1u);
        EXPECT_EQ(bond.second, 2u);
        EXPECT_NEAR(bond.area, c.area, 1e-12);
        EXPECT_EQ(bond.normal, c.normal);
        EXPECT_EQ(bond.stress, 0.0);
        EXPECT_TRUE(bond.intact);
    }
}

TEST(FaceContact, PointIsTheMiddleOfTheGap)
{
    MatterPiece a = block({0, 0, 0});
    MatterPiece b = block({1.02, 0, 0});
    Bond bond;
    ASSERT_TRUE(faceContact(a, b, bond));
    EXPECT_NEAR(bond.point.x, 0.51, 1e-12);
    EXPECT_NEAR(bond.point.y, 0.0, 1e-12);
    EXPECT_NEAR(bond.point.z, 0.0, 1e-12);
}

// Apart by exactly the tolerance on both face axes: the product of the two
// gaps passes the area floor, yet the boxes share no face.
TEST(FaceContact, GapsOnBothFaceAxesAreNoFace)
{
    MatterPiece a = block({-0.0175, -0.0175, -0.0175}, {0.0175, 0.0175, 0.0175});
    MatterPiece b = block({0.052500000000000005, 0.0175, 0.052500000000000005}, {0.0175, 0.0175, 0.0175});
    ASSERT_EQ(a.bounds().max.x - b.bounds().min.x, -0.035); // exactly at the tolerance
    ASSERT_EQ(a.bounds().max.y - b.bounds().min.y, 0.0);
    Bond bond;
    EXPECT_FALSE(faceContact(a, b, bond));
}

TEST(FaceContact, InterpenetratingBoxesFallBackToTheOverlapTest)
{
    MatterPiece a = block({0, 0, 0}, {1.0, 0.5, 0.25});
    MatterPiece b = block({0.3, 0.3, 0.1}, {0.5, 2.0, 0.5});
    a.id = 4;
    b.id = 9;
    Bond bond;
    ASSERT_TRUE(faceContact(a, b, bond));
    EXPECT_EQ(bond.first, 4u);
    EXPECT_EQ(bond.second, 9u);
    // min of 4·hx·hz and 4·hx·hy over both pieces: 4·1·0.25 = 1, 4·1·0.5 = 2,
    // 4·0.5·0.5 = 1, 4·0.5·2 = 4.
    EXPECT_DOUBLE_EQ(bond.area, 1.0);
    EXPECT_NEAR(length(bond.normal), 1.0, 1e-12);

    // A thin turned plate through a cube: the area is floored at 0.001.
    MatterPiece plate = block({0, 0, 0}, {0.0002, 0.5, 0.5});
    plate.orientation = {std::cos(pi / 8), 0, std::sin(pi / 8), 0};
    MatterPiece cube = block({0, 0, 0});
    ASSERT_TRUE(faceContact(plate, cube, bond));
    EXPECT_EQ(bond.area, 0.001);
}

TEST(FaceContact, BoxesOverlappingOnlyInTheirBoundsAreRefused)
{
    // A cube turned 45° about y; its bounds reach past the other cube while
    // the boxes themselves stay apart.
    MatterPiece a = block({0, 0, 0});
    a.orientation = {std::cos(pi / 8), 0, std::sin(pi / 8), 0};
    MatterPiece b = block({1.1, 0, 1.1});
    Bond bond;
    EXPECT_FALSE(faceContact(a, b, bond));
}

TEST(BoxDistance, OutsideInsideAndTurned)
{
    MatterPiece cube = block({1, 2, 3});
    EXPECT_DOUBLE_EQ(boxDistance({1, 5.5, 3}, cube), 3.0);
    EXPECT_EQ(boxDistance({1.2, 2.1, 2.9}, cube), 0.0);
    EXPECT_EQ(boxDistance({1.5, 2.5, 3.5}, cube), 0.0); // on a corner
    EXPECT_NEAR(boxDistance({2.5, 3.5, 3}, cube), std::sqrt(2.0), 1e-12);
    cube.orientation = {std::cos(pi / 8), 0, 0, std::sin(pi / 8)}; // 45° about z
    EXPECT_NEAR(boxDistance({1 + std::sqrt(2.0) * 0.5 + 1, 2, 3}, cube), 1.0, 1e-12);
}

} // namespace
} // namespace vesk
