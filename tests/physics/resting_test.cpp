/*
 * Checks when bodies fall asleep, when a column leaning past its support is kept awake, and when
 * resting pairs get glued into bonds. Each test builds a Physics world from the cube and block
 * helpers, steps it at 60 Hz and reads its assemblies, pieces and bond counters. The sleep test
 * stops one step short of the step where summed rest time first passes one second, then takes that
 * last step. The gluing tests share gluePile, which starts the clock at 1.0 and sets each cube
 * 0.001 m into the floor.
 */
#include <gtest/gtest.h>

#include "physics/physics.h"
#include "step_world.h"

namespace vesk {
namespace {

using testing::block;
using testing::cube;
using testing::frictionless;

constexpr double tick = 1.0 / 60.0;

// Puts a in the high 32 bits and b in the low 32 bits, so the order of the ids matters: pairKey(1,
// 2) is the floor (id 1) with the first cube (id 2).
std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) { return (std::uint64_t{a} << 32) | b; }

TEST(Resting, BlockOnTheFloorSleepsAfterOneSecond)
{
    Physics world;
    world.add(block({0, -0.5, 0}, {5, 0.5, 5}, {}, true));
    MatterPiece resting = cube({0, 0.5, 0});
    // A bond to the anchored floor would take the cube out of every assembly, as the tower in the
    // topology tests shows, and the size check below would then fail.
    resting.bondableAfter = 1e9; // keep it loose
    world.add(resting);
    // restTime grows by one step at a time, summed as the world sums it.
    double rest = 0.0;
    int steps = 0;
    // Adds one tick at a time with the same rounding as the world, so the step count is not
    // hard-coded as 60 or 61.
    while (!(rest > 1.0)) {
        rest += tick;
        ++steps;
    }
    // steps - 1 steps leave the rest time just at or under one second, so the body must still be
    // awake.
    for (int i = 0; i < steps - 1; ++i) world.step(tick);
    ASSERT_EQ(world.assemblies.size(), 1u);
    EXPECT_FALSE(world.assemblies[0].asleep);
    world.step(tick);
    EXPECT_TRUE(world.assemblies[0].asleep);
    // pieces[1] is the cube, because pieces[0] is the floor.
    EXPECT_TRUE(world.pieces[1].asleep);
    EXPECT_EQ(world.pieces[1].velocity, (Vec3{}));
    EXPECT_EQ(world.assemblies[0].angularVelocity, (Vec3{}));
    // Asleep, it no longer moves.
    Vec3 const where = world.pieces[1].center;
    // An asleep body must keep exactly the same center through a further step.
    world.step(tick);
    EXPECT_EQ(world.pieces[1].center, where);
}

TEST(Resting, FreeFloatingSlowBodyAlsoSleeps)
{
    Physics world;
    frictionless(world);
    // With no gravity or drag, a cube drifting at 0.05 m/s is expected to count as resting and
    // sleep after 62 steps, just past one second.
    world.add(cube({0, 0, 0}, {0.05, 0, 0}));
    for (int i = 0; i < 62; ++i) world.step(tick);
    EXPECT_TRUE(world.assemblies[0].asleep);
}

// A foot cube on the floor carries a 10 m column glued to its top; the
// column stands 0.1 m on the foot and leans out beyond the foot's edge.
Physics leaningColumn(double columnX)
{
    Physics world;
    world.add(block({0, -0.5, 0}, {5, 0.5, 5}, {}, true));
    MatterPiece foot = cube({0, 0.5, 0});
    // With half-height 5 and center y 6, the column spans y 1 to 11, so its base sits on the
    // foot's top face at y 1.
    MatterPiece column = block({columnX, 6.0, 0}, {0.5, 5.0, 0.5});
    foot.bondableAfter = column.bondableAfter = 1e9;
    // Setting touchedAt to 0 lets the test tell a wake-up, which stamps the step's start time,
    // from no wake-up.
    foot.touchedAt = column.touchedAt = 0.0;
    world.add(foot);
    world.add(column);
    // Ids are 1-based: 1 is the floor, 2 the foot and 3 the column, and refreshTopology then
    // builds the one assembly the test checks.
    world.addBond(2, 3);
    world.refreshTopology();
    return world;
}

TEST(Resting, BodyHighAboveAndBeyondItsSupportTips)
{
    struct Case {
        double columnX;
        bool tips;
    } const cases[] = {{0.9, true}, {0.0, false}};
    for (Case const& c : cases) {
        Physics world = leaningColumn(c.columnX);
        ASSERT_EQ(world.bonds.size(), 1u);
        ASSERT_EQ(world.assemblies.size(), 1u);
        // The first step lets the pair settle. On the second step a column that tips must restart
        // activeSince at that step's start and reset restTime to 0.
        world.step(tick);
        double const start = world.time;
        world.step(tick);
        Assembly const& body = world.assemblies[0];
        EXPECT_EQ(body.activeSince == start, c.tips) << c.columnX;
        // pieces[2] is the column, id 3.
        EXPECT_EQ(world.pieces[2].touchedAt == start, c.tips) << c.columnX;
        if (c.tips) EXPECT_EQ(body.restTime, 0.0);
        else EXPECT_GT(body.restTime, 0.0);
    }
}

// 17 cubes resting on an anchored floor, all free to bond.
Physics gluePile(int count)
{
    Physics world;
    world.time = 1.0;
    world.add(block({0, -0.5, 0}, {40, 0.5, 40}, {}, true));
    // Cubes sit 3 m apart from x = -36 with their centers at 0.499, so every bottom face is 0.001
    // m into the floor top at y 0.
    for (int i = 0; i < count; ++i) world.add(cube({-36.0 + 3.0 * i, 0.499, 0}));
    return world;
}

TEST(Resting, RestingPairsAreGluedSixteenAtATime)
{
    Physics world = gluePile(17);
    world.step(tick);
    // Seventeen pairs are resting, but a single step glues only 16. The seventeenth follows on the
    // next step, and a third step adds none, since each pair is glued once.
    EXPECT_EQ(world.bondsFormed, 16u);
    EXPECT_EQ(world.bonds.size(), 16u);
    for (Bond const& bond : world.bonds) {
        EXPECT_TRUE(bond.intact);
        EXPECT_EQ(bond.second, 1u); // the floor
        // bond.first is the cube's id, so its index is id - 1.
        EXPECT_TRUE(world.pieces[bond.first - 1].supported);
    }
    world.step(tick);
    EXPECT_EQ(world.bondsFormed, 17u);
    world.step(tick);
    EXPECT_EQ(world.bondsFormed, 17u); // each pair once
}

TEST(Resting, BrokenPairIsNeverGluedAgain)
{
    Physics world = gluePile(1);
    // The floor and cube pair is listed as broken, so 30 steps of resting never glue it.
    world.brokenPairs.insert(pairKey(1, 2));
    for (int i = 0; i < 30; ++i) world.step(tick);
    EXPECT_EQ(world.bondsFormed, 0u);
    EXPECT_TRUE(world.bonds.empty());
}

TEST(Resting, NoBondBeforeBondableAfter)
{
    Physics world = gluePile(1);
    // The cube may bond only from time 1 + 10 ticks. Ten steps end at about that time with no
    // bond, and one of the next two steps forms it.
    world.pieces[1].bondableAfter = 1.0 + 10 * tick;
    for (int i = 0; i < 10; ++i) world.step(tick);
    EXPECT_EQ(world.bondsFormed, 0u);
    world.step(tick);
    world.step(tick);
    EXPECT_EQ(world.bondsFormed, 1u);
}

} // namespace
} // namespace vesk
