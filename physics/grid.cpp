#include <algorithm>
#include <cmath>

#include "physics/cells.h"
#include "physics/physics.h"

namespace vesk {

namespace {

constexpr double registrationMargin = 0.015;

// The most cells the grid lists one piece in. A piece spanning more (a
// valid 1000 m piece may span a quarter of a million) goes on the list of
// large pieces instead, which costs every grid query a range test.
constexpr double maxListedCells = 512.0;

// Nothing the registration depends on changed since it was made.
inline bool unchanged(Physics::GridEntry const& e, MatterPiece const& p)
{
    return e.alive == p.alive &&
           (!p.alive || (e.center == p.center && e.halfExtents == p.halfExtents && e.orientation == p.orientation));
}

} // namespace

std::uint64_t Physics::gridKey(std::int64_t x, std::int64_t y, std::int64_t z)
{
    constexpr std::uint64_t prime = 0x100000001b3u;
    std::uint64_t d = (static_cast<std::uint64_t>(x) ^ 0x14650fb0739d0383u) * prime;
    d = (static_cast<std::uint64_t>(y) ^ d ^ (d >> 32)) * prime;
    d = (static_cast<std::uint64_t>(z) ^ d ^ (d >> 32)) * prime;
    return d ^ (d >> 32);
}

void Physics::appendKeys(CellRange const& cells, std::vector<std::uint64_t>& keys)
{
    for (std::int64_t cx = cells.x0; cx <= cells.x1; ++cx)
        for (std::int64_t cy = cells.y0; cy <= cells.y1; ++cy)
            for (std::int64_t cz = cells.z0; cz <= cells.z1; ++cz) keys.push_back(gridKey(cx, cy, cz));
}

void Physics::forgetRegistrations()
{
    stamp.renew();
    registeredCells.clear();
    largePieces.clear();
    gridExtent = CellRange{};
    extentEdges = {};
    extentStale = false;
}

void Physics::recomputeExtent()
{
    gridExtent = CellRange{};
    extentEdges = {};
    for (CellRange const& r : registeredCells) growExtent(r);
    extentStale = false;
}

void Physics::growExtent(CellRange const& r)
{
    if (isEmpty(r)) return;
    if (isEmpty(gridExtent)) {
        gridExtent = r;
        extentEdges = {1, 1, 1, 1, 1, 1};
        return;
    }
    auto low = [](std::int64_t v, std::int64_t& edge, std::uint64_t& count) {
        if (v < edge) {
            edge = v;
            count = 1;
        } else if (v == edge) {
            ++count;
        }
    };
    auto high = [](std::int64_t v, std::int64_t& edge, std::uint64_t& count) {
        if (v > edge) {
            edge = v;
            count = 1;
        } else if (v == edge) {
            ++count;
        }
    };
    low(r.x0, gridExtent.x0, extentEdges[0]);
    high(r.x1, gridExtent.x1, extentEdges[1]);
    low(r.y0, gridExtent.y0, extentEdges[2]);
    high(r.y1, gridExtent.y1, extentEdges[3]);
    low(r.z0, gridExtent.z0, extentEdges[4]);
    high(r.z1, gridExtent.z1, extentEdges[5]);
}

void Physics::shrinkExtent(CellRange const& r)
{
    if (isEmpty(r) || extentStale) return;
    std::int64_t const ends[6] = {r.x0, r.x1, r.y0, r.y1, r.z0, r.z1};
    std::int64_t const edges[6] = {gridExtent.x0, gridExtent.x1, gridExtent.y0,
                                   gridExtent.y1, gridExtent.z0, gridExtent.z1};
    // The last range on a face of the extent left it: the extent may shrink.
    for (int k = 0; k < 6; ++k)
        if (ends[k] == edges[k] && --extentEdges[static_cast<std::size_t>(k)] == 0) extentStale = true;
}

void Physics::prepareGrid()
{
    // Entries made afresh (after compaction or clear) are registered nowhere.
    std::size_t const kept = std::min(gridEntries.size(), registeredCells.size());
    std::size_t const still = std::min(kept, pieces.size());
    if (still < registeredCells.size()) {
        extentStale = true;
        std::erase_if(largePieces, [still](std::uint32_t id) { return id > still; });
        stamp.renew();
    }
    gridEntries.resize(pieces.size());
    registeredCells.resize(pieces.size());
    for (std::size_t i = kept; i < registeredCells.size(); ++i) registeredCells[i] = CellRange{};
}

void Physics::rebuildGrid()
{
    prepareGrid();
    // A piece at rest costs this one comparison.
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (!unchanged(gridEntries[i], pieces[i])) registerPiece(i);
    if (extentStale) recomputeExtent();
}

void Physics::rebuildGridFor(std::vector<std::uint32_t> const& ids)
{
    prepareGrid();
    for (std::uint32_t id : ids)
        if (!unchanged(gridEntries[id - 1], pieces[id - 1])) registerPiece(id - 1);
    if (extentStale) recomputeExtent();
}

// The piece's registration is renewed from its present pose.
void Physics::registerPiece(std::size_t i)
{
    MatterPiece const& piece = pieces[i];
    GridEntry& entry = gridEntries[i];

    CellRange range;
    if (piece.alive) {
        Box const b = poseCache.holds(i) ? poseCache.bounds(i, piece) : piece.bounds();
        Box const r{b.min - Vec3{registrationMargin, registrationMargin, registrationMargin},
                    b.max + Vec3{registrationMargin, registrationMargin, registrationMargin}};
        // Off the grid: found by no grid query; the linear scan still sees it.
        if (withinWorldGrid(r)) range = worldCells(r);
    }
    CellRange const was = registeredCells[i];
    entry.center = piece.center;
    entry.halfExtents = piece.halfExtents;
    entry.orientation = piece.orientation;
    // The keys follow from the range alone, and the entry's keys were made
    // from the range kept beside them: a piece that moved within its cells
    // keeps its registration.
    if (entry.alive && piece.alive && range == was) return;

    std::uint32_t const id = piece.id;
    std::vector<std::uint64_t>& keys = registrationScratch;
    keys.clear();
    bool const wasLarge = cellCount(was) > maxListedCells;
    bool const large = cellCount(range) > maxListedCells;
    bool sameCells = false;
    if (!large) {
        appendKeys(range, keys);
        // A piece that moved within its cells keeps its registration; only
        // the order inside a cell would change, and queries sort.
        sameCells = entry.alive && piece.alive && !wasLarge && keys == entry.cells;
    }
    registeredCells[i] = range;
    shrinkExtent(was);
    growExtent(range);
    if (!sameCells) {
        stamp.renew();
        // Each registration appended the id once per listed key, so taking one
        // occurrence out per key removes them all. Recently moved pieces sit at
        // the back of their cells, hence the backward search.
        for (std::uint64_t key : entry.cells) {
            auto found = grid.find(key);
            if (found == grid.end()) continue;
            std::vector<std::uint32_t>& ids = found->second;
            for (std::size_t k = ids.size(); k-- > 0;) {
                if (ids[k] == id) {
                    ids[k] = ids.back();
                    ids.pop_back();
                    break;
                }
            }
            if (ids.empty()) grid.erase(found);
        }
        entry.cells.clear();
        for (std::uint64_t key : keys) {
            grid[key].push_back(id);
            entry.cells.push_back(key);
        }
        if (wasLarge != large) {
            auto const at = std::lower_bound(largePieces.begin(), largePieces.end(), id);
            if (large)
                largePieces.insert(at, id);
            else if (at != largePieces.end() && *at == id)
                largePieces.erase(at);
        }
    }
    entry.alive = piece.alive;
}

template <class Visit>
void Physics::walkCells(CellRange const& cells, std::uint64_t& visited, Visit visit) const
{
    for (std::int64_t cx = cells.x0; cx <= cells.x1; ++cx)
        for (std::int64_t cy = cells.y0; cy <= cells.y1; ++cy) {
            ++visited;
            for (std::int64_t cz = cells.z0; cz <= cells.z1; ++cz) {
                ++visited;
                auto found = grid.find(gridKey(cx, cy, cz));
                if (found != grid.end())
                    for (std::uint32_t id : found->second) visit(id);
            }
        }
    for (std::uint32_t id : largePieces)
        if (meets(registeredCells[id - 1], cells)) visit(id);
}

std::vector<std::uint32_t> Physics::query(Box box) const
{
    std::vector<std::uint32_t> result;
    queryCells = 0;
    // Under the inclusive overlap test nothing meets an inverted box, and its
    // negative cell estimate would pass for a small walk.
    if (inverted(box)) return result;
    if (!worldGridWalks(box)) {
        for (MatterPiece const& piece : pieces)
            if (piece.alive && overlaps(piece.bounds(), box)) result.push_back(piece.id);
        return result;
    }
    walkCells(worldCells(box), queryCells, [&result](std::uint32_t id) { result.push_back(id); });
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

void Physics::markQuery(CellRange const& cells, std::vector<std::uint64_t>& bits) const
{
    std::uint64_t visited = 0;
    std::size_t const reach = bits.size() * 64;
    walkCells(cells, visited, [&bits, reach](std::uint32_t id) {
        if (id != 0 && id <= reach) bits[(id - 1) >> 6] |= std::uint64_t{1} << ((id - 1) & 63);
    });
}

} // namespace vesk
