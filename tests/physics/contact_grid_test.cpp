#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "earth/hash.h"
#include "physics/contact_grid.h"
#include "world_pieces.h"

namespace vesk {
namespace {

using testing::block;

// The grid's answer must equal this: every piece alive at the build whose
// present bounds meet the box, ascending.
class Reference {
public:
    explicit Reference(std::vector<MatterPiece> const& pieces)
    {
        for (MatterPiece const& p : pieces) {
            bounds.push_back(p.bounds());
            registered.push_back(p.alive);
        }
    }

    void shift(std::uint32_t id, Vec3 delta)
    {
        if (id - 1 >= bounds.size() || !registered[id - 1]) return;
        bounds[id - 1].min += delta;
        bounds[id - 1].max += delta;
    }

    void replace(std::uint32_t id, Box b)
    {
        if (id - 1 >= bounds.size() || !registered[id - 1]) return;
        bounds[id - 1] = b;
    }

    std::vector<std::uint32_t> gather(Box box) const
    {
        std::vector<std::uint32_t> ids;
        for (std::size_t i = 0; i < bounds.size(); ++i)
            if (registered[i] && overlaps(bounds[i], box)) ids.push_back(static_cast<std::uint32_t>(i + 1));
        return ids;
    }

    std::vector<Box> bounds;
    std::vector<bool> registered;
};

double draw(std::uint32_t& seed) { return randomUnit(hash32(++seed)); }

// A heap of turned blocks of many sizes, a few dead, plus a floor much
// larger than the cells and a piece too far out to be put in cells.
std::vector<MatterPiece> scene(std::uint32_t seed, int count)
{
    std::vector<MatterPiece> pieces;
    pieces.push_back(block({0, -1, 0}, {30, 0.5, 30}, true));
    for (int i = 0; i < count; ++i) {
        Vec3 const c{(draw(seed) - 0.5) * 12, draw(seed) * 6, (draw(seed) - 0.5) * 12};
        Vec3 const h{0.05 + 0.6 * draw(seed), 0.05 + 0.6 * draw(seed), 0.05 + 0.6 * draw(seed)};
        MatterPiece p = block(c, h);
        double const a = 6.0 * draw(seed);
        p.orientation = {std::cos(a / 2), std::sin(a / 2) * 0.48, std::sin(a / 2) * 0.6, std::sin(a / 2) * 0.64};
        p.alive = draw(seed) > 0.1;
        pieces.push_back(p);
    }
    pieces.push_back(block({1e13, 0, 0}, {1, 1, 1}));
    for (std::size_t i = 0; i < pieces.size(); ++i) pieces[i].id = static_cast<std::uint32_t>(i + 1);
    return pieces;
}

Box queryBox(std::uint32_t& seed)
{
    Vec3 const c{(draw(seed) - 0.5) * 16, draw(seed) * 8 - 1, (draw(seed) - 0.5) * 16};
    double const r = draw(seed) < 0.9 ? 0.1 + draw(seed) : 3.0 + 10.0 * draw(seed);
    Vec3 const h{r, r * (0.5 + draw(seed)), r * (0.5 + draw(seed))};
    return {c - h, c + h};
}

void expectSame(ContactGrid& grid, Reference const& reference, Box box)
{
    std::vector<std::uint32_t> out{77}; // earlier content stays in front
    grid.gather(box, out);
    std::vector<std::uint32_t> expected{77};
    for (std::uint32_t id : reference.gather(box)) expected.push_back(id);
    ASSERT_EQ(out, expected);
}

// The contact passes' lookup around a piece: its bounds with their margin.
void expectSameAround(ContactGrid& grid, Reference const& reference, std::uint32_t id)
{
    Box const b = reference.bounds[id - 1];
    Box const box{b.min - Vec3{0.02, 0.02, 0.02}, b.max + Vec3{0.02, 0.02, 0.02}};
    std::vector<std::uint32_t> out{77};
    grid.gatherAround(id, box, out);
    std::vector<std::uint32_t> expected{77};
    for (std::uint32_t other : reference.gather(box)) expected.push_back(other);
    ASSERT_EQ(out, expected) << id;
}

TEST(ContactGrid, GatherEqualsBruteForce)
{
    for (std::uint32_t trial = 0; trial < 4; ++trial) {
        std::vector<MatterPiece> const pieces = scene(trial * 1000, 300);
        ContactGrid grid;
        grid.build(pieces);
        Reference const reference(pieces);
        std::uint32_t seed = trial * 7919;
        for (int q = 0; q < 300; ++q) expectSame(grid, reference, queryBox(seed));
        // Every piece's own bounds find at least itself when it is registered.
        for (MatterPiece const& p : pieces) expectSame(grid, reference, p.bounds());
    }
}

TEST(ContactGrid, FollowsShiftsAndReplacements)
{
    std::vector<MatterPiece> const pieces = scene(42, 300);
    ContactGrid grid;
    grid.build(pieces);
    Reference reference(pieces);
    std::uint32_t seed = 5;
    for (int round = 0; round < 400; ++round) {
        auto const id = static_cast<std::uint32_t>(1 + draw(seed) * static_cast<double>(pieces.size()));
        double const reach = round % 10 == 0 ? 6.0 : 0.05; // mostly nudges, now and then a long jump
        if (round % 37 == 0) {
            Vec3 const c{(draw(seed) - 0.5) * 12, draw(seed) * 6, (draw(seed) - 0.5) * 12};
            Box const b{c - Vec3{0.3, 0.2, 0.4}, c + Vec3{0.3, 0.2, 0.4}};
            grid.replace(id, b);
            reference.replace(id, b);
        } else {
            Vec3 const d{(draw(seed) - 0.5) * reach, (draw(seed) - 0.5) * reach, (draw(seed) - 0.5) * reach};
            grid.shift(id, d);
            reference.shift(id, d);
        }
        for (int q = 0; q < 4; ++q) expectSame(grid, reference, queryBox(seed));
        expectSame(grid, reference, reference.bounds[id - 1]);
        // Remembered neighbourhoods must follow every move of the piece and of its neighbours.
        for (int k = 0; k < 8; ++k)
            expectSameAround(grid, reference,
                             static_cast<std::uint32_t>(1 + draw(seed) * static_cast<double>(pieces.size())));
        expectSameAround(grid, reference, id);
    }
}

// Three passes over a heap whose pieces are pushed apart a little at every
// step, as the position correction does, with now and then a hard push.
TEST(ContactGrid, NeighbourhoodsSurviveManySmallMoves)
{
    std::vector<MatterPiece> const pieces = scene(77, 400);
    ContactGrid grid;
    grid.build(pieces);
    Reference reference(pieces);
    std::uint32_t seed = 11;
    for (int pass = 0; pass < 3; ++pass) {
        for (std::uint32_t id = 1; id <= pieces.size(); ++id) {
            expectSameAround(grid, reference, id);
            double const reach = draw(seed) < 0.02 ? 0.5 : 0.03;
            Vec3 const d{(draw(seed) - 0.5) * reach, (draw(seed) - 0.5) * reach, (draw(seed) - 0.5) * reach};
            grid.shift(id, d);
            reference.shift(id, d);
            auto const other = static_cast<std::uint32_t>(1 + draw(seed) * static_cast<double>(pieces.size()));
            grid.shift(other, -d);
            reference.shift(other, -d);
        }
    }
    // A piece thrown out of finite space makes the grid stop trusting what it remembered.
    grid.shift(5, {std::numeric_limits<double>::infinity(), 0, 0});
    reference.shift(5, {std::numeric_limits<double>::infinity(), 0, 0});
    for (std::uint32_t id = 1; id <= pieces.size(); id += 7) expectSameAround(grid, reference, id);
}

// B starts just outside what the walking piece A remembers. Each case moves
// them towards each other after A's first lookup, so that they now meet.
TEST(ContactGrid, RememberedNeighbourhoodsSeeNeighboursThatCameClose)
{
    struct Case {
        char const* what;
        double moveA;
        double moveB; // towards A
    } const cases[] = {
        {"A moves almost out of its listing, B drifts a little", 0.19, 0.049},
        {"B jumps in one move", 0.0, 0.3},
        {"B comes in small steps", 0.0, 0.04},
        {"both move in small steps", 0.04, 0.04},
    };
    for (Case const& c : cases) {
        std::vector<MatterPiece> pieces{block({0, 0, 0}), block({1.24, 0, 0}), block({-3, 0, 0})};
        for (std::size_t i = 0; i < pieces.size(); ++i) pieces[i].id = static_cast<std::uint32_t>(i + 1);
        ContactGrid grid;
        grid.build(pieces);
        Reference reference(pieces);
        expectSameAround(grid, reference, 1);
        bool met = false;
        for (int step = 0; step < 12 && !met; ++step) {
            bool const steps = c.moveB < 0.045 && c.moveB > 0.0 && c.moveA < 0.045;
            if (step > 0 && !steps) break;
            grid.shift(1, {c.moveA, 0, 0});
            reference.shift(1, {c.moveA, 0, 0});
            grid.shift(2, {-c.moveB, 0, 0});
            reference.shift(2, {-c.moveB, 0, 0});
            expectSameAround(grid, reference, 1);
            Box const b = reference.bounds[0];
            std::vector<std::uint32_t> const seen =
                reference.gather({b.min - Vec3{0.02, 0.02, 0.02}, b.max + Vec3{0.02, 0.02, 0.02}});
            met = std::find(seen.begin(), seen.end(), 2u) != seen.end();
        }
        EXPECT_TRUE(met) << c.what;
    }
}

// A neighbour may end up a full two drifts from where it was when the
// neighbourhood was listed without being filed again: here B is listed as
// outside, swings back by twice its allowed drift, and A comes towards it.
TEST(ContactGrid, NeighbourSwingingBackByTwiceItsDriftIsSeen)
{
    std::vector<MatterPiece> pieces{block({0, 0, 0}), block({1.175, 0, 0})};
    for (std::size_t i = 0; i < pieces.size(); ++i) pieces[i].id = static_cast<std::uint32_t>(i + 1);
    ContactGrid grid;
    grid.build(pieces);
    Reference reference(pieces);
    auto move = [&](std::uint32_t id, double dx) {
        grid.shift(id, {dx, 0, 0});
        reference.shift(id, {dx, 0, 0});
    };
    move(2, 0.0499);                      // just beyond A's listing
    expectSameAround(grid, reference, 1); // lists A's neighbourhood without B
    move(2, -0.0998);                     // back past its filing place, not filed again
    move(1, 0.107);                       // A now reaches B
    expectSameAround(grid, reference, 1);
}

TEST(ContactGrid, IgnoresWhatWasNotRegistered)
{
    std::vector<MatterPiece> pieces = scene(9, 20);
    pieces[3].alive = false;
    ContactGrid grid;
    grid.build(pieces);
    Box const dead = pieces[3].bounds();
    grid.shift(4, {0.0, 0.0, 0.0});
    grid.shift(0, {1, 1, 1});                         // no id 0
    grid.shift(static_cast<std::uint32_t>(pieces.size() + 5), {1, 1, 1}); // past the list
    grid.replace(static_cast<std::uint32_t>(pieces.size() + 1), dead);
    std::vector<std::uint32_t> out;
    grid.gather(dead, out);
    for (std::uint32_t id : out) EXPECT_NE(id, 4u);
    EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));

    // A rebuild forgets the old world.
    grid.build({});
    out.clear();
    grid.gather({{-1e3, -1e3, -1e3}, {1e3, 1e3, 1e3}}, out);
    EXPECT_TRUE(out.empty());
}

TEST(ContactGrid, BoxesBeyondTheCellsFallBackToScanning)
{
    std::vector<MatterPiece> const pieces = scene(3, 100);
    ContactGrid grid;
    grid.build(pieces);
    Reference const reference(pieces);
    double const inf = std::numeric_limits<double>::infinity();
    Box const cases[] = {
        {{-inf, -inf, -inf}, {inf, inf, inf}},    // everything
        {{-1e14, -1e14, -1e14}, {1e14, 1e14, 1e14}}, // too far out for cell numbers
        {{-500, -500, -500}, {500, 500, 500}},       // more cells than the table holds
        {{9.9e12, -5, -5}, {1.1e13, 5, 5}},          // only the far piece
        {{0, std::nan(""), 0}, {1, 1, 1}},           // meets nothing
    };
    for (Box const& box : cases) expectSame(grid, reference, box);
}

} // namespace
} // namespace vesk
