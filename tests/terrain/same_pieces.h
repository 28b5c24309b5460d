/*
 * Compares two lists of matter pieces field by field with exact equality. A size mismatch stops
 * the comparison at once, and otherwise each index whose pieces differ in any listed field is
 * reported. The overview tests use it to show that equal arguments to updateOverview rebuild
 * identical lists, whatever was computed before.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "physics/matter.h"

namespace vesk::testing {

// Every field of every piece, bit for bit.
inline void expectSamePieces(std::vector<MatterPiece> const& a, std::vector<MatterPiece> const& b)
{
    // ASSERT_EQ returns from this function on a size mismatch, so the loop below never indexes
    // past the end of the shorter vector.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        MatterPiece const& p = a[i];
        MatterPiece const& q = b[i];
        // One combined check per index, with no tolerance: a failure names the piece's index but
        // not which field differed.
        EXPECT_TRUE(p.center == q.center && p.halfExtents == q.halfExtents && p.velocity == q.velocity &&
                    p.angularVelocity == q.angularVelocity && p.orientation == q.orientation && p.mass == q.mass &&
                    p.owner == q.owner && p.anchorHeight == q.anchorHeight && p.id == q.id &&
                    p.reserved == q.reserved && p.color == q.color && p.alive == q.alive &&
                    p.anchored == q.anchored && p.supported == q.supported && p.generation == q.generation &&
                    p.assembly == q.assembly && p.stress == q.stress && p.bondableAfter == q.bondableAfter &&
                    p.touchedAt == q.touchedAt && p.asleep == q.asleep && p.bone == q.bone &&
                    p.building == q.building)
            << "piece " << i;
    }
}

} // namespace vesk::testing
