/*
 * Tests saving a world's pieces into per-owner chunks and restoring a chunk into a world.
 * saveChunks renumbers each owner's alive pieces from 1 in world order and resets their assembly.
 * It keeps only intact bonds with both ends alive in one chunk and carries broken pairs across
 * under the new ids. restoreChunk appends pieces after the world's own and shifts bond and pair
 * ids to match; it stills the pieces when the chunk was saved no later than the last freeze.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "terrain/chunk_store.h"
#include "physics/physics.h"

namespace vesk {
namespace {

// Pieces of owners 7 and 9 interleaved in the world, a dead one among them
// and one of owner 8 that is not being saved; cubes in a row along x.
Physics interleaved()
{
    Physics physics;
    // World ids 1 to 7 get owners 7, 9, 7, 8, 7, 9, 7. Each stress equals the piece's index, so
    // the saved stresses show which pieces were kept.
    std::uint64_t const owners[] = {7, 9, 7, 8, 7, 9, 7};
    for (std::size_t k = 0; k < std::size(owners); ++k) {
        MatterPiece p;
        p.center = {2.0 * static_cast<double>(k), 0.0, 0.0};
        p.halfExtents = {1.0, 1.0, 1.0};
        p.owner = owners[k];
        p.assembly = 3;
        p.stress = static_cast<double>(k);
        physics.add(p);
    }
    physics.pieces[4].alive = false; // owner 7, world id 5
    // Only 1–3 and 2–6 survive saving: 3–7 is broken, 1–2 crosses owners, 3–5 reaches the dead
    // piece and 6–4 reaches owner 8.
    std::uint32_t const ends[][2] = {{1, 3}, {3, 7}, {1, 2}, {3, 5}, {2, 6}, {6, 4}};
    for (auto const& e : ends) {
        Bond bond;
        bond.first = e[0];
        bond.second = e[1];
        physics.bonds.push_back(bond);
    }
    physics.bonds[1].intact = false;
    // World ids 1, 3, 7 become 1, 2, 3 of owner 7; 2 and 6 become 1 and 2 of owner 9.
    for (std::uint64_t key : {pairKey(7, 3), pairKey(3, 1), pairKey(1, 7), pairKey(2, 6), pairKey(1, 2),
                              pairKey(5, 7), pairKey(4, 7)})
        physics.brokenPairs.insert(key);
    return physics;
}

TEST(ChunkStore, SavesEachOwnersPiecesBondsAndPairsUnderChunkIds)
{
    Physics const physics = interleaved();
    std::vector<std::uint64_t> const owners = {7, 9};
    std::vector<EarthEngine::SavedChunk> saved(2);
    saveChunks(physics, owners, saved);

    ASSERT_EQ(saved[0].pieces.size(), 3u);
    ASSERT_EQ(saved[1].pieces.size(), 2u);
    double const stresses[2][3] = {{0.0, 2.0, 6.0}, {1.0, 5.0, 0.0}};
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t k = 0; k < saved[c].pieces.size(); ++k) {
            EXPECT_EQ(saved[c].pieces[k].id, k + 1);
            EXPECT_EQ(saved[c].pieces[k].assembly, -1);
            EXPECT_EQ(saved[c].pieces[k].stress, stresses[c][k]);
        }
    // Intact, both ends alive in the same chunk: 1-3 of owner 7, 2-6 of 9.
    ASSERT_EQ(saved[0].bonds.size(), 1u);
    EXPECT_EQ(saved[0].bonds[0].first, 1u);
    EXPECT_EQ(saved[0].bonds[0].second, 2u);
    ASSERT_EQ(saved[1].bonds.size(), 1u);
    EXPECT_EQ(saved[1].bonds[0].first, 1u);
    EXPECT_EQ(saved[1].bonds[0].second, 2u);
    // Pairs 7–3, 3–1 and 1–7 become 2–3, 1–2 and 1–3, stored in ascending order; the crossing and
    // dead or unsaved pairs are dropped.
    EXPECT_EQ(saved[0].brokenPairs, (std::vector<std::uint64_t>{pairKey(1, 2), pairKey(1, 3), pairKey(2, 3)}));
    EXPECT_EQ(saved[1].brokenPairs, (std::vector<std::uint64_t>{pairKey(1, 2)}));
}

TEST(ChunkStore, RestoresAfterThePiecesTheWorldHolds)
{
    Physics source = interleaved();
    std::vector<EarthEngine::SavedChunk> saved(1);
    saveChunks(source, {7}, saved);
    saved[0].savedAt = 4.0;
    saved[0].pieces[1].velocity = {1.0, 0.0, 0.0};

    for (double lastFreeze : {3.0, 4.0}) {
        SCOPED_TRACE(lastFreeze);
        Physics world = interleaved(); // 7 pieces, one of them dead
        world.lastFreezeTime = lastFreeze;
        restoreChunk(world, saved[0]);
        // Seven pieces plus three restored gives ids 8 to 10, and index 8 holds id 9, the saved
        // piece given velocity.
        ASSERT_EQ(world.pieces.size(), 10u);
        EXPECT_EQ(world.pieces[8].id, 9u);
        // With savedAt 4, a last freeze at 4 zeroes the velocity and sleeps the piece, while a
        // freeze at 3 leaves it moving.
        bool const still = lastFreeze >= 4.0;
        EXPECT_EQ(world.pieces[8].velocity.x, still ? 0.0 : 1.0);
        EXPECT_EQ(world.pieces[8].asleep, still);
        // The saved bond 1–2 is shifted past the seven existing ids to 8–9.
        EXPECT_EQ(world.bonds.back().first, 8u);
        EXPECT_EQ(world.bonds.back().second, 9u);
        for (std::uint64_t key : {pairKey(8, 9), pairKey(8, 10), pairKey(9, 10)})
            EXPECT_TRUE(world.brokenPairs.contains(key));
    }
}

} // namespace
} // namespace vesk
