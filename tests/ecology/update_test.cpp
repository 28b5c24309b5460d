/*
 * Tests drive Ecology::update and Ecology::step directly on small Physics worlds from the
 * eco_world helpers, and they read public state such as sinceStep, stepAccumulator, elapsed,
 * dayClock, deaths and births after each call. The update tests check three things: how a frame's
 * dt becomes per-tick motion steps, how a slow step fires once sinceStep reaches 0.05, and how
 * dayClock advances. The slow-step tests cover aging trees, drifting clouds, distant water and
 * settled pools that drop trees. A last test checks how wrapSeed folds a time value into a 32-bit
 * seed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "earth/earth_model.h"
#include "ecology/ecology.h"
#include "ecology/seed.h"
#include "physics/physics.h"
#include "tests/ecology/eco_world.h"

namespace vesk {
namespace {

using testing::earth;
using testing::block;
using testing::farAvatar;
using testing::floorWorld;
using testing::ofKind;

// One 60 Hz frame; three of these reach the 0.05 slow-step interval, as
// SlowStepComesEveryThirdTick checks.
constexpr double tick = 1.0 / 60.0;
constexpr Vec3 gravity{0.0, -9.80665, 0.0};
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Zero, negative, NaN and infinite dt must all be refused before anything is touched: no clock
// moves, no time is owed, the dead block is not removed and the live block at height 3 does not
// start to fall.
TEST(EcologyUpdate, StepLengthThatIsNotPositiveAndFiniteChangesNothing)
{
    for (double dt : {0.0, -tick, nan, inf}) {
        Physics physics = floorWorld();
        Ecology ecology;
        ecology.organisms.push_back(block(1, {0.0, 3.0, 0.0}));
        ecology.organisms.push_back(block(2, {4.0, 3.0, 0.0}));
        ecology.organisms.back().alive = false;
        // A nonzero start value, compared exactly afterwards, so any refused dt that leaked into
        // sinceStep would show.
        ecology.sinceStep = 0.049;
        // The time scale of 86400 would move dayClock by dt days if a bad dt got through.
        ecology.update(physics, earth(), farAvatar, gravity, dt, 86400.0);
        EXPECT_EQ(ecology.dayClock, 0.0) << dt;
        EXPECT_EQ(ecology.elapsed, 0.0) << dt;
        EXPECT_EQ(ecology.sinceStep, 0.049) << dt;
        EXPECT_EQ(ecology.stepAccumulator, 0.0) << dt;
        ASSERT_EQ(ecology.organisms.size(), 2u) << dt;
        EXPECT_EQ(ecology.organisms[0].center.y, 3.0) << dt;
        EXPECT_EQ(ecology.organisms[0].velocity.y, 0.0) << dt;
    }
}

TEST(EcologyUpdate, SlowStepComesEveryThirdTick)
{
    Physics physics = floorWorld();
    Ecology ecology;
    ecology.organisms.push_back(block(1, {0.0, 0.5, 0.0}));
    ecology.organisms.push_back(block(2, {4.0, 0.5, 0.0}));
    ecology.organisms.push_back(block(3, {8.0, 0.5, 0.0}));
    // The dead block stays listed through ticks 1 and 2 and is removed only by the slow step on
    // tick 3.
    ecology.organisms[0].alive = false;
    for (int t = 1; t <= 6; ++t) {
        ecology.update(physics, earth(), farAvatar, gravity, tick, 0.0);
        if (t < 3) {
            EXPECT_EQ(ecology.organisms.size(), 3u) << t;
        } else if (t == 3) {
            // The first slow step: sinceStep reached 0.05 and starts again.
            EXPECT_EQ(ecology.sinceStep, 0.0);
            ASSERT_EQ(ecology.organisms.size(), 2u);
            EXPECT_EQ(ecology.organisms[0].id, 2u);
            EXPECT_EQ(ecology.organisms[1].id, 3u);
            // Killing a block between slow steps: it stays listed on ticks 4 and 5 and the slow
            // step on tick 6 removes it.
            ecology.organisms[0].alive = false; // dies in motion, removed three ticks later
        } else if (t < 6) {
            EXPECT_EQ(ecology.organisms.size(), 2u) << t;
        } else {
            ASSERT_EQ(ecology.organisms.size(), 1u);
            EXPECT_EQ(ecology.organisms[0].id, 3u);
        }
    }
    // Blocks that died in motion were counted where they died, not here.
    EXPECT_EQ(ecology.deaths, 0u);
}

// update must run exactly one motion step per tick-length dt and leave stepAccumulator at exactly
// zero each time, so rounding over a million ticks never adds or drops a step.
TEST(EcologyUpdate, OneMotionStepPerTickOverAMillionTicks)
{
    // A faint gravity (no up direction, no ground) adds the same amount to
    // the velocity at each motion step, far from everything.
    Physics physics;
    Ecology ecology;
    Vec3 const faint{0.0, -1e-9, 0.0};
    ecology.organisms.push_back(ofKind(LifeKind::Tree, 1, {0.0, 100.0, 0.0}, {0.5, 0.5, 0.5}));
    Vec3 const avatar{0.0, 200.0, 0.0};
    double expected = 0.0;
    constexpr int ticks = 1000000;
    for (int t = 0; t < ticks; ++t) {
        ecology.update(physics, earth(), avatar, faint, tick, 0.0);
        // The expected velocity is built by the same sequence of additions, so an exact comparison
        // works; one step too many or too few would shift it by 1e-9/60.
        expected += faint.y * tick;
        // Any nonzero remainder means part of a step was carried over to the next tick.
        if (ecology.stepAccumulator != 0.0)
            FAIL() << "time left owed after tick " << t;
    }
    EXPECT_EQ(ecology.organisms[0].velocity.y, expected);
}

// dayClock advances by dt times timeScale divided by 86400 when that product is finite. For
// example, dt 1.0 at scale 86400 adds 1.0 per update, so three updates give 3.0.
TEST(EcologyUpdate, DayClockAdvancesByTimeScale)
{
    struct Case {
        double timeScale, dt;
        int updates;
        double dayClock;
    };
    // In the 1e308 case, 1e308 times 10 overflows to infinity, so that update is skipped like the
    // inf, NaN and -inf cases.
    Case const cases[]{
        {0.0, tick, 3, 0.0},
        {86400.0, 1.0, 3, 3.0},
        {inf, tick, 2, 0.0},  // a product that is not finite leaves the clock alone
        {nan, tick, 2, 0.0},
        {1e308, 10.0, 1, 0.0},
        {-inf, tick, 1, 0.0},
    };
    for (Case const& c : cases) {
        Physics physics;
        Ecology ecology;
        for (int k = 0; k < c.updates; ++k)
            ecology.update(physics, earth(), farAvatar, gravity, c.dt, c.timeScale);
        EXPECT_EQ(ecology.dayClock, c.dayClock) << c.timeScale;
        // elapsed always advances by the raw dt, even when the day clock stays put.
        EXPECT_EQ(ecology.elapsed, c.dt * c.updates) << c.timeScale;
    }
}

// The first step kills the old tree in place and counts one death, while it removes the block that
// was already dead without counting it. The second step removes the dead tree without counting it
// a second time.
TEST(SlowStep, AgedOutTreeIsCountedOnceAndRemovedAtTheNextStep)
{
    Physics physics = floorWorld();
    Ecology ecology;
    ecology.organisms.push_back(ofKind(LifeKind::Tree, 1, {0.0, 0.5, 0.0}, {0.5, 0.5, 0.5}));
    // Born 20 s before elapsed 0 is old enough to age out at the first step; the tree born 1 s
    // before stays alive.
    ecology.organisms.back().born = -20.0;
    ecology.organisms.push_back(block(2, {4.0, 0.5, 0.0}));
    ecology.organisms.back().alive = false;
    ecology.organisms.push_back(ofKind(LifeKind::Tree, 3, {8.0, 0.5, 0.0}, {0.5, 0.5, 0.5}));
    ecology.organisms.back().born = -1.0;

    ecology.step(physics, earth(), farAvatar, gravity, 0.05);
    ASSERT_EQ(ecology.organisms.size(), 2u);
    EXPECT_FALSE(ecology.organisms[0].alive);
    EXPECT_TRUE(ecology.organisms[1].alive);
    EXPECT_EQ(ecology.deaths, 1u);

    ecology.step(physics, earth(), farAvatar, gravity, 0.05);
    ASSERT_EQ(ecology.organisms.size(), 1u);
    EXPECT_EQ(ecology.organisms[0].id, 3u);
    EXPECT_EQ(ecology.deaths, 1u);
}

// Settled water counts as landed. A nextThink of 1e30 keeps the organism from acting on its own;
// SettledWaterDropsATreeInDaylight lowers it to make the water act.
Organism water(OrganismState state, Vec3 center)
{
    Organism o = ofKind(LifeKind::Water, 7, center, {5.0, 1.0, 5.0});
    o.state = state;
    o.landed = state == OrganismState::Settled;
    o.nextThink = 1e30;
    return o;
}

// A rising cloud gets horizontal velocity of 5 times the wind of the earth cell below its x and z,
// plus a fixed climb of 45.
TEST(SlowStep, CloudsDriftWithTheWindAlongBothAxes)
{
    Physics physics;
    Ecology ecology;
    ecology.organisms.push_back(water(OrganismState::Rising, {100.0, 50.0, -200.0}));
    ecology.step(physics, earth(), {0.0, 0.0, 0.0}, gravity, 0.05);
    EarthRegion const cell = earth().at(100.0, -200.0, false);
    // A nonzero north wind keeps the z check from passing trivially at zero.
    ASSERT_NE(cell.windNorth, 0.0);
    Organism const& cloud = ecology.organisms[0];
    EXPECT_EQ(cloud.state, OrganismState::Rising);
    EXPECT_EQ(cloud.velocity.x, 5.0 * cell.windEast);
    EXPECT_EQ(cloud.velocity.y, 45.0);
    EXPECT_EQ(cloud.velocity.z, 5.0 * cell.windNorth);
}

// Cloud heights are measured from the ground under the origin. Water 6600 from the avatar at the
// origin is killed if falling but kept if settled, and neither counts as a death.
TEST(SlowStep, HighCloudsDriftAndFarCloudsVanishUncounted)
{
    Physics physics;
    Ecology ecology;
    double const ground = earth().surface(0.0, 0.0, false);
    ecology.organisms.push_back(water(OrganismState::Rising, {0.0, ground + 2500.0, 0.0}));
    ecology.organisms.push_back(water(OrganismState::Falling, {6600.0, 10.0, 0.0}));
    ecology.organisms.push_back(water(OrganismState::Settled, {6600.0, 10.0, 20.0}));
    ecology.organisms.push_back(water(OrganismState::Drifting, {10.0, ground + 3000.0, 0.0}));
    ecology.step(physics, earth(), {0.0, 0.0, 0.0}, gravity, 0.05);
    // It rose this step and stops rising from the next one on.
    EXPECT_EQ(ecology.organisms[0].velocity.y, 45.0);
    EXPECT_NE(ecology.organisms[0].state, OrganismState::Rising);
    EXPECT_FALSE(ecology.organisms[1].alive);
    EXPECT_TRUE(ecology.organisms[2].alive); // a pool stays wherever it is
    // A drifting cloud 3000 above ground gets no vertical speed.
    EXPECT_EQ(ecology.organisms[3].velocity.y, 0.0);
    EXPECT_EQ(ecology.deaths, 0u);
}

// Settled water whose nextThink equals elapsed is due to act. In daylight it adds a tree on its
// top face, at water top 1 + 1 = 2 plus the tree's half height, counts one birth and sets
// nextThink 30 s later, at 42.
TEST(SlowStep, SettledWaterDropsATreeInDaylight)
{
    Physics physics;
    Ecology ecology;
    ecology.elapsed = 12.0;
    ecology.organisms.push_back(water(OrganismState::Settled, {0.0, 1.0, 0.0}));
    ecology.organisms[0].nextThink = 12.0;
    // Guards the premise that dayClock 0 is daylight at this spot.
    ASSERT_TRUE(Ecology::daylight(0.0, {0.0, 1.0, 0.0}));
    ecology.step(physics, earth(), {0.0, 0.0, 0.0}, gravity, 0.05);
    ASSERT_EQ(ecology.organisms.size(), 2u);
    EXPECT_EQ(ecology.organisms[0].nextThink, 42.0);
    Organism const& tree = ecology.organisms[1];
    EXPECT_EQ(tree.kind, LifeKind::Tree);
    EXPECT_EQ(tree.center.y, 2.0 + tree.halfExtents.y); // on the water's top face
    EXPECT_EQ(ecology.births, 1u);

    // The next step finds nextThink ahead: nothing more.
    ecology.step(physics, earth(), {0.0, 0.0, 0.0}, gravity, 0.05);
    EXPECT_EQ(ecology.organisms.size(), 2u);
}

// wrapSeed truncates toward zero and reduces modulo 2^32, so -1.5 becomes -1, which wraps to
// 4294967295. NaN and infinities give 0.
TEST(SeedFromTime, WrapsLikeThe32BitSumsItJoins)
{
    EXPECT_EQ(wrapSeed(12.9), 12u);
    EXPECT_EQ(wrapSeed(4294967296.0 + 5.7), 5u);
    EXPECT_EQ(wrapSeed(-1.5), 4294967295u);
    EXPECT_EQ(wrapSeed(1e300), static_cast<std::uint32_t>(std::fmod(1e300, 4294967296.0)));
    EXPECT_EQ(wrapSeed(nan), 0u);
    EXPECT_EQ(wrapSeed(-inf), 0u);
}

} // namespace
} // namespace vesk
