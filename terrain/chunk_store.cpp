#include <algorithm>
#include <cstdint>
#include <vector>

#include "terrain/chunk_store.h"
#include "physics/physics.h"

namespace vesk {

void saveChunks(Physics const& physics, std::vector<std::uint64_t> const& owners,
                std::vector<EarthEngine::SavedChunk>& saved)
{
    // Per world id: which saved chunk took the piece (index + 1, 0 for none)
    // and its id there.
    struct Slot {
        std::uint32_t chunk = 0;
        std::uint32_t id = 0;
    };
    std::vector<Slot> slots(physics.pieces.size() + 1);
    for (std::size_t i = 0; i < physics.pieces.size(); ++i) {
        MatterPiece const& piece = physics.pieces[i];
        if (!piece.alive)
            continue;
        auto const at = std::lower_bound(owners.begin(), owners.end(), piece.owner);
        if (at == owners.end() || *at != piece.owner)
            continue;
        auto const k = static_cast<std::size_t>(at - owners.begin());
        std::vector<MatterPiece>& list = saved[k].pieces;
        list.push_back(piece);
        list.back().id = static_cast<std::uint32_t>(list.size());
        list.back().assembly = -1;
        // Ids are list positions + 1 in the world.
        slots[i + 1] = {static_cast<std::uint32_t>(k + 1), list.back().id};
    }

    // Both ends in the same saved chunk, or the pair stays behind.
    auto const slotOf = [&slots](std::uint32_t id) { return id < slots.size() ? slots[id] : Slot{}; };
    for (Bond const& bond : physics.bonds) {
        if (!bond.intact)
            continue;
        Slot const a = slotOf(bond.first);
        Slot const b = slotOf(bond.second);
        if (a.chunk == 0 || a.chunk != b.chunk)
            continue;
        Bond copy = bond;
        copy.first = a.id;
        copy.second = b.id;
        saved[a.chunk - 1].bonds.push_back(copy);
    }
    for (std::uint64_t key : physics.brokenPairs) {
        Slot const a = slotOf(static_cast<std::uint32_t>(key >> 32));
        Slot const b = slotOf(static_cast<std::uint32_t>(key & 0xFFFFFFFFu));
        if (a.chunk == 0 || a.chunk != b.chunk)
            continue;
        saved[a.chunk - 1].brokenPairs.push_back(pairKey(a.id, b.id));
    }
    // The world's set has no order; the copy has one.
    for (EarthEngine::SavedChunk& chunk : saved)
        std::sort(chunk.brokenPairs.begin(), chunk.brokenPairs.end());
}

void restoreChunk(Physics& physics, EarthEngine::SavedChunk const& saved)
{
    bool const frozenSince = saved.savedAt <= physics.lastFreezeTime;
    // Saved id -> world id; 0 where the world refused the piece (it came
    // out of the same world, so only a full world refuses), and every bond
    // or pair naming it is left out rather than renamed onto a stranger.
    std::vector<std::uint32_t> ids(saved.pieces.size() + 1, 0);
    for (std::size_t k = 0; k < saved.pieces.size(); ++k) {
        MatterPiece piece = saved.pieces[k];
        if (frozenSince) {
            piece.asleep = true;
            piece.velocity = {0.0, 0.0, 0.0};
            piece.angularVelocity = {0.0, 0.0, 0.0};
        }
        ids[k + 1] = physics.add(piece);
    }
    auto const idOf = [&ids](std::uint32_t id) { return id < ids.size() ? ids[id] : 0u; };
    for (Bond const& bond : saved.bonds) {
        std::uint32_t const a = idOf(bond.first);
        std::uint32_t const b = idOf(bond.second);
        if (a == 0 || b == 0)
            continue;
        Bond copy = bond;
        copy.first = a;
        copy.second = b;
        physics.bonds.push_back(copy);
    }
    for (std::uint64_t key : saved.brokenPairs) {
        std::uint32_t const a = idOf(static_cast<std::uint32_t>(key >> 32));
        std::uint32_t const b = idOf(static_cast<std::uint32_t>(key & 0xFFFFFFFFu));
        if (a != 0 && b != 0)
            physics.brokenPairs.insert(pairKey(a, b));
    }
    physics.topologyDirty = true;
}

} // namespace vesk
