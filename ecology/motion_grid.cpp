/*
 * Files each live organism's bounding box into the 2 m cells it reaches, so a query box collects
 * only the positions filed in the cells it covers, plus the wide ones. rebuild lays everything out
 * once, using a dense array over the spread of occupied cells when that spread, with its margin,
 * stays within 65536 cells, and an open-addressed key table otherwise. refile then moves a single
 * box to its new cells after its organism moves, near answers queries, and release turns refiling
 * off until the next rebuild. Boxes that are too large, too far out or outside the dense block go
 * to the wide list, which every near call returns.
 */
#include "ecology/motion_grid.h"

#include <algorithm>

#include "ecology/ecology.h"
#include "physics/physics.h"

namespace vesk {

namespace {

constexpr double cellScale = 0.5; // 2 m cells: a block and its move fit in one or two
// Wider than every margin the callers' own bounds tests allow (0.001 m).
constexpr double pad = 0.01;
// Boxes reaching more cells than this are not bucketed: organisms that large
// are handed out with every answer, and queries that large scan the list.
constexpr double maxCells = 512.0;
// The most cells a dense block lays out; boxes spread wider use the keys.
constexpr double maxBlockCells = 65536.0;
// Cells added to every side of the dense block, so that boxes moving a
// little after the rebuild stay within it.
constexpr std::int64_t blockMargin = 2;

// Only the x bounds are checked: a range is empty when x0 lies above x1.
bool empty(CellRange const& r) { return r.x0 > r.x1; }

bool within(CellRange const& inner, CellRange const& outer)
{
    return outer.x0 <= inner.x0 && inner.x1 <= outer.x1 && outer.y0 <= inner.y0 && inner.y1 <= outer.y1 &&
           outer.z0 <= inner.z0 && inner.z1 <= outer.z1;
}

template <class Visit>
void eachCell(CellRange const& r, Visit visit)
{
    for (std::int64_t x = r.x0; x <= r.x1; ++x)
        for (std::int64_t y = r.y0; y <= r.y1; ++y)
            for (std::int64_t z = r.z0; z <= r.z1; ++z)
                visit(x, y, z);
}

} // namespace

// The box is padded by 0.01 m on each side, and the cell count is over-estimated as (extent / 2 +
// 2) per axis. For example, a 1 m cube pads to 1.02 m, giving (0.51 + 2)^3 ≈ 15.8 cells, far under
// 512.
CellRange MotionGrid::cellsOf(Box const& box) const
{
    Box const b{box.min - Vec3{pad, pad, pad}, box.max + Vec3{pad, pad, pad}};
    Vec3 const d = b.max - b.min;
    double const estimate = (d.x * cellScale + 2.0) * (d.y * cellScale + 2.0) * (d.z * cellScale + 2.0);
    // Also catches NaN and bounds too far out for cell numbers.
    if (!withinWorldGrid(b) || !(estimate <= maxCells))
        return {};
    return {floorCell(b.min.x, cellScale), floorCell(b.max.x, cellScale), floorCell(b.min.y, cellScale),
            floorCell(b.max.y, cellScale), floorCell(b.min.z, cellScale), floorCell(b.max.z, cellScale)};
}

// In dense mode the cell must lie inside block, since its row-major offset indexes denseBuckets
// directly. A stored 0 means no bucket, and any other value is one more than the bucket's index.
std::vector<std::uint32_t> const* MotionGrid::bucket(std::int64_t x, std::int64_t y, std::int64_t z) const
{
    if (dense) {
        std::uint32_t const b =
            denseBuckets[static_cast<std::size_t>(((x - block.x0) * rowY + (y - block.y0)) * rowZ + (z - block.z0))];
        return b == 0 ? nullptr : &buckets[b - 1];
    }
    if (slots.empty())
        return nullptr;
    std::uint64_t const key = Physics::gridKey(x, y, z);
    std::size_t const mask = slots.size() - 1;
    // Linear probing from the key's low bits ends at the first free slot. This terminates because
    // make keeps the table under half full.
    for (std::size_t s = static_cast<std::size_t>(key) & mask;; s = (s + 1) & mask) {
        if (slots[s] == freeSlot)
            return nullptr;
        if (keys[s] == key)
            return &buckets[slots[s]];
    }
}

void MotionGrid::grow()
{
    // Sizes start at 1024 and double, so they stay powers of two and size - 1 works as the probe
    // mask.
    std::size_t const size = slots.empty() ? 1024 : slots.size() * 2;
    std::vector<std::uint64_t> oldKeys = std::move(keys);
    std::vector<std::uint32_t> oldSlots = std::move(slots);
    keys.assign(size, 0);
    slots.assign(size, freeSlot);
    std::size_t const mask = size - 1;
    for (std::size_t i = 0; i < oldSlots.size(); ++i) {
        if (oldSlots[i] == freeSlot)
            continue;
        std::size_t s = static_cast<std::size_t>(oldKeys[i]) & mask;
        while (slots[s] != freeSlot)
            s = (s + 1) & mask;
        keys[s] = oldKeys[i];
        slots[s] = oldSlots[i];
    }
}

std::vector<std::uint32_t>& MotionGrid::make(std::int64_t x, std::int64_t y, std::int64_t z)
{
    // Bucket vectors past used are reused, cleared but keeping their capacity, so a rebuild does
    // not reallocate them.
    auto fresh = [this]() -> std::vector<std::uint32_t>& {
        if (used == buckets.size())
            buckets.emplace_back();
        buckets[used].clear();
        return buckets[used++];
    };
    if (dense) {
        auto const cell = static_cast<std::size_t>(((x - block.x0) * rowY + (y - block.y0)) * rowZ + (z - block.z0));
        std::uint32_t& b = denseBuckets[cell];
        if (b != 0)
            return buckets[b - 1];
        // The cell is recorded in bucketCells so that rebuild can zero just the cells it touched
        // instead of the whole dense array.
        b = static_cast<std::uint32_t>(used + 1);
        bucketCells.push_back(cell);
        return fresh();
    }
    // Growing before the table passes half load always leaves a free slot for the probe below.
    if ((used + 1) * 2 > slots.size())
        grow();
    std::uint64_t const key = Physics::gridKey(x, y, z);
    std::size_t const mask = slots.size() - 1;
    std::size_t s = static_cast<std::size_t>(key) & mask;
    for (; slots[s] != freeSlot; s = (s + 1) & mask)
        if (keys[s] == key)
            return buckets[slots[s]];
    keys[s] = key;
    slots[s] = static_cast<std::uint32_t>(used);
    return fresh();
}

// The dense array covers only block, so in dense mode a range reaching past it cannot be filed in
// cells.
bool MotionGrid::placeable(CellRange const& r) const { return !empty(r) && (!dense || within(r, block)); }

void MotionGrid::file(std::uint32_t index, CellRange const& r)
{
    eachCell(r, [&](std::int64_t x, std::int64_t y, std::int64_t z) { make(x, y, z).push_back(index); });
}

void MotionGrid::unfile(std::uint32_t index, CellRange const& r)
{
    eachCell(r, [&](std::int64_t x, std::int64_t y, std::int64_t z) {
        auto* ids = const_cast<std::vector<std::uint32_t>*>(bucket(x, y, z));
        if (!ids)
            return;
        // The entry is swapped with the last one and popped, so order inside a bucket is not kept.
        auto const at = std::find(ids->begin(), ids->end(), index);
        if (at != ids->end()) {
            *at = ids->back();
            ids->pop_back();
        }
    });
}

void MotionGrid::fileEverywhere(std::uint32_t index)
{
    everywhere[index] = 1;
    // Inserting at upper_bound keeps wide sorted by position.
    wide.insert(std::upper_bound(wide.begin(), wide.end(), index), index);
}

void MotionGrid::rebuild(std::vector<Organism> const& organisms)
{
    // Dead organisms keep live 0 and an empty box, and are never filed.
    liveScratch.assign(organisms.size(), 0);
    boundsScratch.assign(organisms.size(), Box{});
    for (std::size_t i = 0; i < organisms.size(); ++i)
        if (organisms[i].alive) {
            liveScratch[i] = 1;
            boundsScratch[i] = Ecology::bounds(organisms[i]);
        }
    rebuild(boundsScratch, liveScratch);
}

void MotionGrid::rebuild(std::vector<Box> const& bounds, std::vector<std::uint8_t> const& live)
{
    // Only the dense cells given buckets last time are zeroed. The key table is wiped whole, and
    // used = 0 drops every bucket at once.
    for (std::size_t cell : bucketCells)
        denseBuckets[cell] = 0;
    bucketCells.clear();
    std::fill(slots.begin(), slots.end(), freeSlot);
    used = 0;
    count = bounds.size();
    filed.assign(count, CellRange{});
    boxes.assign(count, Box{});
    everywhere.assign(count, 0);
    wide.clear();

    // The block the filed boxes span, with room to move.
    rangeScratch.assign(count, CellRange{});
    CellRange spread;
    for (std::size_t i = 0; i < count; ++i) {
        if (!live[i])
            continue;
        boxes[i] = bounds[i];
        CellRange const r = cellsOf(bounds[i]);
        rangeScratch[i] = r;
        if (empty(r))
            continue;
        // spread becomes the union of every filed range.
        spread = empty(spread) ? r
                               : CellRange{std::min(spread.x0, r.x0), std::max(spread.x1, r.x1),
                                           std::min(spread.y0, r.y0), std::max(spread.y1, r.y1),
                                           std::min(spread.z0, r.z0), std::max(spread.z1, r.z1)};
    }
    dense = false;
    if (!empty(spread)) {
        CellRange const grown{spread.x0 - blockMargin, spread.x1 + blockMargin, spread.y0 - blockMargin,
                              spread.y1 + blockMargin, spread.z0 - blockMargin, spread.z1 + blockMargin};
        // For example, a spread of 10 cells per axis grows to 14 per axis, which is 2744 cells and
        // therefore dense.
        if (cellCount(grown) <= maxBlockCells) {
            dense = true;
            block = grown;
            rowY = block.y1 - block.y0 + 1;
            rowZ = block.z1 - block.z0 + 1;
            std::size_t const cells = static_cast<std::size_t>(cellCount(block));
            // denseBuckets only grows; cells past the current block are never read.
            if (denseBuckets.size() < cells)
                denseBuckets.resize(cells, 0);
        }
    }

    for (std::size_t i = 0; i < count; ++i) {
        if (!live[i])
            continue;
        CellRange const r = rangeScratch[i];
        // Positions whose range is empty or leaves the dense block are given out with every answer
        // instead.
        if (!placeable(r)) {
            everywhere[i] = 1;
            wide.push_back(static_cast<std::uint32_t>(i));
        } else {
            filed[i] = r;
            file(static_cast<std::uint32_t>(i), r);
        }
    }
    on = true;
}

void MotionGrid::refile(std::size_t index, Box const& bounds)
{
    if (!on || index >= count)
        return;
    auto const at = static_cast<std::uint32_t>(index);
    boxes[index] = bounds;
    CellRange const r = cellsOf(bounds);
    CellRange const was = filed[index];
    bool const wasWide = everywhere[index] != 0;
    // Nothing changes when the box still covers exactly the same cells.
    if (!wasWide && !empty(r) && r == was)
        return;
    if (!empty(was))
        unfile(at, was);
    filed[index] = CellRange{};
    // A box that was wide leaves the wide list before it is filed again, since it may now fit in
    // cells.
    if (wasWide) {
        wide.erase(std::find(wide.begin(), wide.end(), at));
        everywhere[index] = 0;
    }
    if (!placeable(r)) {
        fileEverywhere(at);
    } else {
        filed[index] = r;
        file(at, r);
    }
}

void MotionGrid::release()
{
    // With count 0, later refile calls are ignored and an unbucketable query returns nothing.
    on = false;
    count = 0;
}

void MotionGrid::near(Box const& box, std::vector<std::uint32_t>& out) const
{
    out.clear();
    CellRange r = cellsOf(box);
    // A query too large or too far out for cells answers with every position.
    if (empty(r)) {
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(static_cast<std::uint32_t>(i));
        return;
    }
    taken.cover(count);
    // Outside the dense block no cell holds anything.
    if (dense)
        r = {std::max(r.x0, block.x0), std::min(r.x1, block.x1), std::max(r.y0, block.y0),
             std::min(r.y1, block.y1), std::max(r.z0, block.z0), std::min(r.z1, block.z1)};
    // An organism sits in every cell it reaches: the bits take each position once.
    if (!isEmpty(r))
        eachCell(r, [&](std::int64_t x, std::int64_t y, std::int64_t z) {
            if (auto const* ids = bucket(x, y, z))
                for (std::uint32_t i : *ids)
                    taken.mark(i);
        });
    // Wide positions join every answer, because they sit in no cell.
    for (std::uint32_t i : wide)
        taken.mark(i);
    taken.drain(out);
}

} // namespace vesk
