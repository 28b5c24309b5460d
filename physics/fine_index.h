#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "physics/cells.h"
#include "physics/polyhedron.h"

namespace vesk {

// Pieces filed by their bounds in cells of 4 m down to 6 cm, each on the
// level that suits its size, for the many small lookups of one burst of
// fracture, where the world grid's 32 m cells would hand out thousands of
// candidates each time. Entries are never moved or removed: the bounds
// given at filing are what lookups test, and callers test what they get
// against the pieces as they are.
class FineIndex {
public:
    static constexpr int levels = 4;

    void clear();
    bool empty() const { return filedBounds.empty(); }
    void insert(std::uint32_t id, Box const& bounds);
    // Appends the ids whose filed bounds meet box (inclusive), unordered and
    // with repeats.
    void gather(Box const& box, std::vector<std::uint32_t>& out) const;

private:
    static int levelOf(Box const& b, CellRange& r);

    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells;
    std::vector<std::int8_t> ownLevel; // index id - 1: the level a piece belongs to, -1 for none
    std::array<std::uint64_t, levels> owned{}; // pieces belonging to each level
    std::vector<std::uint32_t> wide; // pieces over too many cells, or too far out to number them
    std::vector<Box> filedBounds;    // index id - 1
};

} // namespace vesk
