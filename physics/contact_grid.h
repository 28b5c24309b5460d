#pragma once

#include <cstdint>
#include <vector>

#include "physics/cells.h"
#include "physics/matter.h"
#include "physics/polyhedron.h"

namespace vesk {

// A fine broad phase for the contact passes. The world's 32 m grid hands out
// whole cells of candidates, which in a pile means every piece for every
// walking piece; this one answers "whose bounds meet this box" from small
// cells. Pieces only move by translation while it is in use, so it keeps
// each piece's bounds up to date by shifting them. Lookups are widened by
// the largest drift of a filed piece from where it was filed; a piece that
// drifts further is filed again where it is now, so one hard landing does
// not widen every lookup of the step.
class ContactGrid {
public:
    // Registers every alive piece by its current bounds.
    void build(std::vector<MatterPiece> const& pieces);
    // The same, with the bounds of every alive piece given (index id - 1).
    void build(std::vector<MatterPiece> const& pieces, std::vector<Box> const& bounds);
    // The piece with this id moved by delta (no rotation).
    void shift(std::uint32_t id, Vec3 delta);
    // Replaces what is known of the piece's bounds (after a rotation).
    void replace(std::uint32_t id, Box bounds);
    // Appends, in ascending order, the ids of registered pieces whose present
    // bounds meet box (inclusive).
    void gather(Box box, std::vector<std::uint32_t>& out);
    // The same answer as gather, for a box around the piece with this id.
    // The first lookup for a piece remembers the pieces around a slightly
    // larger box; while the piece stays inside it, later lookups (the next
    // contact passes) only test those, the loose ones and the entries filed
    // since.
    void gatherAround(std::uint32_t id, Box box, std::vector<std::uint32_t>& out);

    bool active = false; // set while the contact passes run

private:
    using Range = CellRange; // fine cells, clamped into the span of the build
    struct Entry {
        std::uint32_t id;
        std::uint32_t next; // index + 1 of the next entry of the bucket, 0 at the end
        std::uint32_t bucket;
    };

    enum : std::uint8_t { absent = 0, filed = 1, loose = 2 };

    void moved(std::size_t index);
    void file(std::size_t index);
    void fileIn(std::size_t index, Range const& cells); // cells within span
    Range cellsOf(Box const& b) const;
    // The cells of b when it lies near enough and spans few enough cells to
    // be filed; otherwise the piece is kept on the loose list.
    static bool fileable(Box const& b, Range& cells);
    std::size_t bucketOf(std::int64_t x, std::int64_t y, std::int64_t z) const;
    template <typename Visit>
    void forEachBucket(Range const& r, Visit&& visit) const;
    void scanAll(Box const& box, std::vector<std::uint32_t>& out) const;

    std::vector<Box> anchor;  // bounds where each piece was last filed
    std::vector<Box> current; // present bounds, per piece index
    std::vector<std::uint8_t> state;
    std::vector<std::uint32_t> stamp;
    std::uint32_t serial = 0;
    std::vector<std::uint32_t> looseIds; // too large or too far out for cells
    std::vector<Range> builtCells;       // cells of each piece filed by build

    // Remembered neighbourhoods, per piece index.
    struct Around {
        Box box;                      // the box whose neighbours are listed
        std::uint32_t first = 0;      // into aroundIds
        std::uint32_t count = 0;
        std::uint32_t entriesAt = 0;  // entries filed before the listing
        bool known = false;
    };
    std::vector<Around> around;
    std::vector<std::uint32_t> aroundIds;
    bool wild = false; // a piece left finite space: neighbourhoods are not trusted
    std::vector<std::uint32_t> head;     // per bucket: index + 1 of its first entry, 0 when empty
    std::vector<Entry> entries;
    Range span{0, -1, 0, -1, 0, -1}; // cells in use; every cell number is clamped into it
    bool dense = true;               // buckets are the cells of span themselves, else hashed
    std::int64_t strideY = 0;
    std::int64_t strideX = 0;
    std::uint64_t mask = 0;
    double slack = 0.0;
};

} // namespace vesk
