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
    std::uint64_t h = 0xcbf29ce484222325u;
    // Equal bit for bit, compared in one go: one branch on the answer.
    std::uint64_t differ = 0;
    for (std::uint64_t k : key)
        h = (h ^ k) * 0x100000001b3u;
    Slot& slot = slots[bypass ? 0 : (h ^ (h >> 29)) % slots.size()];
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
