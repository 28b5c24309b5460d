#include "physics/fine_index.h"

#include <cmath>

#include "physics/cells.h"

namespace vesk {

namespace {

constexpr double fineScale = 0.5;     // 2 m cells
constexpr double fineReach = 1e12;    // beyond this, cell numbers are not trusted
constexpr double mostCells = 64.0;    // a piece over more cells is kept wide

bool numbered(Box const& b)
{
    return std::fabs(b.min.x) < fineReach && std::fabs(b.min.y) < fineReach && std::fabs(b.min.z) < fineReach &&
           std::fabs(b.max.x) < fineReach && std::fabs(b.max.y) < fineReach && std::fabs(b.max.z) < fineReach;
}

CellRange fineCells(Box const& b)
{
    return {floorCell(b.min.x, fineScale), floorCell(b.max.x, fineScale), floorCell(b.min.y, fineScale),
            floorCell(b.max.y, fineScale), floorCell(b.min.z, fineScale), floorCell(b.max.z, fineScale)};
}

std::uint64_t key(std::int64_t x, std::int64_t y, std::int64_t z)
{
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9e3779b97f4a7c15u;
    h ^= static_cast<std::uint64_t>(y) * 0xc2b2ae3d27d4eb4fu;
    h ^= static_cast<std::uint64_t>(z) * 0x165667b19e3779f9u;
    return h ^ (h >> 29);
}

} // namespace

void FineIndex::clear()
{
    cells.clear();
    wide.clear();
}

void FineIndex::insert(std::uint32_t id, Box const& bounds)
{
    if (!numbered(bounds) || cellCount(fineCells(bounds)) > mostCells) {
        wide.push_back(id);
        return;
    }
    CellRange const r = fineCells(bounds);
    for (std::int64_t x = r.x0; x <= r.x1; ++x)
        for (std::int64_t y = r.y0; y <= r.y1; ++y)
            for (std::int64_t z = r.z0; z <= r.z1; ++z) cells[key(x, y, z)].push_back(id);
}

void FineIndex::gather(Box const& box, std::vector<std::uint32_t>& out) const
{
    out.insert(out.end(), wide.begin(), wide.end());
    if (!numbered(box) || cellCount(fineCells(box)) > static_cast<double>(cells.size())) {
        // Fewer filed cells than cells to visit: take them all.
        for (auto const& [k, ids] : cells) out.insert(out.end(), ids.begin(), ids.end());
        return;
    }
    CellRange const r = fineCells(box);
    for (std::int64_t x = r.x0; x <= r.x1; ++x)
        for (std::int64_t y = r.y0; y <= r.y1; ++y)
            for (std::int64_t z = r.z0; z <= r.z1; ++z) {
                auto const found = cells.find(key(x, y, z));
                if (found != cells.end()) out.insert(out.end(), found->second.begin(), found->second.end());
            }
}

} // namespace vesk
