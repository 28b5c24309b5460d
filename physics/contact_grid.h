#pragma once

#include <cstdint>
#include <vector>

#include "physics/matter.h"
#include "physics/polyhedron.h"

namespace vesk {

// A fine broad phase for the contact passes. The world's 32 m grid hands out
// whole cells of candidates, which in a pile means every piece for every
// walking piece; this one answers "whose bounds meet this box" from 1 m cells.
// Pieces only move by translation while it is in use, so it keeps each
// piece's bounds up to date by shifting them and widens its lookups by the
// largest shift since it was built.
class ContactGrid {
public:
    // Registers every alive piece by its current bounds.
    void build(std::vector<MatterPiece> const& pieces);
    // The piece with this id moved by delta (no rotation).
    void shift(std::uint32_t id, Vec3 delta);
    // Replaces what is known of the piece's bounds (after a rotation).
    void replace(std::uint32_t id, Box bounds);
    // Appends, in ascending order, the ids of registered pieces whose present
    // bounds meet box (inclusive).
    void gather(Box box, std::vector<std::uint32_t>& out);

    bool active = false; // set while the contact passes run

private:
    void widen(std::size_t index);

    std::vector<Box> built;   // bounds at the last build, per piece index
    std::vector<Box> current; // present bounds, per piece index
    std::vector<std::uint8_t> registered;
    std::vector<std::uint32_t> stamp;
    std::uint32_t serial = 0;
    std::vector<std::uint32_t> large; // ids too large or too far out for cells, ascending
    std::vector<std::uint32_t> bucketStart;
    std::vector<std::uint32_t> bucketIds;
    std::uint64_t mask = 0;
    double slack = 0.0;
};

} // namespace vesk
