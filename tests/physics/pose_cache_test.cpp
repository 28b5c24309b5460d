#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "earth/hash.h"
#include "physics/pose_cache.h"

namespace vesk {
namespace {

bool sameBits(Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

Polyhedron turnedBox(std::uint32_t seed)
{
    Polyhedron box;
    box.center = {40.0 * (randomUnit(seed * 8 + 1) - 0.5), 40.0 * (randomUnit(seed * 8 + 2) - 0.5),
                  40.0 * (randomUnit(seed * 8 + 3) - 0.5)};
    box.halfExtents = {0.1 + randomUnit(seed * 8 + 4), 0.1 + randomUnit(seed * 8 + 5), 0.1 + randomUnit(seed * 8 + 6)};
    double const a = 6.0 * randomUnit(seed * 8 + 7);
    double const t = 6.0 * randomUnit(seed * 8 + 8);
    box.orientation = {std::cos(a / 2), std::sin(a / 2) * std::cos(t), std::sin(a / 2) * std::sin(t) * 0.6,
                       std::sin(a / 2) * std::sin(t) * 0.8};
    return box;
}

void expectSame(PoseCache& cache, std::size_t index, Polyhedron const& box)
{
    Box const got = cache.bounds(index, box);
    Box const want = box.bounds();
    EXPECT_TRUE(sameBits(got.min, want.min) && sameBits(got.max, want.max));
    std::array<Vec3, 8> const corners = cache.vertices(index, box);
    std::array<Vec3, 8> const wanted = box.vertices();
    for (std::size_t k = 0; k < 8; ++k) EXPECT_TRUE(sameBits(corners[k], wanted[k])) << "corner " << k;
}

// The step relies on the cache answering bit for bit what the box itself
// would, however the box moved, turned or was replaced since.
TEST(PoseCache, AnswersExactlyAsTheBoxItself)
{
    PoseCache cache;
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        Polyhedron box = turnedBox(seed);
        std::size_t const index = seed % 7;
        expectSame(cache, index, box); // first sight, or another pose held this index
        box.center += Vec3{0.25, -1.5, 3.0};
        expectSame(cache, index, box); // moved only: the remembered pose
        box.orientation = turnedBox(seed + 1000).orientation;
        expectSame(cache, index, box); // turned
        box.halfExtents.y *= 2.0;
        expectSame(cache, index, box); // resized
    }
}

TEST(PoseCache, ZeroCentresAndSignedZerosKeepTheirBits)
{
    PoseCache cache;
    Polyhedron box;
    box.center = {0.0, -0.0, 0.0};
    box.halfExtents = {0.5, 0.25, 1.0};
    expectSame(cache, 0, box);
    box.orientation = {-1.0, 0.0, -0.0, 0.0}; // the same turn, other bits
    expectSame(cache, 0, box);
    box.center = {-0.0, 0.0, -0.0};
    expectSame(cache, 0, box);
}

} // namespace
} // namespace vesk
