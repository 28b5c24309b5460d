/*
 * Tests the fracture helpers one by one: how many splits the budget allows, which axis a block is
 * split along, how an allotment of splits is shared among candidates, and how one piece is cut
 * into two fragments. Each test calls free functions on fresh values, so none depends on another
 * or on any shared state.
 */
#include "physics/fracture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "world_pieces.h"

namespace vesk {
namespace {

using testing::block;

TEST(FractureAllotment, FollowsTheBudgetOfMovingPieces)
{
    struct Case {
        std::uint64_t budget, moving, expected;
    };
    // The table matches half of the unused budget, rounded down and capped at 64: 256 - 129 = 127
    // gives 63, 7 gives 3, and no splits once the moving pieces reach the budget.
    Case const cases[] = {
        {256, 0, 64}, {256, 128, 64}, {256, 129, 63}, {256, 250, 3},
        {256, 255, 0}, {256, 256, 0}, {256, 1000, 0}, {7, 0, 3}, {0, 0, 0},
    };
    for (Case const& c : cases)
        EXPECT_EQ(fractureAllotment(c.budget, c.moving), c.expected) << c.budget << " " << c.moving;
}

TEST(SplitAxis, LongestAxisWithZBeforeXBeforeY)
{
    struct Case {
        Vec3 half;
        int axis;
    };
    // Equal axes are settled as the test name says: 0.5, 0.3, 0.5 gives z over x, 0.5, 0.5, 0.3
    // gives x over y, and a strictly longer y always wins.
    Case const cases[] = {
        {{0.5, 0.3, 0.5}, 2}, {{0.5, 0.5, 0.3}, 0}, {{0.3, 0.5, 0.5}, 2}, {{0.5, 0.5, 0.5}, 2},
        {{0.9, 0.5, 0.3}, 0}, {{0.3, 0.9, 0.5}, 1}, {{0.3, 0.5, 0.9}, 2}, {{0.5, 0.6, 0.5}, 1},
        {{0.6, 0.6, 0.5}, 0}, {{0.5, 0.6, 0.6}, 2},
    };
    for (Case const& c : cases)
        EXPECT_EQ(splitAxis(c.half), c.axis) << c.half.x << " " << c.half.y << " " << c.half.z;
}

TEST(SplitQuotas, ByPositionWhenTheAllotmentIsShort)
{
    struct Case {
        std::size_t count;
        std::uint64_t allotment;
        std::vector<std::uint32_t> expected;
    };
    // With fewer splits than candidates, each chosen candidate gets one, spread evenly from the
    // first to the last; the rest get none.
    Case const cases[] = {
        {5, 0, {0, 0, 0, 0, 0}},
        {5, 1, {1, 0, 0, 0, 0}},
        {5, 2, {1, 0, 0, 0, 1}},
        {5, 3, {1, 0, 1, 0, 1}},
        {5, 4, {1, 1, 1, 0, 1}}, // positions 0, 1 (4/3), 2 (8/3) and 4
        {2, 1, {1, 0}},
    };
    for (Case const& c : cases) {
        std::vector<double> const volumes(c.count, 1.0);
        EXPECT_EQ(splitQuotas(volumes, static_cast<double>(c.count), c.allotment), c.expected)
            << c.count << " " << c.allotment;
    }
}

TEST(SplitQuotas, SpareSplitsFollowVolumeThenOrder)
{
    // One each; 4 spare shared by volume 2 : 1 gives 2 and 1 (truncated);
    // the one left over goes to the first candidate.
    EXPECT_EQ(splitQuotas({2.0, 1.0}, 3.0, 6), (std::vector<std::uint32_t>{4, 2}));
    // Equal shares: one each plus floor(3 / 2) = 1 each, the last to the first.
    EXPECT_EQ(splitQuotas({1.0, 1.0}, 2.0, 5), (std::vector<std::uint32_t>{3, 2}));
    // One each, then the 4 spare shared 3 : 1 gives 3 and 1, so 4 and 2.
    EXPECT_EQ(splitQuotas({3.0, 1.0}, 4.0, 6), (std::vector<std::uint32_t>{4, 2}));
    // An allotment equal to the count leaves nothing spare.
    EXPECT_EQ(splitQuotas({1.0, 1.0, 1.0}, 3.0, 3), (std::vector<std::uint32_t>{1, 1, 1}));
    // Tiny candidates among a huge one: the remainder goes down the list.
    EXPECT_EQ(splitQuotas({1000.0, 1e-6, 1e-6}, 1000.000002, 64), (std::vector<std::uint32_t>{62, 1, 1}));
    EXPECT_TRUE(splitQuotas({}, 0.0, 64).empty());
    // A lone candidate's whole share, v * spare / v, can round a hair above
    // spare; it must still get the whole allotment.
    EXPECT_EQ(splitQuotas({0.6}, 0.6, 8), (std::vector<std::uint32_t>{8}));
    EXPECT_EQ(splitQuotas({0.2}, 0.2, 64), (std::vector<std::uint32_t>{64}));
}

TEST(CutPiece, CutFollowsTheBlowWithinSixtyFivePercent)
{
    struct Case {
        double blowZ;
        double halfNegative, halfPositive;
    };
    // The cut sits at the blow's local z, clamped to 65% of the half extent, so ±0.325 here. A
    // blow at 0.1 cuts at 0.1, giving halves 0.3 and 0.2. A blow at 0.5 is clamped to 0.325,
    // giving (0.5 + 0.325) / 2 = 0.4125 and 0.0875.
    Case const cases[] = {
        {0.0, 0.25, 0.25},
        {0.5, 0.4125, 0.0875}, // clamped at 0.325
        {-3.0, 0.0875, 0.4125},
        {0.1, 0.3, 0.2},
    };
    MatterPiece const parent = block({1.0, 2.0, 3.0});
    for (Case const& c : cases) {
        // Arguments after the parent are the axis (2 is z), the blow point, a time and the ground
        // level.
        Fragments const f = cutPiece(parent, 2, {1.0, 2.0, 3.0 + c.blowZ}, 0.0, -8.0);
        EXPECT_NEAR(f.negative.halfExtents.z, c.halfNegative, 1e-12) << c.blowZ;
        EXPECT_NEAR(f.positive.halfExtents.z, c.halfPositive, 1e-12) << c.blowZ;
        // The two tile the parent: negative end, shared cut, positive end.
        EXPECT_NEAR(f.negative.center.z - f.negative.halfExtents.z, 2.5, 1e-12);
        EXPECT_NEAR(f.negative.center.z + f.negative.halfExtents.z,
                    f.positive.center.z - f.positive.halfExtents.z, 1e-12);
        EXPECT_NEAR(f.positive.center.z + f.positive.halfExtents.z, 3.5, 1e-12);
        EXPECT_EQ(f.negative.halfExtents.x, 0.5);
        EXPECT_EQ(f.positive.halfExtents.y, 0.5);
    }
}

TEST(CutPiece, TurnedPieceInheritsEverythingButPoseGenerationAndMotion)
{
    MatterPiece parent = block({0.0, 0.0, 0.0}, {0.3, 0.2, 1.0});
    double const s = std::sqrt(0.5);
    parent.orientation = {s, s, 0.0, 0.0}; // local z turns to world -y
    parent.velocity = {1.0, 2.0, 3.0};
    parent.angularVelocity = {0.0, 0.0, 2.0};
    parent.owner = 77;
    parent.color = {0.1, 0.2, 0.3};
    parent.generation = 4;
    parent.stress = 12.0;
    parent.touchedAt = 1.5;
    parent.bone = true;

    // The blow at y = -0.5 is local z 0.5, inside 0.65 of the half extent 1.0, so it is not
    // clamped. Local centres -0.25 and 0.75 map to world y 0.25 and -0.75. bondableAfter comes out
    // as the passed 3.0 plus 0.6.
    Fragments const f = cutPiece(parent, 2, {5.0, -0.5, 0.0}, 3.0, -8.0);
    // l_z = 0.5 → cut at 0.5: negative side from -1 to 0.5 along local z.
    EXPECT_NEAR(f.negative.halfExtents.z, 0.75, 1e-12);
    EXPECT_NEAR(f.positive.halfExtents.z, 0.25, 1e-12);
    EXPECT_NEAR(f.negative.center.y, 0.25, 1e-12);
    EXPECT_NEAR(f.positive.center.y, -0.75, 1e-12);
    for (MatterPiece const* piece : {&f.negative, &f.positive}) {
        // Each fragment takes the parent's velocity at its own centre, linear plus spin.
        Vec3 const expected = parent.velocity + cross(parent.angularVelocity, piece->center - parent.center);
        EXPECT_NEAR(piece->velocity.x, expected.x, 1e-12);
        EXPECT_NEAR(piece->velocity.y, expected.y, 1e-12);
        EXPECT_NEAR(piece->velocity.z, expected.z, 1e-12);
        EXPECT_EQ(piece->generation, 5u);
        EXPECT_DOUBLE_EQ(piece->bondableAfter, 3.6);
        EXPECT_EQ(piece->owner, 77u);
        EXPECT_EQ(piece->color, parent.color);
        EXPECT_EQ(piece->orientation, parent.orientation);
        EXPECT_EQ(piece->angularVelocity, parent.angularVelocity);
        EXPECT_EQ(piece->stress, 12.0);
        EXPECT_EQ(piece->touchedAt, 1.5);
        EXPECT_TRUE(piece->bone);
    }
}

TEST(CutPiece, FragmentsStayAnchoredOnlyDownToTheAnchorHeight)
{
    // A post from y = -1 to 1 cut in the middle: the lower part's bottom is -1.
    struct Case {
        double anchorHeight, groundLevel;
        bool lowerAnchored;
    };
    // The lower part's bottom is at -1. It stays anchored when that bottom is no more than a hair
    // above the anchor height: 0.0005 passes, 0.002 does not. With anchor heights of 1e29 and 1e30
    // the ground level decides: -8 leaves it loose, -1 anchors it.
    Case const cases[] = {
        {-1.0, -8.0, true},      {-1.0005, -8.0, true}, {-1.002, -8.0, false},
        {1e30, -8.0, false},     {1e30, -1.0, true},    {1e29, -1.0, true},
        {-0.5, -8.0, true},
    };
    for (Case const& c : cases) {
        MatterPiece parent = block({0.0, 0.0, 0.0}, {0.5, 1.0, 0.5}, true);
        parent.anchorHeight = c.anchorHeight;
        Fragments const f = cutPiece(parent, 1, {0.0, 0.0, 0.0}, 0.0, c.groundLevel);
        EXPECT_EQ(f.negative.anchored, c.lowerAnchored) << c.anchorHeight << " " << c.groundLevel;
        // The upper fragment is never anchored in any case, and both keep the parent's anchor
        // height.
        EXPECT_FALSE(f.positive.anchored) << c.anchorHeight;
        EXPECT_EQ(f.negative.anchorHeight, c.anchorHeight);
    }
    // A loose piece never becomes anchored.
    MatterPiece loose = block({0.0, 0.0, 0.0}, {0.5, 1.0, 0.5});
    loose.anchorHeight = 5.0;
    EXPECT_FALSE(cutPiece(loose, 1, {}, 0.0, -8.0).negative.anchored);
}

} // namespace
} // namespace vesk
