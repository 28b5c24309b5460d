#include "ecology/pair_cache.h"

#include <bit>
#include <memory>

namespace vesk {

namespace {

using Key = std::array<std::uint64_t, 14>;

Key keyOf(Polyhedron const& a, Polyhedron const& b)
{
    auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    return {bits(a.orientation.w), bits(a.orientation.x), bits(a.orientation.y), bits(a.orientation.z),
            bits(b.orientation.w), bits(b.orientation.x), bits(b.orientation.y), bits(b.orientation.z),
            bits(a.halfExtents.x), bits(a.halfExtents.y), bits(a.halfExtents.z),
            bits(b.halfExtents.x), bits(b.halfExtents.y), bits(b.halfExtents.z)};
}

} // namespace

PairAxes& PairCache::axes(Polyhedron const& a, BoxFrame const& fa, Polyhedron const& b, BoxFrame const& fb)
{
    Key const key = keyOf(a, b);
    // A slot by all the bits folded together, a few independent steps deep.
    std::uint64_t folded = 0;
    for (std::size_t i = 0; i < key.size(); ++i)
        folded ^= std::rotl(key[i], static_cast<int>(i * 5));
    std::uint64_t const h = folded * 0x9e3779b97f4a7c15u;
    Slot& slot = slots[bypass ? 0 : h >> 59];
    // Equal bit for bit, compared in one go: one branch on the answer.
    std::uint64_t differ = 0;
    for (std::size_t i = 0; i < key.size(); ++i)
        differ |= slot.key[i] ^ key[i];
    if (bypass || !slot.used || differ != 0) {
        slot.key = key;
        slot.used = true;
        std::construct_at(&slot.axes, fa, a.halfExtents, fb, b.halfExtents);
    }
    return slot.axes;
}

} // namespace vesk
