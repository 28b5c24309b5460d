#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "earth/hash.h"
#include "physics/physics.h"
#include "tests/physics/world_pieces.h"

namespace vesk {
namespace {

using testing::block;
using Ids = std::vector<std::uint32_t>;

Box around(Vec3 c, double r) { return {c - Vec3{r, r, r}, c + Vec3{r, r, r}}; }

TEST(PhysicsGrid, RegistersPiecesWithinTheMarginOfABoundaryInBothCells)
{
    struct Case {
        char const* name;
        double center;   // x of a cube of half extent 0.5
        Box probe;       // lies in one neighbouring cell only
        bool seen;
    } const cases[] = {
        {"1 cm short of x = 32", 31.49, {{32.5, 0.1, 0.1}, {33, 0.2, 0.2}}, true},
        {"2 cm short of x = 32", 31.48, {{32.5, 0.1, 0.1}, {33, 0.2, 0.2}}, false},
        {"1 cm past x = 0", 0.51, {{-2, 0.1, 0.1}, {-1, 0.2, 0.2}}, true},
        {"2 cm past x = 0", 0.52, {{-2, 0.1, 0.1}, {-1, 0.2, 0.2}}, false},
    };
    for (Case const& c : cases) {
        Physics world;
        world.add(block({c.center, 16, 16}));
        world.rebuildGrid();
        Box probe = c.probe;
        probe.min.y = probe.min.z = 16;
        probe.max.y = probe.max.z = 17;
        EXPECT_EQ(world.query(probe), c.seen ? Ids{1} : Ids{}) << c.name;
        EXPECT_EQ(world.query(around({c.center, 16, 16}, 0.1)), Ids{1}) << c.name;
    }
}

TEST(PhysicsGrid, StaysLazyUntilRebuilt)
{
    Physics world;
    world.add(block({0, 0, 0}));
    Box const here = around({0, 0, 0}, 1);
    Box const there = around({100, 0, 0}, 1);
    EXPECT_TRUE(world.query(here).empty());
    world.rebuildGrid();
    EXPECT_EQ(world.query(here), Ids{1});

    world.pieces[0].center = {100, 0, 0}; // moved behind the grid's back
    EXPECT_EQ(world.query(here), Ids{1});
    EXPECT_TRUE(world.query(there).empty());
    world.rebuildGrid();
    EXPECT_TRUE(world.query(here).empty());
    EXPECT_EQ(world.query(there), Ids{1});

    world.pieces[0].alive = false;
    EXPECT_EQ(world.query(there), Ids{1}); // candidates, not overlaps
    world.rebuildGrid();
    EXPECT_TRUE(world.query(there).empty());
    EXPECT_TRUE(world.grid.empty());
}

TEST(PhysicsGrid, OnlyVeryLargeBoxesScanTheList)
{
    // Piece 1 died after registration (the grid still lists it); piece 2 was
    // added after the last rebuild (only the scan sees it).
    struct Case {
        Vec3 size;
        bool scans;
    } const cases[] = {
        {{200, 200, 200}, false},
        {{1000, 1000, 50}, false},
        {{1000, 1000, 100}, true},
    };
    for (Case const& c : cases) {
        Physics world;
        world.add(block({0, 0, 0}));
        world.rebuildGrid();
        world.pieces[0].alive = false;
        world.add(block({3, 0, 0}));
        Box const box{c.size * -0.5, c.size * 0.5};
        EXPECT_EQ(world.query(box), c.scans ? Ids{2} : Ids{1}) << c.size.x << "x" << c.size.y << "x" << c.size.z;
    }
}

TEST(PhysicsGrid, NonFiniteCoordinatesStayOffTheGrid)
{
    double const inf = std::numeric_limits<double>::infinity();
    double const nan = std::numeric_limits<double>::quiet_NaN();
    Physics world;
    world.add(block({0, 0, 0}));
    world.add(block({50, 0, 0}));
    world.rebuildGrid();

    world.pieces[0].center = {nan, 0, 0};
    world.pieces[1].center = {50, inf, 0};
    world.add(block({0, 0, 0}));
    world.pieces[2].center = {1e300, 0, 0}; // add refuses such a piece; written directly
    world.rebuildGrid();
    EXPECT_TRUE(world.grid.empty()); // both left their old cells, nobody entered new ones
    for (Physics::GridEntry const& entry : world.gridEntries) EXPECT_TRUE(entry.cells.empty());

    world.pieces[0].center = {0, 0, 0};
    world.pieces[1].center = {50, 0, 0};
    world.rebuildGrid();
    EXPECT_EQ(world.query(around({0, 0, 0}, 1)), Ids{1});
    // Boxes with a non-finite bound take the exact scan.
    EXPECT_EQ(world.query({{-inf, -1, -1}, {2, 1, 1}}), Ids{1});
    EXPECT_EQ(world.query({{-inf, -inf, -inf}, {inf, inf, inf}}), (Ids{1, 2, 3}));
    EXPECT_TRUE(world.query({{nan, 0, 0}, {1, 1, 1}}).empty());
    EXPECT_EQ(world.query(around({1e300, 0, 0}, 1)), Ids{3});
}

std::size_t gridEntryCount(Physics const& world)
{
    std::size_t registered = 0;
    for (auto const& [key, ids] : world.grid) registered += ids.size();
    return registered;
}

TEST(PhysicsGrid, InvertedBoxesMeetNothingAtOnce)
{
    Physics world;
    world.add(block({0, 0, 50}, {400, 400, 400})); // spans every box below
    world.add(block({0, 0, 50}));
    world.rebuildGrid();
    // Ordered so that a walk over the inverted axis fails before the last
    // case, which would not return from it.
    Box const cases[] = {
        {{-1e6, 0, 100}, {1e6, 0, 0}},         // one inverted axis: 62 500 empty rows
        {{10, 0, 0}, {-10, 0, 100}},           // inverted outermost
        {{300, 300, 0}, {-300, -300, 100}},    // two inverted: a large estimate, the scan
        {{1, -1, -1}, {1 - 1e-9, 1, 1}},
        {{-1e12, 0, 100}, {1e12, 0, 0}},
    };
    for (Box const& box : cases) {
        ASSERT_TRUE(world.query(box).empty()) << box.min.x << " " << box.max.x;
        ASSERT_EQ(world.lastQueryCells(), 0u) << box.min.x << " " << box.max.x;
    }
    // A flat box (min equal to max) is not inverted.
    EXPECT_EQ(world.query({{0, 0, 50}, {0, 0, 50}}), (Ids{1, 2}));
    EXPECT_GT(world.lastQueryCells(), 0u);
}

// A valid piece may span a kilometre: the grid lists it in no more than a
// bounded number of cells, yet every query, sweep, ray and contact finds it.
TEST(PhysicsGrid, LargePiecesAreKeptOffTheCellsAndStillFound)
{
    double const a = std::numbers::pi / 8; // a 45° turn about x
    Physics world;
    world.add(block({-100, 0, 0}));                        // 1: small, before the large one
    MatterPiece slab = block({0, -0.5, 0}, {500, 0.5, 500}, true);
    world.add(slab);                                       // 2: 1000 m slab, about a thousand cells
    MatterPiece cube = block({3000, 0, 0}, {577, 577, 577});
    cube.orientation = {std::cos(a), std::sin(a), 0, 0};
    world.add(cube);                                       // 3: turned 1154 m cube, about 100 000 cells
    world.add(block({100, 0.5, 100}));                     // 4: resting on the slab
    world.refreshTopology();
    EXPECT_LE(gridEntryCount(world), 4u * 512u);
    EXPECT_EQ(world.gridEntries[1].cells.size(), 0u);
    EXPECT_EQ(world.gridEntries[2].cells.size(), 0u);

    // Found by the cells they cover, in id order among the others.
    EXPECT_EQ(world.query(around({-100, 0, 0}, 1)), (Ids{1, 2}));
    EXPECT_EQ(world.query(around({100, 0.5, 100}, 0.1)), (Ids{2, 4}));
    EXPECT_EQ(world.query(around({3000, 700, 0}, 1)), Ids{3});
    EXPECT_EQ(world.query(around({0, 900, 0}, 1)), Ids{});
    EXPECT_EQ(world.query(around({3000, 900, 0}, 1)), Ids{});

    TraceHit const down = world.trace({200, 10, 200}, {0, -1, 0}, 100);
    EXPECT_TRUE(down.hit);
    EXPECT_EQ(down.piece, 1);
    EXPECT_DOUBLE_EQ(down.distance, 10.0);
    double depth = 0;
    TraceHit const swept = world.sweepBody(block({1500, 0, 0}), {2000, 0, 0}, depth);
    EXPECT_TRUE(swept.hit);
    EXPECT_EQ(swept.piece, 2);

    // A cube dropped on the slab lands on it and settles.
    world.add(block({-200, 3, -200}));
    for (int i = 0; i < 240; ++i) world.step(1.0 / 60.0);
    EXPECT_NEAR(world.pieces[4].center.y, 0.5, 0.01);
    EXPECT_TRUE(world.pieces[4].asleep || world.pieces[4].supported);

    // Shrunk, it is listed in cells again; dead, it is gone from both.
    world.pieces[1].halfExtents = {5, 0.5, 5};
    world.rebuildGrid();
    EXPECT_GT(world.gridEntries[1].cells.size(), 0u);
    EXPECT_EQ(world.query(around({0, -0.5, 0}, 1)), (Ids{2}));
    world.pieces[2].alive = false;
    world.rebuildGrid();
    EXPECT_EQ(world.query(around({3000, 700, 0}, 1)), Ids{});
}

// The grid must never lose a piece: after each rebuild every brute-force
// overlap is among the candidates, and cells hold nothing stale.
TEST(PhysicsGrid, QueriesCoverBruteForceOverlapsAcrossRebuilds)
{
    Physics world;
    std::uint32_t seed = 1;
    auto draw = [&seed](double lo, double hi) { return lo + (hi - lo) * randomUnit(seed++); };
    for (int i = 0; i < 300; ++i) {
        MatterPiece piece = block({draw(-70, 70), draw(-70, 70), draw(-70, 70)},
                                  {draw(0.1, 3), draw(0.1, 3), draw(0.1, 20)});
        Quaternion q{draw(-1, 1), draw(-1, 1), draw(-1, 1), draw(-1, 1)};
        double const n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
        piece.orientation = {q.w / n, q.x / n, q.y / n, q.z / n};
        world.add(piece);
    }
    for (int round = 0; round < 4; ++round) {
        world.rebuildGrid();

        std::size_t registered = 0;
        for (auto const& [key, ids] : world.grid) registered += ids.size();
        std::size_t listed = 0;
        for (std::size_t i = 0; i < world.pieces.size(); ++i) {
            listed += world.gridEntries[i].cells.size();
            if (!world.pieces[i].alive) {
                EXPECT_TRUE(world.gridEntries[i].cells.empty());
            }
        }
        EXPECT_EQ(registered, listed);

        for (int q = 0; q < 200; ++q) {
            Vec3 const c{draw(-80, 80), draw(-80, 80), draw(-80, 80)};
            Vec3 const h{draw(0, 10), draw(0, 10), draw(0, 10)};
            Box const box{c - h, c + h};
            Ids const found = world.query(box);
            ASSERT_TRUE(std::is_sorted(found.begin(), found.end()));
            ASSERT_TRUE(std::adjacent_find(found.begin(), found.end()) == found.end());
            for (MatterPiece const& piece : world.pieces) {
                if (!piece.alive || !overlaps(piece.bounds(), box)) continue;
                EXPECT_TRUE(std::binary_search(found.begin(), found.end(), piece.id))
                    << "round " << round << " piece " << piece.id;
            }
        }
        // Move a third, kill a few, revive some, append more.
        for (MatterPiece& piece : world.pieces) {
            double const r = draw(0, 1);
            if (r < 0.3) {
                piece.center += Vec3{draw(-40, 40), draw(-5, 5), draw(-40, 40)};
            } else if (r < 0.35) {
                piece.alive = !piece.alive;
            } else if (r < 0.4) {
                piece.halfExtents.y *= 2;
            }
        }
        for (int i = 0; i < 20; ++i) world.add(block({draw(-70, 70), draw(-70, 70), draw(-70, 70)}));
    }
}

// Answers kept by the grid's stamp must hold while the stamp stays: every
// change that can alter what query lists renews it, and a copy of a world
// keeps it while a world moved from does not. markQuery marks what query
// lists.
TEST(PhysicsGrid, KeptAnswersHoldWhileTheStampStays)
{
    Physics world;
    std::uint32_t seed = 7;
    auto draw = [&seed](double lo, double hi) { return lo + (hi - lo) * randomUnit(seed++); };
    for (int i = 0; i < 120; ++i)
        world.add(block({draw(-60, 60), draw(-60, 60), draw(-60, 60)}, {draw(0.2, 2), draw(0.2, 2), draw(0.2, 2)}));
    world.add(block({0, -0.5, 0}, {500, 0.5, 500}, true)); // large: kept off the cells
    std::vector<Box> probes;
    for (int q = 0; q < 40; ++q) {
        Vec3 const c{draw(-70, 70), draw(-70, 70), draw(-70, 70)};
        probes.push_back(around(c, draw(0.5, 12)));
    }
    auto answers = [&probes](Physics const& w) {
        std::vector<Ids> out;
        for (Box const& box : probes) {
            out.push_back(w.query(box));
            std::vector<std::uint64_t> bits((w.pieces.size() + 63) / 64, 0);
            w.markQuery(worldCells(box), bits);
            Ids marked;
            for (std::uint32_t id = 1; id <= w.pieces.size(); ++id)
                if (bits[(id - 1) >> 6] >> ((id - 1) & 63) & 1) marked.push_back(id);
            EXPECT_EQ(marked, out.back());
        }
        return out;
    };
    world.rebuildGrid();
    int held = 0;
    for (int round = 0; round < 12; ++round) {
        std::uint64_t const stamp = world.gridStamp();
        std::vector<Ids> const before = answers(world);
        // Changes of every kind, some of which leave the grid as it was.
        for (MatterPiece& piece : world.pieces) {
            double const r = draw(0, 1);
            if (r < 0.05 * (round % 3)) piece.center += Vec3{draw(-30, 30), 0, draw(-30, 30)};
            else if (r < 0.1) piece.center += Vec3{1e-6, 0, 0}; // within its cells
            else if (r < 0.1 + 0.02 * (round % 2)) piece.alive = !piece.alive;
        }
        if (round % 4 == 3) world.add(block({draw(-60, 60), draw(-60, 60), draw(-60, 60)}));
        if (round == 6) world.pieces[120].halfExtents = {5, 0.5, 5}; // the large piece shrinks onto the cells
        if (round == 9) world.compactHistory();
        world.rebuildGrid();
        if (world.gridStamp() == stamp) {
            EXPECT_EQ(answers(world), before) << round;
            ++held;
        }
    }
    EXPECT_GT(held, 0);

    Physics copy = world;
    EXPECT_EQ(copy.gridStamp(), world.gridStamp());
    std::uint64_t const kept = world.gridStamp();
    Physics moved = std::move(copy);
    EXPECT_EQ(moved.gridStamp(), kept);
    EXPECT_NE(copy.gridStamp(), kept); // a world moved from names other contents
    moved.pieces[0].center += Vec3{50, 0, 0};
    moved.rebuildGrid();
    EXPECT_NE(moved.gridStamp(), world.gridStamp());
}

} // namespace
} // namespace vesk
