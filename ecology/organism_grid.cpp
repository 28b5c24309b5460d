#include "ecology/organism_grid.h"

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

bool empty(CellRange const& r) { return r.x0 > r.x1; }

} // namespace

CellRange OrganismGrid::cellsOf(Box const& box) const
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

void OrganismGrid::file(std::uint32_t index, CellRange const& r)
{
    for (std::int64_t x = r.x0; x <= r.x1; ++x)
        for (std::int64_t y = r.y0; y <= r.y1; ++y)
            for (std::int64_t z = r.z0; z <= r.z1; ++z)
                cells[Physics::gridKey(x, y, z)].push_back(index);
}

void OrganismGrid::unfile(std::uint32_t index, CellRange const& r)
{
    for (std::int64_t x = r.x0; x <= r.x1; ++x)
        for (std::int64_t y = r.y0; y <= r.y1; ++y)
            for (std::int64_t z = r.z0; z <= r.z1; ++z) {
                auto found = cells.find(Physics::gridKey(x, y, z));
                if (found == cells.end())
                    continue;
                std::vector<std::uint32_t>& ids = found->second;
                auto const at = std::find(ids.begin(), ids.end(), index);
                if (at != ids.end()) {
                    *at = ids.back();
                    ids.pop_back();
                }
            }
}

void OrganismGrid::rebuild(std::vector<Organism> const& organisms)
{
    // Buckets keep their storage from step to step; a map grown far past
    // the population (organisms roaming widely) starts afresh.
    if (cells.size() > 64 * (organisms.size() + 16))
        cells.clear();
    for (auto& [key, ids] : cells)
        ids.clear();
    count = organisms.size();
    filed.assign(count, CellRange{});
    everywhere.assign(count, 0);
    wide.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (!organisms[i].alive)
            continue;
        Box const b = Ecology::bounds(organisms[i]);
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

void OrganismGrid::refile(std::size_t index, Box const& bounds)
{
    if (!on || index >= count)
        return;
    auto const at = static_cast<std::uint32_t>(index);
    CellRange const r = cellsOf(bounds);
    CellRange const was = filed[index];
    bool const same = r.x0 == was.x0 && r.x1 == was.x1 && r.y0 == was.y0 && r.y1 == was.y1 && r.z0 == was.z0 &&
                      r.z1 == was.z1;
    bool const wasWide = everywhere[index] != 0;
    if (same && !empty(r) && !wasWide)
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

std::size_t OrganismGrid::filedCount() const { return count; }

void OrganismGrid::release()
{
    on = false;
    count = 0;
}

void OrganismGrid::near(Box const& box, std::vector<std::uint32_t>& out) const
{
    out.clear();
    CellRange const r = cellsOf(box);
    if (empty(r)) {
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(static_cast<std::uint32_t>(i));
        return;
    }
    for (std::int64_t x = r.x0; x <= r.x1; ++x)
        for (std::int64_t y = r.y0; y <= r.y1; ++y)
            for (std::int64_t z = r.z0; z <= r.z1; ++z) {
                auto found = cells.find(Physics::gridKey(x, y, z));
                if (found != cells.end())
                    out.insert(out.end(), found->second.begin(), found->second.end());
            }
    out.insert(out.end(), wide.begin(), wide.end());
    // Small answers: insertion sort beats the library sort here.
    if (out.size() > 48) {
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return;
    }
    for (std::size_t i = 1; i < out.size(); ++i) {
        std::uint32_t const v = out[i];
        std::size_t j = i;
        for (; j > 0 && out[j - 1] > v; --j)
            out[j] = out[j - 1];
        out[j] = v;
    }
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

} // namespace vesk
