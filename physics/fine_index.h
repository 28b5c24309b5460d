#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "physics/polyhedron.h"

namespace vesk {

// Pieces filed by their bounds in 2 m cells, for the many small lookups of
// one burst of fracture, where the world grid's 32 m cells would hand out
// thousands of candidates each time. Entries are never moved or removed:
// callers test what they get against the pieces as they are.
class FineIndex {
public:
    void clear();
    bool empty() const { return cells.empty() && wide.empty(); }
    void insert(std::uint32_t id, Box const& bounds);
    // Appends the ids filed in the cells box reaches and every wide entry,
    // unordered and with repeats.
    void gather(Box const& box, std::vector<std::uint32_t>& out) const;

private:
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells;
    std::vector<std::uint32_t> wide; // pieces over too many cells, or too far out to number them
};

} // namespace vesk
