#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "earth/hash.h"
#include "physics/face_contact.h"
#include "physics/physics.h"
#include "world_pieces.h"

namespace vesk {
namespace {

using testing::block;

TEST(Blast, PieceAtTheCentreIsPushedStraightUpWithItsMassCappedAt120)
{
    struct Case {
        double half;
        double pushedMass;
    };
    for (Case const c : {Case{0.5, 120.0}, Case{0.2, 76.8}}) {
        Physics world;
        world.add(block({3.0, 4.0, 5.0}, {c.half, c.half, c.half}));
        world.time = 20.0;
        world.refreshTopology();
        ASSERT_TRUE(world.frozen);
        world.blast({3.0, 4.0, 5.0}, 2.0, 3.0);
        MatterPiece const& piece = world.pieces[0];
        double const magnitude = std::sqrt(2.0 * c.pushedMass * 2.0);
        EXPECT_NEAR(piece.velocity.y, magnitude / piece.mass, 1e-12) << c.half;
        EXPECT_EQ(piece.velocity.x, 0.0);
        EXPECT_EQ(piece.velocity.z, 0.0);
        EXPECT_NEAR(world.lastImpactImpulse, magnitude, 1e-12);
        EXPECT_FALSE(world.frozen); // every blow of a blast opens the window
        EXPECT_EQ(world.motionDeadline, 30.0);
        EXPECT_EQ(world.piecesSplit, 0u);
    }
}

TEST(Blast, EnergyIsSharedByDistanceAndPushesAway)
{
    // Faces at 1 and 3 from the centre: weights 1/4 and 1/16, so the nearer
    // piece takes 0.8 of the energy and the farther 0.2; the third piece
    // lies beyond the radius.
    Physics world;
    world.add(block({1.5, 0.0, 0.0}));
    world.add(block({0.0, 0.0, -3.5}));
    world.add(block({0.0, 6.0, 0.0}));
    world.refreshTopology();
    world.blast({}, 10.0, 4.0);
    EXPECT_NEAR(world.pieces[0].velocity.x, std::sqrt(240.0 * 8.0) / 1200.0, 1e-12);
    EXPECT_NEAR(world.pieces[1].velocity.z, -std::sqrt(240.0 * 2.0) / 1200.0, 1e-12);
    EXPECT_NEAR(world.pieces[0].velocity.y, 0.0, 1e-15);
    EXPECT_EQ(world.pieces[2].velocity, Vec3{});
    EXPECT_EQ(world.sounds.size(), 2u);
}

TEST(Blast, PieceSplitByAnEarlierBlowOfTheSameBlastTakesNoBlow)
{
    // Two bonded cubes with the blast on their shared face: the first blow
    // reaches both along the bond and splits both, so only one blow lands.
    Physics world;
    world.add(block({-0.5, 0.0, 0.0}));
    world.add(block({0.5, 0.0, 0.0}));
    world.connectNew(1);
    world.blast({0.0, 0.0, 0.0}, 4e6, 1.0);
    EXPECT_FALSE(world.pieces[0].alive);
    EXPECT_FALSE(world.pieces[1].alive);
    EXPECT_EQ(world.sounds.size(), 1u);
    EXPECT_NEAR(world.lastImpactImpulse, std::sqrt(2.0 * 120.0 * 2e6), 1e-6);
    EXPECT_TRUE(world.validate());
}

// The blows of a blast, each applied as an impact of its own, as every blow
// of a blast once was: each refreshes the whole topology.
void blowByBlow(Physics& world, Vec3 center, double energy, double radius)
{
    std::vector<std::pair<std::uint32_t, double>> targets;
    double sum = 0.0;
    for (std::uint32_t id : world.query(Box{center - Vec3{radius, radius, radius}, center + Vec3{radius, radius, radius}})) {
        double const d = boxDistance(center, world.pieces[id - 1]);
        if (d > radius) continue;
        targets.push_back({id, 1.0 / ((d + 1.0) * (d + 1.0))});
        sum += targets.back().second;
    }
    for (auto const& [id, weight] : targets) {
        MatterPiece const piece = world.pieces[id - 1];
        if (!piece.alive) continue;
        Vec3 const h = piece.halfExtents;
        Vec3 const l = piece.orientation.conjugate().rotate(center - piece.center);
        Vec3 const nearest{std::clamp(l.x, -h.x, h.x), std::clamp(l.y, -h.y, h.y), std::clamp(l.z, -h.z, h.z)};
        Vec3 const away = piece.center - center;
        Vec3 const direction = length(away) > 1e-9 ? away / length(away) : Vec3{0, 1, 0};
        double const share = energy * weight / std::max(sum, 1e-20);
        double const magnitude = std::sqrt(2.0 * std::min(piece.mass, 120.0) * share);
        world.impact(id, Impact{piece.center + piece.orientation.rotate(nearest), direction * magnitude, share, 0.001,
                                0.01, 1.4, true});
    }
}

// Every bit of the world's state that a blast can change.
std::uint64_t digest(Physics const& world)
{
    std::uint64_t value = 0xcbf29ce484222325u;
    auto add = [&value](void const* data, std::size_t size) {
        auto const* bytes = static_cast<unsigned char const*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= bytes[i];
            value *= 0x100000001b3u;
        }
    };
    auto number = [&add](auto v) { add(&v, sizeof v); };
    auto vec = [&number](Vec3 v) {
        number(v.x);
        number(v.y);
        number(v.z);
    };
    for (MatterPiece const& p : world.pieces) {
        vec(p.center);
        vec(p.velocity);
        vec(p.angularVelocity);
        vec(p.halfExtents);
        number(p.orientation.w);
        number(p.orientation.x);
        number(p.orientation.y);
        number(p.orientation.z);
        number(p.mass);
        number(p.stress);
        number(p.touchedAt);
        number(p.bondableAfter);
        number(p.assembly);
        number(p.generation);
        number(static_cast<int>(p.alive) + 2 * p.anchored + 4 * p.supported + 8 * p.asleep);
    }
    for (Bond const& b : world.bonds) {
        number(b.first);
        number(b.second);
        number(b.area);
        number(b.stress);
        vec(b.point);
        vec(b.normal);
        number(static_cast<int>(b.intact));
    }
    for (Assembly const& a : world.assemblies) {
        for (std::uint32_t m : a.members) number(m);
        vec(a.center);
        vec(a.velocity);
        vec(a.angularVelocity);
        vec(a.inertia);
        number(a.mass);
        number(a.restTime);
        number(a.activeSince);
        number(static_cast<int>(a.asleep));
    }
    for (std::vector<std::uint64_t> const& list : world.adjacency) {
        number(list.size());
        for (std::uint64_t b : list) number(b);
    }
    std::vector<std::uint64_t> pairs(world.brokenPairs.begin(), world.brokenPairs.end());
    std::sort(pairs.begin(), pairs.end());
    for (std::uint64_t key : pairs) number(key);
    for (CollisionSound const& sound : world.sounds) {
        vec(sound.position);
        number(sound.strength);
    }
    number(world.pieces.size());
    number(world.bonds.size());
    number(world.bondsBroken);
    number(world.piecesSplit);
    number(world.impulseToBodies);
    number(world.impulseToGround);
    number(world.lastImpactImpulse);
    number(static_cast<int>(world.impactExhausted) + 2 * world.frozen + 4 * world.topologyDirty);
    number(world.motionDeadline);
    return value;
}

// A bonded block of n × n × n cubes of 2 m: a rock mass whose every cube
// (and so every splinter) is anchored, a block standing on its anchored
// bottom layer, or a heap in which a random half is anchored and the rest
// lies loose, some of it moving.
Physics bondedBlock(int n, int kind)
{
    Physics world;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                MatterPiece piece = block({2.0 * x + 1.0, 2.0 * y + 1.0, 2.0 * z + 1.0}, {1.0, 1.0, 1.0});
                auto const seed = static_cast<std::uint32_t>(x + 16 * y + 256 * z);
                piece.anchored = kind == 0 || y == 0 || (kind == 2 && randomUnit(seed) < 0.5);
                if (kind != 1) piece.anchorHeight = 1e20;
                if (kind == 2 && !piece.anchored) piece.velocity = {randomUnit(seed + 999) - 0.5, 0, 0};
                piece.asleep = kind != 2;
                world.add(piece);
            }
    world.connectNew(1);
    return world;
}

// A blast without a finite place, energy and reach, or without energy or
// reach above 0, changes nothing: an endless energy or reach would split the
// world for seconds.
TEST(Blast, RefusesAnEmptyOrUndefinedBlast)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    Vec3 const middle{2.0, 2.0, 2.0};
    struct Case {
        Vec3 center;
        double energy, radius;
    };
    for (Case const c : {Case{middle, 100.0, 0.0}, Case{middle, 0.0, 5.0}, Case{middle, -1.0, 5.0},
                         Case{middle, 100.0, -1.0}, Case{middle, nan, 5.0}, Case{middle, 100.0, nan},
                         Case{middle, inf, 5.0}, Case{middle, 100.0, inf}, Case{middle, inf, inf},
                         Case{middle, -inf, 5.0}, Case{middle, 100.0, -inf}, Case{{inf, 2.0, 2.0}, 100.0, 5.0},
                         Case{{2.0, nan, 2.0}, 100.0, 5.0}, Case{{2.0, 2.0, -inf}, 100.0, inf}}) {
        Physics world = bondedBlock(2, 2);
        std::uint64_t const before = digest(world);
        world.blast(c.center, c.energy, c.radius);
        EXPECT_EQ(digest(world), before) << c.center.x << " " << c.center.y << " " << c.center.z << " " << c.energy
                                         << " " << c.radius;
    }
    // The same world takes a finite blast.
    Physics world = bondedBlock(2, 2);
    std::uint64_t const before = digest(world);
    world.blast(middle, 100.0, 5.0);
    EXPECT_NE(digest(world), before);
}

// A blast's blows after the first update grid, bonds and topology for what
// each changed, instead of walking the world each time: the outcome is the
// same bit for bit as blow after blow on their own, and on a rock mass the
// whole topology is walked once, however many blows land.
TEST(Blast, LaterBlowsUpdateOnlyWhatTheyChangedWithTheSameOutcome)
{
    struct Case {
        char const* name;
        int kind;
        double energy;
    } const cases[] = {
        {"rock mass", 0, 3e5},
        {"standing block", 1, 3e5},
        {"heap, partly loose", 2, 3e5},
    };
    for (Case const& c : cases) {
        Physics blasted = bondedBlock(4, c.kind);
        Physics blown = blasted;
        std::uint64_t const before = blasted.topologyWork();
        blasted.blast({4.0, 4.0, 4.0}, c.energy, 7.0);
        blowByBlow(blown, {4.0, 4.0, 4.0}, c.energy, 7.0);
        EXPECT_GT(blasted.piecesSplit, 300u) << c.name;
        EXPECT_EQ(blasted.pieces.size(), blown.pieces.size()) << c.name;
        EXPECT_EQ(blasted.bonds.size(), blown.bonds.size()) << c.name;
        EXPECT_EQ(digest(blasted), digest(blown)) << c.name;
        EXPECT_TRUE(blasted.validate()) << c.name;
        // The grids agree as well.
        for (int k = 0; k < 20; ++k) {
            Vec3 const at{k * 0.4, 8.0 - k * 0.3, k * 0.35};
            Box const box{at - Vec3{0.3, 0.3, 0.3}, at + Vec3{0.3, 0.3, 0.3}};
            EXPECT_EQ(blasted.query(box), blown.query(box)) << c.name << " " << k;
        }
        EXPECT_EQ(blasted.gridEntries.size(), blown.gridEntries.size()) << c.name;
        for (std::size_t i = 0; i < blasted.gridEntries.size(); ++i)
            EXPECT_EQ(blasted.gridEntries[i].cells.size(), blown.gridEntries[i].cells.size()) << c.name << " " << i;
        if (c.kind == 0) {
            std::uint64_t const walked = blasted.topologyWork() - before;
            EXPECT_LE(walked, 2 * (blasted.pieces.size() + blasted.bonds.size())) << c.name;
        }
    }
}

} // namespace
} // namespace vesk
