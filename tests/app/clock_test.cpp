/*
 * Checks that the real nanosecond and millisecond clocks never step back over a thousand reads,
 * and that a ScriptedClock replaces both while it lives and gives back the real clock when it
 * leaves scope.
 */
#include "app/platform/clock.h"

#include "app/platform/testing/script.h"

#include <gtest/gtest.h>

namespace {

namespace platform = ombrel::platform;

TEST(Clock, RealClocksNeverGoBack)
{
    std::int64_t previous = platform::nanoseconds();
    std::uint64_t previousMs = platform::milliseconds();
    for (int i = 0; i < 1000; ++i) {
        std::int64_t const now = platform::nanoseconds();
        std::uint64_t const ms = platform::milliseconds();
        ASSERT_GE(now, previous);
        ASSERT_GE(ms, previousMs);
        previous = now;
        previousMs = ms;
    }
}

TEST(Clock, ScriptedClockStepsPerReadAndRestores)
{
    std::int64_t const real = platform::nanoseconds();
    {
        platform::testing::ScriptedClock clock(1'000'000'000);
        clock.stepPerRead = 3'000'000; // 3 ms a read, as a slow tick would see it
        EXPECT_EQ(platform::nanoseconds(), 1'000'000'000);
        EXPECT_EQ(platform::nanoseconds(), 1'003'000'000);
        // Only nanosecond reads step and count. After two of them the clock stands at 1.006 s,
        // this millisecond read shows 1006 without stepping, and advance adds 120 s to give
        // 121006.
        EXPECT_EQ(platform::milliseconds(), 1006u);
        clock.advance(120'000'000'000);
        EXPECT_EQ(platform::milliseconds(), 121'006u);
        EXPECT_EQ(clock.reads(), 2);
    }
    EXPECT_GE(platform::nanoseconds(), real);
}

} // namespace
