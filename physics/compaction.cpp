#include <algorithm>
#include <unordered_set>

#include "physics/physics.h"

namespace vesk {

namespace {

constexpr std::uint64_t bondLimit = 4294967293u;

} // namespace

void Physics::compactHistory()
{
    ++compactionCount;
    std::size_t const n = pieces.size();
    std::vector<std::uint32_t> renumber(n + 1, 0);
    // A name past the table (only a corrupt pair key or bond can hold one)
    // renumbers to 0 and is dropped with the dead.
    auto newId = [&renumber](std::uint32_t old) { return old < renumber.size() ? renumber[old] : 0u; };

    // Survivors keep their order, so a pair's smaller id stays the smaller.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!pieces[i].alive) continue;
        std::uint32_t const id = static_cast<std::uint32_t>(kept + 1);
        renumber[i + 1] = id; // ids are list positions + 1
        if (kept != i) pieces[kept] = std::move(pieces[i]);
        pieces[kept].id = id;
        ++kept;
    }
    pieces.resize(kept);

    std::size_t keptBonds = 0;
    for (Bond const& bond : bonds) {
        std::uint32_t const a = newId(bond.first);
        std::uint32_t const b = newId(bond.second);
        if (!bond.intact || a == 0 || b == 0) continue;
        Bond& target = bonds[keptBonds++];
        target = bond;
        target.first = a;
        target.second = b;
    }
    bonds.resize(keptBonds);

    std::unordered_set<std::uint64_t> pairs;
    for (std::uint64_t key : brokenPairs) {
        std::uint32_t const a = newId(static_cast<std::uint32_t>(key >> 32));
        std::uint32_t const b = newId(static_cast<std::uint32_t>(key & 0xFFFFFFFFu));
        if (a == 0 || b == 0) continue;
        pairs.insert(pairKey(a, b));
    }
    brokenPairs.swap(pairs);

    // Ids changed under the grid: the next rebuild registers every piece afresh.
    grid.clear();
    gridEntries.clear();
    forgetRegistrations();
    topologyDirty = true;
    refreshTopology();
}

void Physics::reclaimHistoryIfNeeded()
{
    if (pieces.size() > 32768) {
        std::size_t const dead =
            static_cast<std::size_t>(std::count_if(pieces.begin(), pieces.end(), [](MatterPiece const& p) { return !p.alive; }));
        if (dead > 4096) {
            compactHistory();
            return;
        }
    }
    if (bonds.size() > 131072) {
        std::size_t const broken =
            static_cast<std::size_t>(std::count_if(bonds.begin(), bonds.end(), [](Bond const& b) { return !b.intact; }));
        if (broken > 32768) compactHistory();
    }
}

void Physics::connectNew(std::uint32_t first)
{
    rebuildGrid();
    Vec3 const grow{0.04, 0.04, 0.04};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].alive || pieces[i].id < first) continue;
        std::uint32_t const id = pieces[i].id;
        Box const b = pieces[i].bounds();
        // Each pair of new pieces is tried once, from its smaller id; pairs of
        // old pieces are left alone.
        for (std::uint32_t f : query(Box{b.min - grow, b.max + grow})) {
            if (!(f < first || id < f)) continue;
            if (bonds.size() > bondLimit) continue;
            addBond(id, f);
        }
    }
    topologyDirty = true;
    refreshTopology();
}

void Physics::connectTouching()
{
    bonds.clear();
    brokenPairs.clear();
    connectNew(1);
}

} // namespace vesk
