#pragma once

#include <cstdint>
#include <vector>

#include "ecology/position_bits.h"
#include "physics/polyhedron.h"

namespace vesk {

// A broad phase over fixed bounds (the organism boxes of one block-forces
// call, which moves nothing): a uniform grid of buckets in index order.
// `candidates` lists, ascending, every entry whose bounds meet the query box,
// plus every entry whose bounds are not finite (those are always listed, so
// the caller's exact tests still decide about them); it may list a few more.
class OrganismGrid {
public:
    // Bounds for an entry that no query should list (min above max).
    static Box skipped() { return {{1.0, 1.0, 1.0}, {0.0, 0.0, 0.0}}; }

    void build(std::vector<Box> const& bounds);
    void candidates(Box const& query, std::vector<std::uint32_t>& out) const;

private:
    struct Range {
        std::int64_t lo[3];
        std::int64_t hi[3];
    };
    bool cellRange(Box const& box, Range& range) const;

    double origin_[3] = {0.0, 0.0, 0.0};
    double inverseCell_ = 1.0;
    std::int64_t dims_[3] = {0, 0, 0};
    std::vector<std::uint32_t> start_; // per cell, into items_; one more entry at the end
    std::vector<std::uint32_t> items_;
    std::vector<std::uint32_t> always_;    // entries with bounds that are not finite
    std::size_t entries_ = 0;
    mutable PositionBits taken_; // the entries listed by the query being answered
    std::vector<std::uint32_t> fill_;
    std::vector<Range> ranges_;
};

} // namespace vesk
