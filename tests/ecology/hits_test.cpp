/*
 * Checks how `Ecology::impact` and `Ecology::blast` turn an impulse into broken bonds, pushes and
 * lost health. `impact(index, impulse, applied)` returns whether the hit counted. For a block it
 * breaks weak bonds, and it pushes the block only when the caller has not applied the impulse
 * itself. A tree loses health by its mass. Water that runs out of health is either marked to split
 * or dies. `blast` gives every live organism within 24 m a hit and sends it down these same paths.
 * Each case builds a fresh `Ecology` and reads its counters `deaths` and `bondsBroken` afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "eco_world.h"

namespace vesk {
namespace {

using testing::block;
using testing::bond;
using testing::ofKind;

// Used to feed impacts and blasts with impulses and strengths that are not finite.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A bond breaks when the impulse size exceeds its strength / 60, so 1800 holds at 30.0 and breaks
// at 30.1. Only active bonds that are not matter bonds and have the block's id at either end are
// tested.
TEST(Impact, BreaksTheBondsOfABlockAboveAStrengthOverSixty)
{
    // Strength 1800 holds up to 30 N s.
    for (double const s : {30.0, 30.1}) {
        Ecology ecology;
        // Breaking a bond sets the block's `cooldownUntil` to `elapsed` + 0.5, here 7.5.
        ecology.elapsed = 7.0;
        ecology.organisms = {block(1, {}), block(2, {3.0, 0.0, 0.0})};
        ecology.bonds = {
            bond(1, 2, 1800.0),       // starts at the block
            bond(2, 1, 1800.0),       // ends at it
            bond(2, 1, 1800.0, true), // a matter piece whose id equals the block's
            bond(1, 2, 1900.0),       // strong enough
            bond(2, 2, 1.0),          // not the block's
        };
        // A strength of 1 would break under any hit, so this bond raising `bondsBroken` above 2
        // would show that inactive bonds were being tested again.
        ecology.bonds.push_back(bond(1, 2, 1.0));
        ecology.bonds.back().active = false; // broken already: not counted again
        // The comparison is strict: 30.0 equals 1800 / 60 and holds.
        bool const breaks = s > 30.0;

        EXPECT_TRUE(ecology.impact(0, {0.0, s, 0.0}, true));
        EXPECT_EQ(ecology.bonds[0].active, !breaks) << s;
        EXPECT_EQ(ecology.bonds[1].active, !breaks) << s;
        EXPECT_TRUE(ecology.bonds[2].active);
        EXPECT_TRUE(ecology.bonds[3].active);
        EXPECT_TRUE(ecology.bonds[4].active);
        // Only the first two bonds meet every condition, so at most two breaks are counted.
        EXPECT_EQ(ecology.bondsBroken, breaks ? 2u : 0u);
        // The cooldown is set only when something broke; at 30.0 it stays 0.
        EXPECT_EQ(ecology.organisms[0].cooldownUntil, breaks ? 7.5 : 0.0);
        // Applied by the caller: the velocity is left alone, and a block has no health to lose.
        EXPECT_EQ(ecology.organisms[0].velocity, Vec3{});
        EXPECT_EQ(ecology.organisms[0].health, 100.0);
        // The block at the other end of a broken bond gets no cooldown.
        EXPECT_EQ(ecology.organisms[1].cooldownUntil, 0.0);
    }
}

// With `applied` false the velocity changes by impulse / mass: (8, 0, -4) / 80 = (0.1, 0, -0.05).
// With `applied` true, the same call leaves the velocity as it was.
TEST(Impact, PushesABlockUnlessTheCallerDidAlready)
{
    Ecology ecology;
    ecology.organisms = {block(1, {}, {0.5, 0.5, 0.5})}; // 80 kg
    EXPECT_TRUE(ecology.impact(0, {8.0, 0.0, -4.0}, false));
    EXPECT_EQ(ecology.organisms[0].velocity, (Vec3{0.1, 0.0, -0.05}));
    EXPECT_TRUE(ecology.impact(0, {8.0, 0.0, -4.0}, true));
    EXPECT_EQ(ecology.organisms[0].velocity, (Vec3{0.1, 0.0, -0.05}));
}

TEST(Impact, WearsDownATreeByItsMass)
{
    // Half extents 0.5: 80 kg.
    struct Case {
        bool applied;
        double health;
    };
    // When applied, this hit of 96 costs 10 health. Otherwise it costs 100 s / (5 sqrt(m) + 12) =
    // 9600 / 56.72 ≈ 169.3, which takes health below zero, so the tree dies and `deaths` becomes
    // 1.
    for (Case const c : {Case{true, 90.0}, Case{false, 100.0 - 9600.0 / (5.0 * std::sqrt(80.0) + 12.0)}}) {
        Ecology ecology;
        ecology.organisms = {ofKind(LifeKind::Tree, 1, {}, {0.5, 0.5, 0.5})};
        EXPECT_TRUE(ecology.impact(0, {0.0, 0.0, 96.0}, c.applied));
        Organism const& tree = ecology.organisms[0];
        EXPECT_NEAR(tree.health, c.health, 1e-9) << c.applied;
        EXPECT_EQ(tree.alive, c.health > 0.0);
        EXPECT_EQ(ecology.deaths, c.health > 0.0 ? 0u : 1u);
        EXPECT_EQ(tree.velocity, Vec3{}); // only blocks are pushed
    }
}

// At health 0.5 the huge hit ends the water's health. Generation 0 or 1 with x and z half extents
// of at least 0.25 sets `fractureMark` and keeps the water alive. Generation 2, either extent 0.2,
// or a tree dies and is counted instead.
TEST(Impact, WaterOutOfHealthSplitsWhileLargeAndYoungElseDies)
{
    struct Case {
        LifeKind kind;
        std::uint32_t generation;
        Vec3 half;
        bool marked;
    };
    Case const cases[] = {
        {LifeKind::Water, 1, {2.0, 1.0, 2.0}, true},
        {LifeKind::Water, 0, {0.25, 1.0, 0.25}, true},
        {LifeKind::Water, 2, {2.0, 1.0, 2.0}, false},
        {LifeKind::Water, 1, {0.2, 1.0, 2.0}, false},
        {LifeKind::Water, 1, {2.0, 1.0, 0.2}, false},
        {LifeKind::Tree, 0, {2.0, 1.0, 2.0}, false},
    };
    for (Case const& c : cases) {
        Ecology ecology;
        ecology.organisms = {ofKind(c.kind, 1, {}, c.half)};
        ecology.organisms[0].generation = c.generation;
        ecology.organisms[0].health = 0.5;
        EXPECT_TRUE(ecology.impact(0, {1e6, 0.0, 0.0}, true));
        Organism const& o = ecology.organisms[0];
        EXPECT_EQ(o.fractureMark, c.marked) << c.generation << " " << c.half.x << " " << c.half.z;
        EXPECT_EQ(o.alive, c.marked);
        EXPECT_EQ(ecology.deaths, c.marked ? 0u : 1u);
    }
}

// Each case must return false and change nothing, for all three kinds: an index past the list, a
// dead organism, a size as small as 9e-7, a non-finite component, or components whose squares
// overflow so that the size becomes infinite.
TEST(Impact, RefusesWhatItCannotApply)
{
    struct Case {
        std::uint64_t index;
        bool alive;
        Vec3 impulse;
    };
    Case const cases[] = {
        {1, true, {100.0, 0.0, 0.0}},  // past the list
        {0, false, {100.0, 0.0, 0.0}}, // dead
        {0, true, {9e-7, 0.0, 0.0}},   // too small
        // Not finite: nothing may turn NaN.
        {0, true, {nan, 0.0, 0.0}},
        {0, true, {0.0, inf, 0.0}},
        {0, true, {0.0, 0.0, -inf}},
        {0, true, {1e200, 1e200, 0.0}}, // finite parts, infinite size
    };
    for (LifeKind const kind : {LifeKind::Block, LifeKind::Tree, LifeKind::Water}) {
        for (Case const& c : cases) {
            Ecology ecology;
            ecology.organisms = {ofKind(kind, 1, {}, {1.0, 1.0, 1.0})};
            ecology.organisms[0].alive = c.alive;
            // With health this low and a bond of strength 0, any hit that slipped through would
            // visibly kill the organism or break the bond.
            ecology.organisms[0].health = 1e-9; // any counted hit would end it
            ecology.bonds = {bond(1, 2, 0.0)};
            EXPECT_FALSE(ecology.impact(c.index, c.impulse, false)) << c.impulse.x << " " << c.impulse.y;
            Organism const& o = ecology.organisms[0];
            EXPECT_EQ(o.velocity, Vec3{});
            EXPECT_EQ(o.health, 1e-9);
            EXPECT_EQ(o.alive, c.alive);
            EXPECT_FALSE(o.fractureMark);
            EXPECT_TRUE(ecology.bonds[0].active);
            EXPECT_EQ(ecology.deaths, 0u);
            EXPECT_EQ(ecology.bondsBroken, 0u);
        }
    }
}

// The hit size is strength / (d² + 1) for distance d below 24 m; at exactly 24 m nothing is hit.
// For example, (3, 0, 4) gives d = 5 and a size of 10 / 26.
TEST(Blast, HitsBySizeStrengthOverDistanceSquaredPlusOneWithin24Metres)
{
    // Trees of 80 kg lose 100 s / (5 sqrt(80) + 12) health for a hit of size s.
    double const k = 5.0 * std::sqrt(80.0) + 12.0;
    struct Case {
        Vec3 at;
        double size; // 0: not hit
    };
    Case const cases[] = {
        {{0.0, 0.0, 0.0}, 10.0},
        {{3.0, 0.0, 4.0}, 10.0 / 26.0},
        {{0.0, -2.0, 0.0}, 10.0 / 5.0},
        {{0.0, 0.0, 23.999}, 10.0 / (23.999 * 23.999 + 1.0)},
        {{0.0, 24.0, 0.0}, 0.0},
        {{24.0, 0.0, 0.0}, 0.0},
        {{30.0, 0.0, 0.0}, 0.0},
    };
    Ecology ecology;
    for (Case const& c : cases)
        ecology.organisms.push_back(
            ofKind(LifeKind::Tree, static_cast<std::uint32_t>(ecology.organisms.size() + 1), c.at, {0.5, 0.5, 0.5}));
    ecology.blast({}, 10.0);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(ecology.organisms[i].health, 100.0 - 100.0 * cases[i].size / k, 1e-9) << i;
}

// A block 2 m from a blast of 640 gets 640 / 5 = 128 N s, and one at the centre gets the full 640.
// The dead block and the block 25 m out do not move. Both bonds break because each has a hit block
// at one end, even though their other end lies out of range.
TEST(Blast, PushesBlocksByTheSameSizeAndPassesTheDeadBy)
{
    Ecology ecology;
    ecology.organisms = {block(1, {2.0, 0.0, 0.0}), block(2, {}), block(3, {0.0, 1.0, 0.0}),
                         block(4, {0.0, 0.0, 25.0})};
    ecology.organisms[2].alive = false;
    ecology.bonds = {bond(1, 4, 60.0 * 0.59), bond(2, 4, 60.0 * 0.59)}; // 5.9 N s holds
    ecology.blast({}, 8.0 * 80.0);
    double const expected[] = {8.0 * 80.0 / 5.0, 8.0 * 80.0};
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(length(ecology.organisms[i].velocity) * 80.0, expected[i], 1e-9) << i;
    EXPECT_EQ(ecology.organisms[2].velocity, Vec3{});
    EXPECT_EQ(ecology.organisms[3].velocity, Vec3{});
    EXPECT_FALSE(ecology.bonds[0].active);
    EXPECT_FALSE(ecology.bonds[1].active);

    // A blast of no strength or of an undefined one changes nothing.
    for (double const q : {0.0, nan, inf}) {
        Ecology calm;
        calm.organisms = {block(1, {1.0, 0.0, 0.0}), ofKind(LifeKind::Tree, 2, {}, {0.5, 0.5, 0.5})};
        calm.blast({}, q);
        EXPECT_EQ(calm.organisms[0].velocity, Vec3{}) << q;
        EXPECT_EQ(calm.organisms[1].health, 100.0) << q;
    }
}

} // namespace
} // namespace vesk
