/*
 * Checks the bond springs that Ecology::blockForces applies: how stiffness follows strength, which
 * rest length a bond uses, the push when both ends coincide, breaking under overload or non-finite
 * motion, quiet removal when an end is missing, and the reaction taken by a free matter piece.
 * Each case builds a Spring fixture, runs one step and reads the spring force back from the change
 * in velocity. Starting from rest, that change is the force times stepLength over the block mass.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "block_scene.h"

namespace {

using namespace vesk;
using namespace vesk::testing;

constexpr double half = 0.2;
// Volume 0.4^3 = 0.064 m³ times 80 gives 5.12, the mass every cube in this file is given.
double const blockMass = 8.0 * half * half * half * 80.0; // 5.12

// The stiffness the tests expect for a strength, for example 500 gives 180 (1 + 0.25 ln 2) =
// 211.19; the third case of the stiffness test uses it at 1e12, the level a strength of 1e15 is
// clamped to.
double stiffnessOf(double strength) { return 180.0 * (1.0 + 0.25 * std::log(1.0 + strength / 500.0)); }

// An adhesion block at the origin bonded to a feeding block `distance`
// along x; nothing touches, so only the spring moves them.
struct Spring {
    Ecology ecology;
    Physics physics;

    // The bond's stored offset is the full separation along x; the strength defaults to 1e6 so
    // that the rest-length cases never break.
    explicit Spring(double distance, double strength = 1e6)
    {
        ecology.organisms.push_back(cubeBlock(1, {0.0, 0.0, 0.0}, Ability::Adhesion, half));
        ecology.organisms.push_back(cubeBlock(2, {distance, 0.0, 0.0}, Ability::Feeding, half));
        ecology.bonds.push_back(bondBetween(1, 2, strength, {distance, 0.0, 0.0}));
    }
    Organism& a() { return ecology.organisms[0]; }
    Organism& b() { return ecology.organisms[1]; }
    // One force pass of stepLength with both blocks at rest, so each velocity afterwards comes
    // from this bond alone.
    void run() { ecology.blockForces(physics, {}, stepLength); }
};

TEST(BondSprings, StiffnessGrowsSlowlyWithStrength)
{
    struct {
        double strength;
        double k;
    } const cases[] = {
        {500.0, 211.19162312519754},  // 180 (1 + 0.25 ln 2)
        {400.0, 206.45023059971648},  // 0.5 m2 at the default stickiness
        {1e15, stiffnessOf(1e12)},    // clamped
    };
    for (auto const& c : cases) {
        // A separation of 1.01 with the expected k only fits a stretch of 0.01, which means a rest
        // length of 1.0 for these unchanged blocks.
        Spring s(1.01, c.strength);
        s.run();
        // Two equal masses m give a reduced mass of m / 2.
        double const reduced = blockMass / 2.0;
        // Inverts Δv = k · stretch · reduced · dt / m for k, with the stretch fixed at 0.01.
        double const k = s.a().velocity.x * blockMass / (0.01 * reduced * stepLength);
        EXPECT_NEAR(k, c.k, 1e-6 * c.k) << c.strength;
        // Equal masses take equal and opposite pushes.
        EXPECT_NEAR(s.b().velocity.x, -s.a().velocity.x, 1e-15);
    }
}

TEST(BondSprings, RestLengthComesFromAdhesionEnds)
{
    struct Case {
        char const* name;
        std::function<void(Spring&)> arrange;
        double rest;
        bool toWall = false;
    };
    // A first end with Adhesion and a length sets the rest, or else a second end with Adhesion
    // sets it. With no such end the rest is the length of the stored offset, so {0, 1.3, 0} gives
    // 1.3 and {0, 0, -0.9} gives 0.9.
    Case const cases[] = {
        {"two adhesion ends", [](Spring& s) { s.b().ability = Ability::Adhesion; s.b().naturalLength = 1.4; }, 1.2},
        {"adhesion to a feeding block", [](Spring& s) { s.a().naturalLength = 0.8; }, 0.8},
        {"adhesion to a tree", [](Spring& s) { s.a().naturalLength = 0.8; s.b().kind = LifeKind::Tree; }, 0.8},
        {"adhesion to a wall", [](Spring& s) { s.a().naturalLength = 0.8; }, 0.8, true},
        {"only the second end counts",
         [](Spring& s) { s.a().naturalLength = 0.0; s.b().ability = Ability::Adhesion; s.b().naturalLength = 1.4; }, 1.4},
        {"no adhesion end: the stored offset",
         [](Spring& s) { s.a().ability = Ability::Feeding; s.ecology.bonds[0].offset = {0.0, 1.3, 0.0}; }, 1.3},
        {"adhesion end without length: the stored offset",
         [](Spring& s) { s.a().naturalLength = 0.0; s.ecology.bonds[0].offset = {0.0, 0.0, -0.9}; }, 0.9},
    };
    for (Case const& c : cases) {
        double const rest = c.rest;
        // Every case stretches its spring by 0.01 beyond the expected rest length.
        double const distance = rest + 0.01;
        Spring s(distance);
        c.arrange(s);
        double reduced = blockMass / 2.0;
        // The second organism gives way to a wall piece bonded as matter; with the wall held still
        // the block takes the whole force, so the reduced mass becomes the block's own mass.
        if (c.toWall) {
            s.ecology.organisms.pop_back();
            s.ecology.bonds[0] = bondBetween(1, addWall(s.physics, {distance, 0.0, 0.0}, {half, half, half}), 1e6,
                                             {}, true);
            reduced = blockMass;
        }
        s.b().center.x = distance;
        s.run();
        double const k = stiffnessOf(1e6);
        // Solves the force relation for the rest length: rest = distance − Δv · m / (k · reduced ·
        // dt).
        double const seen = distance - s.a().velocity.x * blockMass / (k * reduced * stepLength);
        EXPECT_NEAR(seen, rest, 1e-9) << c.name;
    }
}

TEST(BondSprings, CoincidentEndsPushAlongX)
{
    // A separation of zero gives the spring no direction of its own; the blocks are still pushed
    // apart along x, a to −x and b to +x, with nothing along y or z.
    Spring s(0.0);
    s.run();
    EXPECT_LT(s.a().velocity.x, 0.0);
    EXPECT_EQ(s.a().velocity.y, 0.0);
    EXPECT_EQ(s.a().velocity.z, 0.0);
    EXPECT_EQ(s.b().velocity.x, -s.a().velocity.x);
}

TEST(BondSprings, OverloadBreaksAndCoolsBothEnds)
{
    // Strength 1.0 fails under a stretch of about 0.5, and a NaN or infinite velocity at one end
    // breaks even a strength of 1e6. Each break removes the bond, counts it once and holds both
    // ends until elapsed + 0.5, and a is left unpushed.
    struct {
        char const* name;
        double strength;
        Vec3 velocityB;
    } const cases[] = {
        {"too strong", 1.0, {}},
        {"not a number", 1e6, {std::nan(""), 0.0, 0.0}},
        {"infinite", 1e6, {std::numeric_limits<double>::infinity(), 0.0, 0.0}},
    };
    for (auto const& c : cases) {
        Spring s(1.5, c.strength);
        s.ecology.elapsed = 3.0;
        s.b().velocity = c.velocityB;
        s.run();
        EXPECT_TRUE(s.ecology.bonds.empty()) << c.name;
        EXPECT_EQ(s.ecology.bondsBroken, 1u) << c.name;
        EXPECT_EQ(s.a().cooldownUntil, 3.5) << c.name;
        EXPECT_EQ(s.b().cooldownUntil, 3.5) << c.name;
        EXPECT_EQ(s.a().velocity.x, 0.0) << c.name;
    }

    // A matter end: only the organism cools.
    Spring m(1.5, 1.0);
    // With the second organism gone, the wall piece becomes the bond's matter end; only the
    // organism's cooldown is checked, at 2.0 + 0.5.
    m.ecology.organisms.pop_back();
    m.ecology.bonds[0] = bondBetween(1, addWall(m.physics, {1.5, 0.0, 0.0}, {half, half, half}), 1.0, {}, true);
    m.ecology.elapsed = 2.0;
    m.run();
    EXPECT_TRUE(m.ecology.bonds.empty());
    EXPECT_EQ(m.ecology.bondsBroken, 1u);
    EXPECT_EQ(m.a().cooldownUntil, 2.5);
}

TEST(BondSprings, MissingEndLetsGoQuietly)
{
    struct Case {
        char const* name;
        std::function<void(Spring&)> arrange;
    };
    // Unknown organism ids, dead organisms, piece ids 0 or past the list, and dead pieces all
    // count as a missing end (piece ids index pieces at id − 1).
    Case const cases[] = {
        {"second id unknown", [](Spring& s) { s.ecology.bonds[0].second = 99; }},
        {"first id unknown", [](Spring& s) { s.ecology.bonds[0].first = 99; }},
        {"second dead", [](Spring& s) { s.b().alive = false; }},
        {"first dead", [](Spring& s) { s.a().alive = false; }},
        {"piece past the list", [](Spring& s) { s.ecology.bonds[0] = bondBetween(1, 5, 1.0, {}, true); }},
        {"piece 0", [](Spring& s) { s.ecology.bonds[0] = bondBetween(1, 0, 1.0, {}, true); }},
        {"piece dead",
         [](Spring& s) {
             std::uint32_t const id = addWall(s.physics, {1.5, 0.0, 0.0}, {half, half, half});
             s.physics.pieces[id - 1].alive = false;
             s.ecology.bonds[0] = bondBetween(1, id, 1.0, {}, true);
         }},
    };
    for (Case const& c : cases) {
        Spring s(1.5, 1.0); // would break if both ends were there
        c.arrange(s);
        s.run();
        EXPECT_TRUE(s.ecology.bonds.empty()) << c.name;
        // A bond dropped for a missing end is not counted as broken, starts no cooldown and
        // applies no force.
        EXPECT_EQ(s.ecology.bondsBroken, 0u) << c.name;
        EXPECT_EQ(s.a().cooldownUntil, 0.0) << c.name;
        EXPECT_EQ(s.b().cooldownUntil, 0.0) << c.name;
        EXPECT_EQ(s.a().velocity.x, 0.0) << c.name;
    }
}

TEST(BondSprings, FreePieceTakesTheReactionAtTheBlockCentre)
{
    Spring s(1.01);
    s.ecology.organisms.pop_back();
    // The final false gives a wall piece that can move, unlike the fixed walls of the other tests.
    std::uint32_t const id = addWall(s.physics, {1.01, 0.0, 0.0}, {half, half, half}, false);
    s.physics.refreshTopology();
    s.ecology.bonds[0] = bondBetween(1, id, 1e6, {}, true);
    double const pieceMass = s.physics.pieces[id - 1].mass;
    s.run();
    // Block and piece share the force through their combined reduced mass, 1 / (1/mBlock +
    // 1/mPiece).
    double const reduced = 1.0 / (1.0 / blockMass + 1.0 / pieceMass);
    double const f = stiffnessOf(1e6) * 0.01 * reduced;
    // The block's change is the spring force at the 0.01 stretch, times stepLength over the block
    // mass; the piece is pulled the opposite way, toward −x.
    EXPECT_NEAR(s.a().velocity.x, f * stepLength / blockMass, 1e-12);
    EXPECT_LT(s.physics.pieces[id - 1].velocity.x, 0.0);
}

} // namespace
