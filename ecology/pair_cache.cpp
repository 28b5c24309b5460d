/*
 * Returns the separating axes of a pair of frames from a table of 32 slots picked by a hash of
 * both serials; a slot holding the same two serials is reused, any other is overwritten.
 */
#include "ecology/pair_cache.h"

#include <memory>

namespace vesk {

PairAxes& PairCache::axes(Polyhedron const& a, BoxFrame const& fa, Polyhedron const& b, BoxFrame const& fb)
{
    // Without caching, slot 0 is worked out anew on every call.
    bool const keep = !bypass && fa.serial != 0 && fb.serial != 0;
    std::uint64_t const h = (fa.serial * 0x9e3779b97f4a7c15u) ^ (fb.serial * 0xc2b2ae3d27d4eb4fu);
    // Slot 0 is where pairs that are not kept are worked out.
    Slot& slot = slots[keep ? 1 + (h >> 32) % (slots.size() - 1) : 0];
    // The returned reference's contents change on the next call that lands on the same slot.
    if (!keep || slot.serialA != fa.serial || slot.serialB != fb.serial) {
        slot.serialA = keep ? fa.serial : 0;
        slot.serialB = keep ? fb.serial : 0;
        std::construct_at(&slot.axes, fa, a.halfExtents, fb, b.halfExtents);
    }
    return slot.axes;
}

} // namespace vesk
