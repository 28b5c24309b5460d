#include "physics/contact_grid.h"

#include <algorithm>
#include <cmath>

#include "physics/cells.h"

namespace vesk {

namespace {

constexpr double cellScale = 1.0;           // cells per metre
constexpr std::int64_t maxCellsPerAxis = 4; // larger pieces are tested against every box
constexpr double reach = 1e12;              // beyond this, cell numbers are not trusted
constexpr double refileDrift = 0.05;        // a piece that drifts further is filed again
// Neighbourhoods are listed this much wider than the box asked for, and
// trusted while the piece's box stays within the listed box narrowed by
// twice the drift (what a neighbour may move) and a rounding allowance.
constexpr double aroundWidth = 0.2;
constexpr double aroundTrust = 2.0 * refileDrift + 0.01;
static_assert(aroundTrust < aroundWidth, "a fresh listing must be trusted");
constexpr std::int64_t denseLimit = 1 << 20; // the most buckets kept as a plain array of cells

// The comparisons are false for an undefined or infinite bound as well.
inline bool near(Box const& b)
{
    return std::fabs(b.min.x) < reach && std::fabs(b.min.y) < reach && std::fabs(b.min.z) < reach &&
           std::fabs(b.max.x) < reach && std::fabs(b.max.y) < reach && std::fabs(b.max.z) < reach;
}

// Callers keep v within reach.
std::int64_t cellOf(double v) { return floorCell(v, cellScale); }

std::uint64_t bucketKey(std::int64_t x, std::int64_t y, std::int64_t z)
{
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9e3779b97f4a7c15u;
    h ^= static_cast<std::uint64_t>(y) * 0xc2b2ae3d27d4eb4fu;
    h ^= static_cast<std::uint64_t>(z) * 0x165667b19e3779f9u;
    return h ^ (h >> 29);
}

std::int64_t clampTo(std::int64_t v, std::int64_t lo, std::int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

double drift(Box const& from, Box const& to)
{
    return std::max({std::fabs(to.min.x - from.min.x), std::fabs(to.min.y - from.min.y),
                     std::fabs(to.min.z - from.min.z), std::fabs(to.max.x - from.max.x),
                     std::fabs(to.max.y - from.max.y), std::fabs(to.max.z - from.max.z)});
}

// Answers hold a handful of ids; a plain insertion sort beats the general one.
void sortIds(std::vector<std::uint32_t>& ids, std::size_t from)
{
    if (ids.size() - from > 24) {
        std::sort(ids.begin() + static_cast<std::ptrdiff_t>(from), ids.end());
        return;
    }
    for (std::size_t k = from + 1; k < ids.size(); ++k) {
        std::uint32_t const v = ids[k];
        std::size_t j = k;
        for (; j > from && ids[j - 1] > v; --j) ids[j] = ids[j - 1];
        ids[j] = v;
    }
}

bool inside(Box const& inner, Box const& outer)
{
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
           inner.max.x <= outer.max.x && inner.max.y <= outer.max.y && inner.max.z <= outer.max.z;
}

} // namespace

// Cell numbers are clamped into the span of the build. Clamping keeps the
// order of numbers, so a box and a piece whose cell ranges meet still meet
// after it: the lookup stays a superset, and the exact test on the present
// bounds decides.
inline ContactGrid::Range ContactGrid::cellsOf(Box const& b) const
{
    return {clampTo(cellOf(b.min.x), span.x0, span.x1), clampTo(cellOf(b.max.x), span.x0, span.x1),
            clampTo(cellOf(b.min.y), span.y0, span.y1), clampTo(cellOf(b.max.y), span.y0, span.y1),
            clampTo(cellOf(b.min.z), span.z0, span.z1), clampTo(cellOf(b.max.z), span.z0, span.z1)};
}

std::size_t ContactGrid::bucketOf(std::int64_t x, std::int64_t y, std::int64_t z) const
{
    if (dense) return static_cast<std::size_t>((x - span.x0) * strideX + (y - span.y0) * strideY + (z - span.z0));
    return static_cast<std::size_t>(bucketKey(x, y, z) & mask);
}

// Calls visit with the first entry (index + 1, 0 for none) of every bucket
// of the cells in r; a dense table walks each row of cells straight through.
template <typename Visit>
void ContactGrid::forEachBucket(Range const& r, Visit&& visit) const
{
    if (dense) {
        for (std::int64_t x = r.x0; x <= r.x1; ++x)
            for (std::int64_t y = r.y0; y <= r.y1; ++y) {
                std::int64_t const row = (x - span.x0) * strideX + (y - span.y0) * strideY - span.z0;
                for (std::int64_t z = r.z0; z <= r.z1; ++z) visit(head[static_cast<std::size_t>(row + z)]);
            }
        return;
    }
    for (std::int64_t x = r.x0; x <= r.x1; ++x)
        for (std::int64_t y = r.y0; y <= r.y1; ++y)
            for (std::int64_t z = r.z0; z <= r.z1; ++z) visit(head[bucketKey(x, y, z) & mask]);
}

void ContactGrid::build(std::vector<MatterPiece> const& pieces)
{
    std::vector<Box> bounds(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].alive) bounds[i] = pieces[i].bounds();
    build(pieces, bounds);
}

void ContactGrid::build(std::vector<MatterPiece> const& pieces, std::vector<Box> const& bounds)
{
    // Empty the buckets of the last build; the table itself is kept.
    for (std::size_t k = 0; k < entries.size(); ++k) head[entries[k].bucket] = 0;
    entries.clear();

    std::size_t const n = pieces.size();
    anchor.resize(n);
    current.resize(n);
    state.assign(n, absent);
    stamp.assign(n, 0);
    serial = 0;
    slack = 0.0;
    looseIds.clear();
    builtCells.resize(n);
    around.assign(n, Around{});
    aroundIds.clear();
    wild = false;

    bool any = false;
    std::size_t expected = 0;
    Range all{0, -1, 0, -1, 0, -1};
    for (std::size_t i = 0; i < n; ++i) {
        if (!pieces[i].alive) continue;
        Box const b = bounds[i];
        anchor[i] = b;
        current[i] = b;
        Range r{};
        if (!fileable(b, r)) {
            state[i] = loose;
            looseIds.push_back(static_cast<std::uint32_t>(i + 1));
            continue;
        }
        state[i] = filed;
        builtCells[i] = r;
        expected += static_cast<std::size_t>((r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1) * (r.z1 - r.z0 + 1));
        if (!any) {
            all = r;
            any = true;
        } else {
            all = {std::min(all.x0, r.x0), std::max(all.x1, r.x1), std::min(all.y0, r.y0),
                   std::max(all.y1, r.y1), std::min(all.z0, r.z0), std::max(all.z1, r.z1)};
        }
    }
    span = all;
    if (!any) return;

    // A spare cell on every side for pieces filed again during the passes.
    span = {all.x0 - 1, all.x1 + 1, all.y0 - 1, all.y1 + 1, all.z0 - 1, all.z1 + 1};
    std::int64_t const nx = span.x1 - span.x0 + 1;
    std::int64_t const ny = span.y1 - span.y0 + 1;
    std::int64_t const nz = span.z1 - span.z0 + 1;
    // Spans are below 2e12 cells per axis, so the product is checked stepwise.
    dense = nx <= denseLimit && ny <= denseLimit && nz <= denseLimit && nx * ny <= denseLimit &&
            nx * ny * nz <= denseLimit;
    std::size_t buckets;
    if (dense) {
        strideY = nz;
        strideX = ny * nz;
        buckets = static_cast<std::size_t>(nx * ny * nz);
    } else {
        buckets = 64;
        while (buckets < 2 * expected) buckets *= 2;
        mask = buckets - 1;
    }
    if (head.size() < buckets) head.resize(buckets, 0);
    entries.reserve(expected);
    // Filed in descending id order, so that each bucket lists its ids ascending.
    // The span holds every range of the build, so none needs clamping.
    for (std::size_t i = n; i-- > 0;)
        if (state[i] == filed) fileIn(i, builtCells[i]);
}

bool ContactGrid::fileable(Box const& b, Range& r)
{
    if (!near(b)) return false;
    r = {cellOf(b.min.x), cellOf(b.max.x), cellOf(b.min.y), cellOf(b.max.y), cellOf(b.min.z), cellOf(b.max.z)};
    return r.x1 - r.x0 < maxCellsPerAxis && r.y1 - r.y0 < maxCellsPerAxis && r.z1 - r.z0 < maxCellsPerAxis;
}

void ContactGrid::file(std::size_t index)
{
    Box const& b = current[index];
    auto const id = static_cast<std::uint32_t>(index + 1);
    Range r{};
    if (!fileable(b, r)) {
        state[index] = loose;
        looseIds.push_back(id);
        return;
    }
    anchor[index] = b;
    // What cellsOf(b) gives, from the cell numbers already at hand.
    fileIn(index, {clampTo(r.x0, span.x0, span.x1), clampTo(r.x1, span.x0, span.x1), clampTo(r.y0, span.y0, span.y1),
                   clampTo(r.y1, span.y0, span.y1), clampTo(r.z0, span.z0, span.z1), clampTo(r.z1, span.z0, span.z1)});
}

void ContactGrid::fileIn(std::size_t index, Range const& r)
{
    auto const id = static_cast<std::uint32_t>(index + 1);
    for (std::int64_t x = r.x0; x <= r.x1; ++x)
        for (std::int64_t y = r.y0; y <= r.y1; ++y)
            for (std::int64_t z = r.z0; z <= r.z1; ++z) {
                auto const bucket = static_cast<std::uint32_t>(bucketOf(x, y, z));
                entries.push_back({id, head[bucket], bucket});
                head[bucket] = static_cast<std::uint32_t>(entries.size());
            }
}

void ContactGrid::moved(std::size_t index)
{
    if (state[index] != filed) return;
    double const d = drift(anchor[index], current[index]);
    // A piece that is no longer finite meets nothing (collide refuses it).
    if (!std::isfinite(d)) {
        wild = true;
        return;
    }
    if (d > refileDrift)
        file(index);
    else
        slack = std::max(slack, d);
}

void ContactGrid::shift(std::uint32_t id, Vec3 delta)
{
    std::size_t const i = id - 1;
    if (i >= state.size() || state[i] == absent) return;
    current[i].min += delta;
    current[i].max += delta;
    moved(i);
}

void ContactGrid::replace(std::uint32_t id, Box bounds)
{
    std::size_t const i = id - 1;
    if (i >= state.size() || state[i] == absent) return;
    current[i] = bounds;
    moved(i);
}

void ContactGrid::scanAll(Box const& box, std::vector<std::uint32_t>& out) const
{
    for (std::size_t i = 0; i < state.size(); ++i)
        if (state[i] == filed && overlaps(current[i], box)) out.push_back(static_cast<std::uint32_t>(i + 1));
}

void ContactGrid::gather(Box box, std::vector<std::uint32_t>& out)
{
    std::size_t const first = out.size();
    if (span.x0 <= span.x1) {
        Vec3 const grow{slack, slack, slack};
        Box const wide{box.min - grow, box.max + grow};
        bool walked = false;
        if (near(wide)) {
            Range const r = cellsOf(wide);
            std::uint64_t const cells = static_cast<std::uint64_t>(r.x1 - r.x0 + 1) *
                                        static_cast<std::uint64_t>(r.y1 - r.y0 + 1) *
                                        static_cast<std::uint64_t>(r.z1 - r.z0 + 1);
            // Past as many cells as there are entries, scanning is cheaper.
            if (cells <= entries.size() + 64) {
                walked = true;
                if (++serial == 0) {
                    std::fill(stamp.begin(), stamp.end(), 0u);
                    serial = 1;
                }
                forEachBucket(r, [&](std::uint32_t first) {
                    for (std::uint32_t e = first; e != 0;) {
                        Entry const& entry = entries[e - 1];
                        e = entry.next;
                        std::size_t const i = entry.id - 1;
                        if (stamp[i] == serial) continue;
                        stamp[i] = serial;
                        if (state[i] == filed && overlaps(current[i], box)) out.push_back(entry.id);
                    }
                });
            }
        }
        if (!walked) scanAll(box, out);
    }
    for (std::uint32_t id : looseIds)
        if (overlaps(current[id - 1], box)) out.push_back(id);
    sortIds(out, first);
}

// Why remembered neighbours suffice: every filed piece stays within
// refileDrift of where it was filed, or is filed again. A piece that missed
// the listed box L at the listing and was not filed again since has moved by
// at most twice refileDrift on every bound, so it still misses L narrowed by
// that much, which holds the present box. A piece filed again since has
// entries newer than the listing in the cells of the box widened by the
// slack, and buckets list their newest entries first.
void ContactGrid::gatherAround(std::uint32_t id, Box box, std::vector<std::uint32_t>& out)
{
    std::size_t const i = id - 1;
    if (wild || i >= around.size() || !near(box)) {
        gather(box, out);
        return;
    }
    Around& a = around[i];
    Vec3 const trust{aroundTrust, aroundTrust, aroundTrust};
    bool const usable = a.known && inside(box, Box{a.box.min + trust, a.box.max - trust});
    if (!usable) {
        Vec3 const grow{aroundWidth, aroundWidth, aroundWidth};
        a.box = Box{box.min - grow, box.max + grow};
        a.first = static_cast<std::uint32_t>(aroundIds.size());
        a.entriesAt = static_cast<std::uint32_t>(entries.size());
        gather(a.box, aroundIds);
        a.count = static_cast<std::uint32_t>(aroundIds.size() - a.first);
        a.known = true;
    }

    if (++serial == 0) {
        std::fill(stamp.begin(), stamp.end(), 0u);
        serial = 1;
    }
    std::size_t const start = out.size();
    auto consider = [&](std::uint32_t other) {
        std::size_t const k = other - 1;
        if (stamp[k] == serial) return;
        stamp[k] = serial;
        if (state[k] != absent && overlaps(current[k], box)) out.push_back(other);
    };
    for (std::uint32_t k = 0; k < a.count; ++k) consider(aroundIds[a.first + k]);
    if (entries.size() > a.entriesAt) {
        Vec3 const grow{slack, slack, slack};
        Range const r = cellsOf(Box{box.min - grow, box.max + grow});
        forEachBucket(r, [&](std::uint32_t first) {
            for (std::uint32_t e = first; e > a.entriesAt; e = entries[e - 1].next)
                if (state[entries[e - 1].id - 1] == filed) consider(entries[e - 1].id);
        });
    }
    for (std::uint32_t other : looseIds) consider(other);
    sortIds(out, start);
}

} // namespace vesk
