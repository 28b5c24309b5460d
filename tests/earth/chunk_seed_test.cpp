#include "earth/chunk_seed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vesk {
namespace {

TEST(ChunkSeed, CoordinatesEnterByTheirBitsAndTheOffsetWraps)
{
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int32_t cx;
        std::int32_t cz;
        std::uint32_t xBits;
        std::uint32_t zBits; // cz + 991 modulo 2^32
    };
    Case const cases[] = {
        {0, 0, 0u, 991u},
        {3, -5, 3u, 986u},
        {-1, -991, 0xffffffffu, 0u},  // the offset cancels: hash32(0) is 0
        {lowest, highest, 0x80000000u, 0x800003deu}, // the sum passes 2^31
        {highest, -992, 0x7fffffffu, 0xffffffffu},
    };
    for (Case const& c : cases)
        EXPECT_EQ(chunkSeed(c.cx, c.cz), hash32(c.xBits) ^ hash32(c.zBits)) << c.cx << ", " << c.cz;
    static_assert(chunkSeed(-1, -991) == hash32(0xffffffffu));
}

TEST(ChunkSeed, NeighboursDiffer)
{
    // Swapped or neighbouring coordinates must not share a seed, or their
    // features would repeat.
    EXPECT_NE(chunkSeed(3, 5), chunkSeed(5, 3));
    EXPECT_NE(chunkSeed(0, 1), chunkSeed(1, 0));
    EXPECT_NE(chunkSeed(0, 0), chunkSeed(0, -1));
}

} // namespace
} // namespace vesk
