#include "ecology/motion_grid.h"

#include <algorithm>
#include <bit>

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

bool empty(CellRange const& r) { return r.x0 > r.x1; }

bool same(CellRange const& a, CellRange const& b)
{
    return a.x0 == b.x0 && a.x1 == b.x1 && a.y0 == b.y0 && a.y1 == b.y1 && a.z0 == b.z0 && a.z1 == b.z1;
}

template <class Visit>
void eachKey(CellRange const& r, Visit visit)
{
    for (std::int64_t x = r.x0; x <= r.x1; ++x)
        for (std::int64_t y = r.y0; y <= r.y1; ++y)
            for (std::int64_t z = r.z0; z <= r.z1; ++z)
                visit(Physics::gridKey(x, y, z));
}

} // namespace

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

std::vector<std::uint32_t> const* MotionGrid::bucket(std::uint64_t key) const
{
    if (slots.empty())
        return nullptr;
    std::size_t const mask = slots.size() - 1;
    for (std::size_t s = static_cast<std::size_t>(key) & mask;; s = (s + 1) & mask) {
        if (slots[s] == freeSlot)
            return nullptr;
        if (keys[s] == key)
            return &buckets[slots[s]];
    }
}

void MotionGrid::grow()
{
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

std::vector<std::uint32_t>& MotionGrid::make(std::uint64_t key)
{
    if ((used + 1) * 2 > slots.size())
        grow();
    std::size_t const mask = slots.size() - 1;
    std::size_t s = static_cast<std::size_t>(key) & mask;
    for (; slots[s] != freeSlot; s = (s + 1) & mask)
        if (keys[s] == key)
            return buckets[slots[s]];
    if (used == buckets.size())
        buckets.emplace_back();
    buckets[used].clear();
    keys[s] = key;
    slots[s] = static_cast<std::uint32_t>(used);
    return buckets[used++];
}

void MotionGrid::file(std::uint32_t index, CellRange const& r)
{
    eachKey(r, [&](std::uint64_t key) { make(key).push_back(index); });
}

void MotionGrid::unfile(std::uint32_t index, CellRange const& r)
{
    eachKey(r, [&](std::uint64_t key) {
        auto* ids = const_cast<std::vector<std::uint32_t>*>(bucket(key));
        if (!ids)
            return;
        auto const at = std::find(ids->begin(), ids->end(), index);
        if (at != ids->end()) {
            *at = ids->back();
            ids->pop_back();
        }
    });
}

void MotionGrid::rebuild(std::vector<Organism> const& organisms)
{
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
    std::fill(slots.begin(), slots.end(), freeSlot);
    used = 0;
    count = bounds.size();
    filed.assign(count, CellRange{});
    boxes.assign(count, Box{});
    everywhere.assign(count, 0);
    wide.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (!live[i])
            continue;
        Box const b = bounds[i];
        boxes[i] = b;
        CellRange const r = cellsOf(b);
        if (empty(r)) {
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
    if (!wasWide && !empty(r) && same(r, was))
        return;
    if (!empty(was))
        unfile(at, was);
    filed[index] = CellRange{};
    if (wasWide) {
        wide.erase(std::find(wide.begin(), wide.end(), at));
        everywhere[index] = 0;
    }
    if (empty(r)) {
        everywhere[index] = 1;
        wide.insert(std::upper_bound(wide.begin(), wide.end(), at), at);
    } else {
        filed[index] = r;
        file(at, r);
    }
}

void MotionGrid::release()
{
    on = false;
    count = 0;
}

void MotionGrid::near(Box const& box, std::vector<std::uint32_t>& out) const
{
    out.clear();
    CellRange const r = cellsOf(box);
    if (empty(r)) {
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(static_cast<std::uint32_t>(i));
        return;
    }
    std::size_t const words = (count + 63) / 64;
    taken.assign(words, 0);
    // An organism sits in every cell it reaches: the bits take each position once.
    eachKey(r, [&](std::uint64_t key) {
        if (auto const* ids = bucket(key))
            for (std::uint32_t i : *ids)
                taken[i >> 6] |= std::uint64_t{1} << (i & 63);
    });
    for (std::uint32_t i : wide)
        taken[i >> 6] |= std::uint64_t{1} << (i & 63);
    for (std::size_t w = 0; w < words; ++w)
        for (std::uint64_t bits = taken[w]; bits != 0; bits &= bits - 1)
            out.push_back(static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
}

} // namespace vesk
