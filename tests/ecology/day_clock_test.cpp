/*
 * Checks the ecology's day clock: counting dawns between two times at a place, telling daylight
 * from night, and ageing organisms by the dawns they have lived through. At the origin, dawns fall
 * at 0.75 + k. The counts exclude a dawn at the start of a span and include one at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ecology/ecology.h"

namespace vesk {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Local noon-to-noon offsets differ by place; a handful of spots on and
// around the planet, including the far side and the planet's centre.
constexpr Vec3 places[]{
    {0.0, 0.0, 0.0}, {1e6, 0.0, 0.0}, {-3e6, 100.0, 2e6}, {0.0, -6371004.0, 0.0}, {5e6, -9e6, -1e6},
};

TEST(DayClock, DawnsCountWholeLocalDaysAndNeverGoNegative)
{
    for (Vec3 p : places) {
        for (double from : {-3.3, 0.0, 0.37, 12.5}) {
            // Each span of n whole days holds n dawns, whatever the start and place. An empty or
            // reversed span gives 0, never a negative count.
            EXPECT_EQ(Ecology::dawns(from, from + 1.0, p), 1) << from;
            EXPECT_EQ(Ecology::dawns(from, from + 10.0, p), 10) << from;
            EXPECT_EQ(Ecology::dawns(from, from, p), 0) << from;
            EXPECT_EQ(Ecology::dawns(from + 2.0, from, p), 0) << from;
        }
    }
}

TEST(DayClock, DawnsAtTheOriginFallAtAQuarterPastEachWholeDay)
{
    // Straight above the planet's centre the phase is -0.25.
    Vec3 const origin{0.0, 0.0, 0.0};
    EXPECT_EQ(Ecology::dawns(0.0, 0.74, origin), 0);
    // The end bound counts, so a dawn exactly at 0.75 makes one. The next span starts at 0.75 and
    // so excludes that same dawn.
    EXPECT_EQ(Ecology::dawns(0.0, 0.75, origin), 1);
    EXPECT_EQ(Ecology::dawns(0.75, 1.74, origin), 0);
    // Daylight runs from the dawn at 0.75 to 0.25 the next day, which is half a day.
    EXPECT_TRUE(Ecology::daylight(0.0, origin));
    EXPECT_TRUE(Ecology::daylight(0.2499, origin));
    EXPECT_FALSE(Ecology::daylight(0.25, origin));
    EXPECT_FALSE(Ecology::daylight(0.7499, origin));
    EXPECT_TRUE(Ecology::daylight(0.75, origin));
}

TEST(DayClock, DaylightIsHalfOfEveryDay)
{
    for (Vec3 p : places) {
        int light = 0;
        for (int k = 0; k < 1000; ++k)
            light += Ecology::daylight(k / 1000.0 + 0.0005, p) ? 1 : 0;
        EXPECT_EQ(light, 500);
    }
}

TEST(DayClock, DawnsOfTimesThatAreNotNumbersOrFarApart)
{
    Vec3 const origin{0.0, 0.0, 0.0};
    // A NaN bound yields 0. Spans beyond the int32 range, such as 1e10 days, saturate at its
    // maximum.
    EXPECT_EQ(Ecology::dawns(nan, 5.0, origin), 0);
    EXPECT_EQ(Ecology::dawns(0.0, nan, origin), 0);
    EXPECT_EQ(Ecology::dawns(-1e300, 1e300, origin), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(Ecology::dawns(0.0, 1e10, origin), std::numeric_limits<std::int32_t>::max());
}

TEST(Ageing, ThresholdsByKind)
{
    // At the origin with the clock at 0, a birth at -n + 0.3 lies n dawns back.
    struct Case {
        LifeKind kind;
        OrganismState state;
        double born, settled;
        bool alive;
        OrganismState after;
    };
    using S = OrganismState;
    // Settled water counts dawns from settled, not born: born at -30 it still lives, because
    // settling at -8.7 gives it only nine dawns. A block born a thousand days back stays alive.
    Case const cases[]{
        {LifeKind::Tree, S::Settled, -8.7, 0.0, true, S::Settled},   // nine dawns
        {LifeKind::Tree, S::Settled, -9.7, 0.0, false, S::Settled},  // ten dawns
        {LifeKind::Water, S::Rising, -9.7, 0.0, true, S::Rising},    // ten: not yet
        {LifeKind::Water, S::Drifting, -10.7, 0.0, true, S::Falling}, // eleven: rain
        {LifeKind::Water, S::Settled, -30.0, -8.7, true, S::Settled},
        {LifeKind::Water, S::Settled, 0.0, -9.7, false, S::Settled},
        {LifeKind::Block, S::Settled, -1000.0, -1000.0, true, S::Settled},
    };
    for (Case const& c : cases) {
        Organism o;
        o.kind = c.kind;
        o.state = c.state;
        o.born = c.born;
        o.settled = c.settled;
        Ecology::age(o, 0.0);
        EXPECT_EQ(o.alive, c.alive) << static_cast<int>(c.kind) << " " << c.born;
        EXPECT_EQ(o.state, c.after) << static_cast<int>(c.kind) << " " << c.born;
    }
}

} // namespace
} // namespace vesk
