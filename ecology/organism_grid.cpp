/*
 * Builds a uniform grid over a fixed set of boxes and answers which entries may meet a query box.
 * build unites every finite, non-skipped box, starts at a 3 m cell and doubles it until the grid
 * has at most 32768 cells, then stores each cell's entries in one flat array by counting,
 * prefix-summing and filling. candidates marks the entries of the query's cells plus every
 * non-finite entry in taken_ and drains them into out.
 */
#include "ecology/organism_grid.h"

#include <algorithm>
#include <cmath>

#include "ecology/box_bounds.h"

namespace vesk {

namespace {

// The same test that recognises skipped(): min above max.
bool isSkipped(Box const& box) { return box.min.x > box.max.x; }

double axis(Vec3 v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

// Organisms are about a metre across; trees up to ten.
constexpr double baseCell = 3.0;
constexpr std::int64_t cellLimit = 32768;

} // namespace

bool OrganismGrid::cellRange(Box const& box, Range& range) const
{
    // Cell numbers by truncation, which is the floor for the non-negative
    // values kept; monotone, so an entry meeting the query shares a cell.
    for (int k = 0; k < 3; ++k) {
        double const lo = (axis(box.min, k) - origin_[k]) * inverseCell_;
        double const hi = (axis(box.max, k) - origin_[k]) * inverseCell_;
        double const last = static_cast<double>(dims_[k] - 1);
        // A box wholly below the origin or beyond the last cell meets no cell; the negated tests
        // also reject NaN.
        if (!(hi >= 0.0) || !(lo < last + 1.0))
            return false;
        // Clamped into the grid: with origin 0 and cell 3, a box from -1 to 7 gives -0.33 and
        // 2.33, so cells 0 to 2.
        range.lo[k] = lo > 0.0 ? static_cast<std::int64_t>(lo) : 0;
        range.hi[k] = hi < last ? static_cast<std::int64_t>(hi) : dims_[k] - 1;
    }
    return true;
}

void OrganismGrid::build(std::vector<Box> const& bounds)
{
    always_.clear();
    items_.clear();
    entries_ = bounds.size();
    taken_.cover(entries_);

    bool any = false;
    Box all{};
    for (std::uint32_t i = 0; i < bounds.size(); ++i) {
        if (!finiteBounds(bounds[i])) {
            always_.push_back(i);
            continue;
        }
        if (isSkipped(bounds[i]))
            continue;
        all = any ? unite(all, bounds[i]) : bounds[i];
        any = true;
    }
    if (!any) {
        dims_[0] = dims_[1] = dims_[2] = 0;
        start_.assign(1, 0);
        return;
    }

    // Example: a 300 m span on every axis gives 101 cells per axis at 3 m, 51 at 6 m (132651 in
    // all, too many) and 26 at 12 m, 17576 in all, which fits.
    double cell = baseCell;
    for (;;) {
        std::int64_t total = 1;
        for (int k = 0; k < 3; ++k) {
            double const span = axis(all.max, k) - axis(all.min, k);
            double const n = std::floor(span / cell) + 1.0;
            dims_[k] = n < 1e6 ? static_cast<std::int64_t>(n) : 1000000;
            // Once the product passes the limit it stops multiplying, so it cannot overflow.
            total = total > cellLimit ? total : total * dims_[k];
        }
        if (total <= cellLimit)
            break;
        cell *= 2.0;
    }
    origin_[0] = all.min.x;
    origin_[1] = all.min.y;
    origin_[2] = all.min.z;
    inverseCell_ = 1.0 / cell;

    std::size_t const cells = static_cast<std::size_t>(dims_[0] * dims_[1] * dims_[2]);
    start_.assign(cells + 1, 0);
    auto const cellIndex = [this](std::int64_t x, std::int64_t y, std::int64_t z) {
        return static_cast<std::size_t>((x * dims_[1] + y) * dims_[2] + z);
    };
    auto const walk = [&](Range const& r, auto&& visit) {
        for (std::int64_t x = r.lo[0]; x <= r.hi[0]; ++x)
            for (std::int64_t y = r.lo[1]; y <= r.hi[1]; ++y)
                for (std::int64_t z = r.lo[2]; z <= r.hi[2]; ++z)
                    visit(cellIndex(x, y, z));
    };
    // Each entry's cells, worked out once; none for the entries kept aside.
    ranges_.resize(bounds.size());
    // always_ was filled in ascending order, so one cursor walking beside i finds the entries kept
    // aside.
    std::size_t next = 0;
    for (std::uint32_t i = 0; i < bounds.size(); ++i) {
        Range& range = ranges_[i];
        // An empty range (lo above hi) makes walk visit nothing for entries without cells.
        range.lo[0] = 1;
        range.hi[0] = 0;
        while (next < always_.size() && always_[next] < i)
            ++next;
        if ((next < always_.size() && always_[next] == i) || isSkipped(bounds[i]))
            continue;
        if (!cellRange(bounds[i], range)) { // cannot happen: every bound lies inside
            range.lo[0] = 1;
            range.hi[0] = 0;
            continue;
        }
        // Counts each cell's entries one slot ahead, so the prefix sum below leaves start_[c] at
        // the cell's first item.
        walk(range, [&](std::size_t c) { ++start_[c + 1]; });
    }
    for (std::size_t c = 0; c < cells; ++c)
        start_[c + 1] += start_[c];
    items_.resize(start_[cells]);
    // A write cursor per cell, starting at its first item.
    fill_.assign(start_.begin(), start_.end() - 1);
    // Entries are filled in ascending i, so each cell lists them in ascending order.
    for (std::uint32_t i = 0; i < bounds.size(); ++i)
        walk(ranges_[i], [&](std::size_t c) { items_[fill_[c]++] = i; });
}

void OrganismGrid::candidates(Box const& query, std::vector<std::uint32_t>& out) const
{
    out.clear();
    // A query without finite bounds lists every entry.
    if (!finiteBounds(query)) {
        for (std::uint32_t i = 0; i < entries_; ++i)
            out.push_back(i);
        return;
    }
    Range r;
    // dims_[0] is 0 when build found no finite box; then only the non-finite entries are listed.
    if (dims_[0] > 0 && cellRange(query, r)) {
        for (std::int64_t x = r.lo[0]; x <= r.hi[0]; ++x)
            for (std::int64_t y = r.lo[1]; y <= r.hi[1]; ++y)
                for (std::int64_t z = r.lo[2]; z <= r.hi[2]; ++z) {
                    std::size_t const c = static_cast<std::size_t>((x * dims_[1] + y) * dims_[2] + z);
                    for (std::uint32_t k = start_[c]; k < start_[c + 1]; ++k)
                        taken_.mark(items_[k]);
                }
    }
    for (std::uint32_t i : always_)
        taken_.mark(i);
    taken_.drain(out);
}

} // namespace vesk
