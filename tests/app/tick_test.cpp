/*
 * Tests ombrel::tick, the timer handler that turns elapsed real time into simulation ticks, keeps
 * the speed measure and moves the camera from held keys. The Tick fixture uses a ScriptedClock
 * that starts at one second and sets lastTime to it. after() advances the clock and calls tick
 * once, like one timer message, and ticks() reads the laboratory's step count. CameraKeys also
 * makes the window active and focused and sets speed zero, so only camera movement changes.
 */
#include "app/tick.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "app/platform/clock.h"
#include "app/platform/controls.h"
#include "app/platform/keys.h"
#include "app/platform/testing/script.h"
#include "app/platform/testing/simulate.h"
#include "front_end.h"

namespace {

namespace platform = ombrel::platform;
using ombrel::state;
using platform::Key;
using platform::testing::ScriptedClock;

// Nanoseconds per millisecond; the clock and gaps are in nanoseconds.
constexpr std::int64_t ms = 1'000'000;

class Tick : public ombrel::testing::FrontEnd {
protected:
    void SetUp() override
    {
        FrontEnd::SetUp();
        // Aligning lastTime with the clock makes the first gap exactly the one after() adds.
        state().lastTime = clock.now;
    }

    // One timer message `gap` after the previous one.
    void after(std::int64_t gap)
    {
        clock.advance(gap);
        ombrel::tick();
    }

    std::uint64_t ticks() const { return lab().steps; }

    ScriptedClock clock{1'000'000'000};
};

TEST_F(Tick, RealTimeCountsAtMostATenthOfASecond)
{
    struct Case {
        std::int64_t gap;
        double speed;
        std::uint64_t ticks;
    };
    // At most 0.1 s of real time counts per message, times the speed. 500 ms and 100 ms both give
    // 6 ticks, and 50 ms at speed 2 also counts 0.1 s. 40 ms gives 2, which fits a tick of 1/60 s:
    // 0.04 × 60 = 2.4.
    for (Case const c : {Case{500 * ms, 1.0, 6}, Case{100 * ms, 1.0, 6}, Case{50 * ms, 2.0, 6}, Case{40 * ms, 1.0, 2}}) {
        lab().settings.evolutionSpeed = c.speed;
        // Clearing the owed time keeps each case from inheriting the previous one's remainder.
        state().accumulator = 0.0;
        std::uint64_t const before = ticks();
        after(c.gap);
        EXPECT_EQ(ticks() - before, c.ticks) << "gap " << c.gap / ms << " ms at speed " << c.speed;
    }
}

TEST_F(Tick, SteadyTimerAtSpeedOneRunsATickOnMostMessages)
{
    for (int k = 0; k < 600; ++k)
        after(16 * ms);
    // 600 x 16 ms is 9.6 s of simulated time: 576 ticks, the rest owed.
    EXPECT_EQ(ticks(), 576u);
    EXPECT_EQ(state().frames, 600u);
    // Under one tick of time is left owed after the run.
    EXPECT_LT(state().accumulator, ombrel::tickSeconds);
    EXPECT_NEAR(state().achieved, 1.0, 0.1);
}

TEST_F(Tick, SpeedZeroRunsNothingAndTheMeasureFades)
{
    lab().settings.evolutionSpeed = 0.0;
    state().achieved = 1.0;
    for (int k = 0; k < 3; ++k)
        after(16 * ms);
    EXPECT_EQ(ticks(), 0u);
    // With nothing run, the achieved measure is multiplied by 0.95 on each message: 1.0 becomes
    // 0.857375 after three.
    EXPECT_DOUBLE_EQ(state().achieved, 0.95 * 0.95 * 0.95);
}

TEST_F(Tick, TicksStopAfterTenMillisecondsOfRealTime)
{
    lab().settings.evolutionSpeed = 1000.0;
    // Each clock read moves the clock on by 3 ms, as if each tick cost that long.
    clock.stepPerRead = 3 * ms; // every tick costs 3 ms
    after(16 * ms);
    // Clock reads at +3, +6 and +9 ms allow a tick each; +12 ms stops.
    EXPECT_EQ(ticks(), 3u);
    // At speed 1000 the owed time is capped at 1.0 s, and three ticks are spent before the 10 ms
    // limit.
    EXPECT_DOUBLE_EQ(state().accumulator, 1.0 - 3 * ombrel::tickSeconds) << "the cut ticks stay owed";
    after(16 * ms);
    EXPECT_EQ(ticks(), 6u);
    EXPECT_DOUBLE_EQ(state().accumulator, 1.0 - 3 * ombrel::tickSeconds) << "the owed time stays at the cap";
}

TEST_F(Tick, RunResumesAtOnceWhenANegativeSpeedTurnsPositive)
{
    lab().settings.evolutionSpeed = -1.0;
    for (int k = 0; k < 60; ++k)
        after(16 * ms);
    EXPECT_EQ(ticks(), 0u);
    // A negative speed owes nothing, so no debt builds up.
    EXPECT_EQ(state().accumulator, 0.0) << "no debt builds up";
    lab().settings.evolutionSpeed = 1.0;
    after(16 * ms);
    after(16 * ms);
    // The first 16 ms owes 0.96 of a 1/60 s tick and runs none; the second brings it to 1.92 and
    // runs one.
    EXPECT_EQ(ticks(), 1u) << "the second 16 ms message owes a whole tick";
}

TEST_F(Tick, PausedRunKeepsItsMeasureAndItsClock)
{
    state().paused = true;
    state().achieved = 0.7;
    state().accumulator = 0.5;
    after(16 * ms);
    after(16 * ms);
    EXPECT_EQ(ticks(), 0u);
    EXPECT_EQ(state().achieved, 0.7);
    EXPECT_EQ(state().accumulator, 0.5);
    // While paused, lastTime follows the clock, so the paused time is not owed later. Frames are
    // still counted.
    EXPECT_EQ(state().lastTime, clock.now);
    EXPECT_EQ(state().frames, 2u);
    state().paused = false;
    after(16 * ms);
    // 0.5 s plus 16 ms is 0.516 s, which is 30.96 ticks, so 30 run.
    EXPECT_EQ(ticks(), 30u) << "0.5 s owed before the pause, plus 16 ms";
}

TEST_F(Tick, AFailingTickPausesTheRunWithTheMessage)
{
    // The pause button must exist so the failure path can relabel it.
    state().pauseButton = platform::createControl(platform::ControlKind::Button, u"暂停演化", {370, 24, 485, 60}, 10);
    // A bone setting of 2 makes the tick fail with the message the status shows.
    lab().settings.bones = 2;
    after(100 * ms);
    EXPECT_TRUE(state().paused);
    EXPECT_EQ(state().status, u"演化已暂停：Bone generation must be 0 or 1");
    EXPECT_EQ(platform::text(state().pauseButton), u"继续演化");
    EXPECT_EQ(ticks(), 0u);
    EXPECT_TRUE(platform::windowExists());
    // The failure ended that handler before it counted the message; the
    // next one runs the rest of the timer work without ticks.
    after(16 * ms);
    EXPECT_EQ(state().frames, 1u);
    EXPECT_EQ(ticks(), 0u);
}

TEST_F(Tick, AnyStandardErrorTakesTheFailurePath)
{
    // Not a runtime error: it would otherwise end the message loop.
    platform::setNanosecondClock([]() -> std::int64_t { throw std::out_of_range("clock out of range"); });
    // The clock read throws std::out_of_range, and tick takes the same pause-and-report path as
    // for other failures.
    ombrel::tick();
    platform::setNanosecondClock({});
    EXPECT_TRUE(state().paused);
    EXPECT_EQ(state().status, u"演化已暂停：clock out of range");
}

class CameraKeys : public Tick {
protected:
    void SetUp() override
    {
        Tick::SetUp();
        // Activating, focusing the window and processing events puts it in the state where held
        // keys move the camera.
        platform::testing::activate();
        platform::focusWindow();
        platform::processEvents();
        state().yaw = 0.0;
        state().camera = {0.0, 10.0, 0.0};
        // Speed zero runs no ticks, so only movement changes.
        lab().settings.evolutionSpeed = 0.0;
    }

    // Holds the keys through one 0.1 s timer message.
    vesk::Vec3 moveWith(std::initializer_list<Key> keys, vesk::Vec3 from = {0.0, 10.0, 0.0})
    {
        state().camera = from;
        for (Key k : keys)
            platform::testing::keyDown(k);
        // One 0.1 s message, the largest gap that counts.
        after(100 * ms);
        for (Key k : keys)
            platform::testing::keyUp(k);
        return state().camera;
    }
};

TEST_F(CameraKeys, MoveHorizontallyAlongTheHeading)
{
    struct Case {
        std::initializer_list<Key> keys;
        vesk::Vec3 to;
    };
    // Plain movement is 0.9 per message, Shift raises it to 2.4, and opposite keys cancel. E and Q
    // move up and down, and at yaw 0 forward is +z.
    Case const cases[] = {
        {{Key::W}, {0.0, 10.0, 0.9}},           {{Key::S}, {0.0, 10.0, -0.9}},
        {{Key::D}, {0.9, 10.0, 0.0}},           {{Key::A}, {-0.9, 10.0, 0.0}},
        {{Key::E}, {0.0, 10.9, 0.0}},           {{Key::Q}, {0.0, 9.1, 0.0}},
        {{Key::Shift, Key::W}, {0.0, 10.0, 2.4}}, {{Key::W, Key::S}, {0.0, 10.0, 0.0}},
    };
    for (Case const& c : cases) {
        vesk::Vec3 const at = moveWith(c.keys);
        EXPECT_NEAR(at.x, c.to.x, 1e-12);
        EXPECT_NEAR(at.y, c.to.y, 1e-12);
        EXPECT_NEAR(at.z, c.to.z, 1e-12);
    }
    // A quarter turn: forward is +x; the pitch changes nothing.
    state().yaw = 1.5707963267948966;
    state().pitch = 1.2;
    vesk::Vec3 const at = moveWith({Key::W});
    EXPECT_NEAR(at.x, 0.9, 1e-12);
    EXPECT_NEAR(at.y, 10.0, 1e-12);
    EXPECT_NEAR(at.z, 0.0, 1e-12);
}

TEST_F(CameraKeys, StayInsideTheirBounds)
{
    // Height is held between 0.3 and 90, and x and z between -120 and 120.
    EXPECT_EQ(moveWith({Key::E}, {0.0, 89.5, 0.0}).y, 90.0);
    EXPECT_EQ(moveWith({Key::Q}, {0.0, 0.5, 0.0}).y, 0.3);
    EXPECT_EQ(moveWith({Key::D}, {119.5, 10.0, 0.0}).x, 120.0);
    EXPECT_EQ(moveWith({Key::S}, {0.0, 10.0, -119.5}).z, -120.0);
}

TEST_F(CameraKeys, MoveWhilePaused)
{
    state().paused = true;
    // Camera movement still works while the run is paused.
    EXPECT_NEAR(moveWith({Key::W}).z, 0.9, 1e-12);
}

TEST_F(CameraKeys, DoNothingOnTheAtlasPageInAnInputOrWhenInactive)
{
    state().atlasMode = true;
    EXPECT_EQ(moveWith({Key::W}).z, 0.0) << "atlas page";
    state().atlasMode = false;

    // An edit control with focus should take the keys, so the camera must not move.
    platform::Control const input = platform::createControl(platform::ControlKind::Edit, u"", {207, 226, 332, 249}, 100);
    platform::focusControl(input);
    platform::processEvents();
    EXPECT_EQ(moveWith({Key::W}).z, 0.0) << "focus in an input";
    platform::focusWindow();
    platform::processEvents();

    platform::testing::deactivate();
    EXPECT_EQ(moveWith({Key::W}).z, 0.0) << "window inactive";
}

} // namespace
