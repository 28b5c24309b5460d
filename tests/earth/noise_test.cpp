/*
 * Tests 2D noise: fixed values, exact corner draws at lattice points, continuity across a lattice
 * line, and a zero result where no lattice cell exists.
 */
#include "earth/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "earth/hash.h"

namespace vesk {
namespace {

TEST(Noise, KnownValues)
{
    struct Case {
        double x, y, expected;
    };
    Case const cases[] = {
        {0.0, 0.0, 0.0},
        {1.0, 0.0, 0.9581521153450012},
        {-0.5, 0.25, 0.2929030330851674},
        {0.5, 0.5, 0.463188573718071},
    };
    for (Case const& c : cases)
        EXPECT_NEAR(noise(c.x, c.y), c.expected, 1e-15) << c.x << ", " << c.y;
    // At lattice points the value is the corner draw exactly.
    EXPECT_EQ(noise(1.0, 0.0), randomUnit(hash32(1u)));
    // For x = -3 and y = 5, the corner hashes x as an unsigned 32-bit value, then XORs in y before
    // randomUnit.
    EXPECT_EQ(noise(-3.0, 5.0), randomUnit(hash32(static_cast<std::uint32_t>(-3)) ^ 5u));
}

TEST(Noise, ContinuousAcrossLatticeLines)
{
    for (double y : {-2.5, 0.3, 7.75}) {
        // Approaching x = 3 from just below means the two calls fall in different cells.
        double const below = noise(std::nextafter(3.0, 0.0), y);
        EXPECT_NEAR(below, noise(3.0, y), 1e-12);
    }
}

TEST(Noise, CoordinatesWithoutALatticeCellGiveZero)
{
    double const inf = std::numeric_limits<double>::infinity();
    double const nan = std::numeric_limits<double>::quiet_NaN();
    for (double bad : {nan, inf, -inf, 3e9, -3e9}) {
        EXPECT_EQ(noise(bad, 0.5), 0.0);
        EXPECT_EQ(noise(0.5, bad), 0.0);
    }
    // The extreme lattice lines still work and wrap their neighbour.
    double const edge = noise(2147483647.5, -2147483648.0);
    EXPECT_GE(edge, 0.0);
    // Only a valid draw in [0, 1) is required here.
    EXPECT_LT(edge, 1.0);
}

} // namespace
} // namespace vesk
