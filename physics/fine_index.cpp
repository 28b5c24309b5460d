#include "physics/fine_index.h"

#include <cmath>

#include "physics/cells.h"

namespace vesk {

namespace {

// Cells per metre of each level, coarsest first: a piece is filed at the
// finest level on which it spans at most three cells per axis, so a lookup
// meets pieces of about its own size and not a crowd of splinters.
constexpr double levelScale[FineIndex::levels] = {0.25, 1.0, 4.0, 16.0};
constexpr double reach = 1e12;     // beyond this, cell numbers are not trusted
constexpr double mostCells = 64.0; // on the coarsest level; more and the piece is kept wide

bool numbered(Box const& b)
{
    return std::fabs(b.min.x) < reach && std::fabs(b.min.y) < reach && std::fabs(b.min.z) < reach &&
           std::fabs(b.max.x) < reach && std::fabs(b.max.y) < reach && std::fabs(b.max.z) < reach;
}

CellRange cellsAt(Box const& b, double scale)
{
    return {floorCell(b.min.x, scale), floorCell(b.max.x, scale), floorCell(b.min.y, scale),
            floorCell(b.max.y, scale), floorCell(b.min.z, scale), floorCell(b.max.z, scale)};
}

std::uint64_t key(int level, std::int64_t x, std::int64_t y, std::int64_t z)
{
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9e3779b97f4a7c15u;
    h ^= static_cast<std::uint64_t>(y) * 0xc2b2ae3d27d4eb4fu;
    h ^= static_cast<std::uint64_t>(z) * 0x165667b19e3779f9u;
    h ^= static_cast<std::uint64_t>(level) * 0x27d4eb2f165667c5u;
    return h ^ (h >> 29);
}

} // namespace

void FineIndex::clear()
{
    cells.clear();
    ownLevel.clear();
    owned = {};
    wide.clear();
    filedBounds.clear();
}

// The finest level on which b spans at most three cells per axis (0 when
// none does), with b's cells on it.
int FineIndex::levelOf(Box const& b, CellRange& r)
{
    int level = levels - 1;
    r = cellsAt(b, levelScale[level]);
    while (level > 0 && (r.x1 - r.x0 > 2 || r.y1 - r.y0 > 2 || r.z1 - r.z0 > 2)) {
        --level;
        r = cellsAt(b, levelScale[level]);
    }
    return level;
}

void FineIndex::insert(std::uint32_t id, Box const& bounds)
{
    if (filedBounds.size() < id) {
        filedBounds.resize(id);
        ownLevel.resize(id, -1);
    }
    filedBounds[id - 1] = bounds;
    CellRange r;
    int const level = numbered(bounds) ? levelOf(bounds, r) : -1;
    if (level < 0 || cellCount(r) > mostCells) {
        wide.push_back(id);
        return;
    }
    // Filed on its own level and every coarser one, so that a lookup on its
    // own level finds every finer piece without walking finer cells.
    ownLevel[id - 1] = static_cast<std::int8_t>(level);
    ++owned[static_cast<std::size_t>(level)];
    for (int l = level; l >= 0; --l) {
        if (l < level) r = cellsAt(bounds, levelScale[l]);
        for (std::int64_t x = r.x0; x <= r.x1; ++x)
            for (std::int64_t y = r.y0; y <= r.y1; ++y)
                for (std::int64_t z = r.z0; z <= r.z1; ++z) cells[key(l, x, y, z)].push_back(id);
    }
}

void FineIndex::gather(Box const& box, std::vector<std::uint32_t>& out) const
{
    for (std::uint32_t id : wide)
        if (overlaps(filedBounds[id - 1], box)) out.push_back(id);
    if (cells.empty()) return;
    CellRange r;
    int const level = numbered(box) ? levelOf(box, r) : -1;
    if (level < 0 || cellCount(r) > mostCells) {
        // Too large or too far out to walk: every filed piece is tested.
        for (std::size_t i = 0; i < ownLevel.size(); ++i)
            if (ownLevel[i] >= 0 && overlaps(filedBounds[i], box)) out.push_back(static_cast<std::uint32_t>(i + 1));
        return;
    }
    // On the box's level every piece as fine or finer; on each coarser level
    // the pieces that belong there.
    std::uint64_t finer = 0;
    for (int l = level; l < levels; ++l) finer += owned[static_cast<std::size_t>(l)];
    for (int l = level; l >= 0; --l) {
        if (l < level) {
            if (owned[static_cast<std::size_t>(l)] == 0) continue;
            r = cellsAt(box, levelScale[l]);
        } else if (finer == 0) {
            continue;
        }
        for (std::int64_t x = r.x0; x <= r.x1; ++x)
            for (std::int64_t y = r.y0; y <= r.y1; ++y)
                for (std::int64_t z = r.z0; z <= r.z1; ++z) {
                    auto const found = cells.find(key(l, x, y, z));
                    if (found == cells.end()) continue;
                    for (std::uint32_t id : found->second)
                        if ((l == level ? ownLevel[id - 1] >= l : ownLevel[id - 1] == l) &&
                            overlaps(filedBounds[id - 1], box))
                            out.push_back(id);
                }
    }
}

} // namespace vesk
