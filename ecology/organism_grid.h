#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "ecology/organism.h"
#include "physics/cells.h"
#include "physics/polyhedron.h"

namespace vesk {

// List positions of organisms bucketed by the 2 m cells their bounds reach,
// so that the motion step finds the organisms near a box without scanning
// the whole list. It only narrows the search: callers still apply their own
// exact tests, so every answer is a superset of what a scan would accept,
// handed out in list order.
class OrganismGrid {
public:
    // Files every live organism where it stands now.
    void rebuild(std::vector<Organism> const& organisms);
    // Files the organism at `index` anew after it moved or turned.
    void refile(std::size_t index, Box const& bounds);
    // Forgets the contents; `active` is false until the next rebuild.
    void release();
    bool active() const { return on; }
    // The list length at the rebuild: later positions are not filed.
    std::size_t filedCount() const;

    // Ascending positions, without repeats, of every filed organism whose
    // bounds may come within a small margin of `box`.
    void near(Box const& box, std::vector<std::uint32_t>& out) const;

private:
    CellRange cellsOf(Box const& box) const;
    void file(std::uint32_t index, CellRange const& range);
    void unfile(std::uint32_t index, CellRange const& range);

    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells;
    std::vector<CellRange> filed;          // per list position; empty for none
    std::vector<std::uint8_t> everywhere;  // per list position: bounds too large or not finite
    std::vector<std::uint32_t> wide;       // positions filed everywhere
    std::size_t count = 0;                 // list length at the rebuild
    bool on = false;
};

} // namespace vesk
