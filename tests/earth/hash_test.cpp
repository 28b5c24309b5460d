/*
 * Pins the hash functions to fixed outputs, and checks that hash32Twice matches two single passes
 * at both ends of the 32-bit range and that unit draws stay below one.
 */
#include "earth/hash.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vesk {
namespace {

std::uint32_t hash32Slow(std::uint32_t x)
{
    return hash32(hash32(x));
}

TEST(Hash, KnownValues)
{
    struct Case {
        std::uint32_t in;
        std::uint32_t hash;
        double unit;
    };
    Case const cases[] = {
        {0u, 0u, 0.0},
        {1u, 0x688990c0u, 0.5373649597167969},
        {2u, 0xd1132181u, 0.07472997903823853},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(hash32(c.in), c.hash) << c.in;
        EXPECT_EQ(randomUnit(c.in), c.unit) << c.in;
    }
    EXPECT_EQ(hash32Twice(1u), 0x58f54975u);
    // hash32Twice can be evaluated at compile time, and it equals hashing the first pass's output
    // again.
    static_assert(hash32Twice(1u) == hash32(0x688990c0u));
}

TEST(Hash, DoubledHashEqualsTwoPasses)
{
    for (std::uint32_t x = 0; x < 200000; ++x)
        ASSERT_EQ(hash32Twice(x), hash32Slow(x)) << x;
    // Counting down from 0xffffffff also covers the top end of the range, where x wraps.
    for (std::uint32_t x = 0xffffffffu; x > 0xffffffffu - 200000u; --x)
        ASSERT_EQ(hash32Twice(x), hash32Slow(x)) << x;
}

TEST(Hash, UnitDrawStaysBelowOne)
{
    double largest = 0.0;
    for (std::uint32_t x = 0; x < 1u << 20; ++x)
        largest = std::max(largest, randomUnit(x * 2654435761u));
    EXPECT_LT(largest, 1.0);
    // The top hash maps to 16777215/16777216, one step of 1/16777216 below one.
    EXPECT_EQ(unitFromHash(0xffffffffu), 16777215.0 / 16777216.0);
}

} // namespace
} // namespace vesk
