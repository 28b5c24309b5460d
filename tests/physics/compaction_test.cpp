/*
 * Checks how Physics reclaims dead pieces and broken bonds, and how it forms bonds. compactHistory
 * keeps the survivors in order under ids 1, 2, ... and rewrites bond ends and brokenPairs keys to
 * match; it then rebuilds the grid, topology and assemblies under the new ids.
 * reclaimHistoryIfNeeded runs it only past size thresholds. connectNew tries only pairs that
 * include a piece at or above a given id, and connectTouching rebonds every touching pair and
 * empties brokenPairs.
 */
#include <gtest/gtest.h>

#include "physics/physics.h"
#include "tests/physics/world_pieces.h"

namespace vesk {
namespace {

using testing::block;
using testing::manualBond;
using testing::pairKey;
using Ids = std::vector<std::uint32_t>;

TEST(PhysicsCompaction, RenumbersSurvivorsAndTheirPairs)
{
    // Four pieces in a row, a grid cell apart; 1 and 3 die.
    Physics world;
    // Ids 1 to 4 lie at x = 0, 40, 80 and 120; the survivors 2 and 4 become ids 1 and 2.
    for (int i = 0; i < 4; ++i) world.add(block({static_cast<double>(i) * 40, 0, 0}));
    Vec3 const x{1, 0, 0};
    world.bonds.push_back(manualBond(1, 2, 1, {}, x));
    world.bonds.push_back(manualBond(2, 4, 2, {7, 0, 0}, x)); // kept
    // Dropped with piece 3, which dies.
    world.bonds.push_back(manualBond(3, 4, 1, {}, x));
    world.bonds.push_back(manualBond(2, 4, 3, {}, x));
    world.bonds[3].intact = false; // broken: dropped
    // Only (2, 4) has two live ends. (3, 4) and (1, 2) each name a dead piece, and 99 names no
    // piece.
    world.brokenPairs = {pairKey(2, 4), pairKey(3, 4), pairKey(1, 2), pairKey(2, 99)};
    world.pieces[0].alive = false;
    world.pieces[2].alive = false;
    // The owner must travel with the piece when its id changes.
    world.pieces[3].owner = 77;
    world.rebuildGrid();

    world.compactHistory();

    ASSERT_EQ(world.pieces.size(), 2u);
    EXPECT_EQ(world.pieces[0].id, 1u);
    EXPECT_EQ(world.pieces[1].id, 2u);
    EXPECT_EQ(world.pieces[0].center.x, 40.0);
    EXPECT_EQ(world.pieces[1].owner, 77u);
    ASSERT_EQ(world.bonds.size(), 1u);
    EXPECT_EQ(world.bonds[0].first, 1u);
    EXPECT_EQ(world.bonds[0].second, 2u);
    EXPECT_EQ(world.bonds[0].area, 2.0);
    EXPECT_EQ(world.bonds[0].point, (Vec3{7, 0, 0}));
    // (2, 4) becomes (1, 2); keys naming a dead piece or no piece at all go.
    EXPECT_EQ(world.brokenPairs, (std::unordered_set<std::uint64_t>{pairKey(1, 2)}));
    // Topology and grid are rebuilt under the new ids.
    EXPECT_FALSE(world.topologyDirty);
    EXPECT_EQ(world.gridEntries.size(), 2u);
    // The survivor at x = 120 is now found under id 2, and nothing is left at the origin, where
    // piece 1 died.
    EXPECT_EQ(world.query({{119, -1, -1}, {121, 1, 1}}), Ids{2});
    EXPECT_EQ(world.query({{-1, -1, -1}, {1, 1, 1}}), Ids{});
    ASSERT_EQ(world.assemblies.size(), 1u);
    // The one kept bond joins both survivors into a single assembly.
    EXPECT_EQ(world.assemblies[0].members, (Ids{1, 2}));
    EXPECT_TRUE(world.validate());
}

TEST(PhysicsCompaction, CountsEveryRenumbering)
{
    Physics world;
    world.add(block({0, 0, 0}));
    world.reclaimHistoryIfNeeded(); // nothing piled up: no compaction
    EXPECT_EQ(world.compactions(), 0u);
    world.compactHistory();
    world.compactHistory();
    // clear does not reset the count, since two compactions remain afterwards.
    world.clear();
    EXPECT_EQ(world.compactions(), 2u);
}

TEST(PhysicsCompaction, WallsKeepTheirIdsWhileLaterPiecesGo)
{
    Physics world;
    // The six wall pieces are added first, so they hold ids 1 to 6. Dead indices 6, 8, ..., 14 are
    // ids 7, 9, 11, 13 and 15, which leaves 6 + 5 = 11 pieces.
    for (int i = 0; i < 6; ++i) world.add(block({static_cast<double>(i) * 40, 0, 0}, {1, 1, 1}, true));
    for (int i = 0; i < 10; ++i) world.add(block({static_cast<double>(i) * 3, 100, 0}));
    world.refreshTopology();
    for (std::size_t i = 6; i < 16; i += 2) world.pieces[i].alive = false;
    world.compactHistory();
    ASSERT_EQ(world.pieces.size(), 11u);
    for (std::uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(world.pieces[i].id, i + 1);
        EXPECT_EQ(world.pieces[i].center.x, i * 40.0);
        EXPECT_EQ(world.query({{i * 40.0 - 0.5, -0.5, -0.5}, {i * 40.0 + 0.5, 0.5, 0.5}}), Ids{i + 1});
    }
    EXPECT_EQ(world.pieces[6].center.x, 3.0); // the old id 8
}

TEST(PhysicsCompaction, UnchangedWorldKeepsItsIds)
{
    Physics world;
    // A wide slab under a cube; connectTouching bonds the two and marks the cube supported, and a
    // compaction with nothing dead keeps both the ids and that flag.
    world.add(block({0, 0, 0}, {2, 0.5, 2}, true));
    world.add(block({0, 1, 0}));
    world.connectTouching();
    world.compactHistory();
    EXPECT_EQ(world.pieces.size(), 2u);
    ASSERT_EQ(world.bonds.size(), 1u);
    EXPECT_EQ(world.bonds[0].first, 1u);
    EXPECT_EQ(world.bonds[0].second, 2u);
    EXPECT_TRUE(world.pieces[1].supported);
}

TEST(PhysicsCompaction, ReclaimsOnlyPastBothThresholds)
{
    struct Case {
        char const* name;
        std::size_t pieces, dead, bonds, broken;
        // The cases put the limits at more than 32768 pieces with more than 4096 dead, and more
        // than 131072 bonds with more than 32768 broken; one short of any limit leaves everything
        // as it is.
        bool compacts;
    } const cases[] = {
        {"32768 pieces, 10000 dead", 32768, 10000, 0, 0, false},
        {"32769 pieces, 4096 dead", 32769, 4096, 0, 0, false},
        {"32769 pieces, 4097 dead", 32769, 4097, 0, 0, true},
        {"131072 bonds, 40000 broken", 2, 0, 131072, 40000, false},
        {"131073 bonds, 32768 broken", 2, 0, 131073, 32768, false},
        {"131073 bonds, 32769 broken", 2, 0, 131073, 32769, true},
    };
    for (Case const& c : cases) {
        Physics world;
        MatterPiece piece = block({0, 0, 0});
        // Every piece is a copy of one block at the origin, so the ids are set by hand; the first
        // c.dead are dead, and likewise the first c.broken bonds are broken.
        world.pieces.assign(c.pieces, piece);
        for (std::size_t i = 0; i < c.pieces; ++i) {
            world.pieces[i].id = static_cast<std::uint32_t>(i + 1);
            world.pieces[i].alive = i >= c.dead;
        }
        world.bonds.assign(c.bonds, manualBond(1, 2, 1, {}, {0, 1, 0}));
        for (std::size_t i = 0; i < c.broken; ++i) world.bonds[i].intact = false;
        world.reclaimHistoryIfNeeded();
        std::size_t const piecesAfter = c.compacts ? c.pieces - c.dead : c.pieces;
        std::size_t const bondsAfter = c.compacts ? c.bonds - c.broken : c.bonds;
        EXPECT_EQ(world.pieces.size(), piecesAfter) << c.name;
        EXPECT_EQ(world.bonds.size(), bondsAfter) << c.name;
    }
}

// Old pieces 1 and 2 touch but are never tried; new 3 touches 2 and new 4.
TEST(PhysicsConnectNew, TriesPairsWithANewPieceOnly)
{
    Physics world;
    world.add(block({0, 0, 0}));
    world.add(block({1, 0, 0}));
    world.add(block({2, 0, 0}));
    world.add(block({2, 1, 0}));
    world.add(block({2, 2, 0}));
    world.pieces[4].alive = false; // touches 4, but dead
    // Pieces 3, 4 and 5 count as new. Piece 5 is dead, and pair (1, 2) is never tried, so piece 1
    // stays alone. The normal of (3, 2) points from first to second, from x = 2 toward x = 1.
    world.connectNew(3);
    ASSERT_EQ(world.bonds.size(), 2u);
    EXPECT_EQ(world.bonds[0].first, 3u);
    EXPECT_EQ(world.bonds[0].second, 2u);
    EXPECT_EQ(world.bonds[0].normal, (Vec3{-1, 0, 0}));
    EXPECT_EQ(world.bonds[1].first, 3u);
    EXPECT_EQ(world.bonds[1].second, 4u);
    // connectNew leaves bondsFormed at 0.
    EXPECT_EQ(world.bondsFormed, 0u);
    EXPECT_FALSE(world.topologyDirty);
    ASSERT_EQ(world.assemblies.size(), 2u);
    EXPECT_EQ(world.assemblies[1].members, (Ids{2, 3, 4}));

    // Twice over the same pieces bonds the same faces twice.
    world.connectNew(3);
    EXPECT_EQ(world.bonds.size(), 4u);

    // Past every id: nothing bonded, the topology still refreshed.
    world.topologyDirty = true;
    // 6 lies past the last id, 5.
    world.connectNew(6);
    EXPECT_EQ(world.bonds.size(), 4u);
    EXPECT_FALSE(world.topologyDirty);
}

TEST(PhysicsConnectTouching, RebondsEveryTouchingPairOnce)
{
    Physics world;
    world.add(block({0, 0, 0}));
    world.add(block({1, 0, 0}));
    world.add(block({2, 0, 0}));
    world.add(block({0, 1, 0}));
    world.bonds.push_back(manualBond(1, 3, 1, {}, {1, 0, 0}));
    world.brokenPairs.insert(pairKey(1, 2));
    // The manual bond (1, 3) joins pieces that do not touch and is gone afterwards; the broken key
    // (1, 2) is cleared and that pair is bonded again. The new bonds come out ordered by first id,
    // then second.
    world.connectTouching();
    EXPECT_TRUE(world.brokenPairs.empty());
    ASSERT_EQ(world.bonds.size(), 3u);
    std::pair<std::uint32_t, std::uint32_t> const expected[] = {{1, 2}, {1, 4}, {2, 3}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(world.bonds[i].first, expected[i].first);
        EXPECT_EQ(world.bonds[i].second, expected[i].second);
    }
}

} // namespace
} // namespace vesk
