#pragma once

#include <cstdint>
#include <vector>

#include "ecology/organism.h"
#include "ecology/position_bits.h"
#include "physics/cells.h"
#include "physics/polyhedron.h"

namespace vesk {

// List positions of organisms (or of any boxes) bucketed by the 2 m cells
// their bounds reach,
// so that the motion step finds the organisms near a box without scanning
// the whole list. It only narrows the search: callers still apply their own
// exact tests, so every answer is a superset of what a scan would accept,
// handed out in list order.
class MotionGrid {
public:
    // Files every live organism where it stands now.
    void rebuild(std::vector<Organism> const& organisms);
    // Files entry i by boxes[i] wherever live[i] is set; the others are left out.
    void rebuild(std::vector<Box> const& bounds, std::vector<std::uint8_t> const& live);
    // Files the organism at `index` anew after it moved or turned.
    void refile(std::size_t index, Box const& bounds);
    // Forgets the contents; `active` is false until the next rebuild.
    void release();
    bool active() const { return on; }
    // The bounds a live organism was last filed with: its current bounds as
    // long as every move and turn is refiled. Only for filed positions.
    Box const& boundsOf(std::size_t index) const { return boxes[index]; }
    // The list length at the rebuild: later positions are not filed.
    std::size_t filedCount() const { return count; }

    // Ascending positions, without repeats, of every filed organism whose
    // bounds may come within a small margin of `box`.
    void near(Box const& box, std::vector<std::uint32_t>& out) const;

private:
    static constexpr std::uint32_t freeSlot = 0xFFFFFFFFu;

    CellRange cellsOf(Box const& box) const;
    void file(std::uint32_t index, CellRange const& range);
    void unfile(std::uint32_t index, CellRange const& range);
    // Filed boxes that reach beyond the dense block are filed everywhere.
    bool placeable(CellRange const& range) const;
    void fileEverywhere(std::uint32_t index);
    // The bucket of a cell, or null; `make` creates a missing one.
    std::vector<std::uint32_t> const* bucket(std::int64_t x, std::int64_t y, std::int64_t z) const;
    std::vector<std::uint32_t>& make(std::int64_t x, std::int64_t y, std::int64_t z);
    void grow();

    // While the filed boxes stay within a block of a modest number of
    // cells (a container, say), the buckets are laid out densely over it
    // and a cell is found by its numbers alone; otherwise by open
    // addressing over cell keys: slot -> bucket number, freeSlot when empty.
    bool dense = false;
    CellRange block;
    std::int64_t rowY = 0, rowZ = 0; // cells per row along y and z of the block
    std::vector<std::uint32_t> denseBuckets; // per cell of the block: bucket number + 1, 0 for none
    std::vector<std::uint64_t> keys;
    std::vector<std::uint32_t> slots;
    // Buckets keep their storage from step to step; the first `used` are live.
    std::vector<std::vector<std::uint32_t>> buckets;
    std::vector<std::size_t> bucketCells; // per live bucket in dense mode: its cell in the block
    std::size_t used = 0;

    std::vector<CellRange> filed;          // per list position; empty for none
    std::vector<Box> boxes;                // per list position: bounds when filed
    std::vector<std::uint8_t> everywhere;  // per list position: bounds too large, not finite or beyond the block
    std::vector<std::uint32_t> wide;       // positions filed everywhere, ascending
    std::size_t count = 0;                 // list length at the rebuild
    std::vector<Box> boundsScratch;
    std::vector<std::uint8_t> liveScratch;
    std::vector<CellRange> rangeScratch;
    mutable PositionBits taken; // the positions of the answer being gathered
    bool on = false;
};

} // namespace vesk
