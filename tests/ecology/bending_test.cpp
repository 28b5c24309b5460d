#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "block_scene.h"

namespace {

using namespace vesk;
using namespace vesk::testing;

constexpr double pi = 3.14159265358979323846;
constexpr double half = 0.2;
double const blockMass = 8.0 * half * half * half * 80.0;
// Short enough that the damping of one pair barely changes the next.
constexpr double dt = 1e-6;

// An adhesion block at the origin bonded to feeding blocks at the given
// places, all at its rest length 1 so that the springs stay slack.
struct Star {
    Ecology ecology;
    Physics physics;

    explicit Star(std::vector<Vec3> const& ends, double strength = 1e9)
    {
        ecology.organisms.push_back(cubeBlock(1, {}, Ability::Adhesion, half));
        for (std::size_t i = 0; i < ends.size(); ++i) {
            auto const id = static_cast<std::uint32_t>(i + 2);
            ecology.organisms.push_back(cubeBlock(id, ends[i], Ability::Feeding, half));
            ecology.bonds.push_back(bondBetween(1, id, strength, ends[i]));
        }
    }
    Organism& center() { return ecology.organisms[0]; }
    Organism& end(std::size_t i) { return ecology.organisms[i + 1]; }
    void run(double step = dt) { ecology.blockForces(physics, {}, step); }
};

void expectNear(Vec3 a, Vec3 b, double tolerance, char const* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST(Bending, OneBondIsNotBent)
{
    Star s({{1.0, 0.0, 0.0}});
    s.run();
    EXPECT_EQ(s.center().velocity, Vec3{});
    EXPECT_EQ(s.end(0).velocity, Vec3{});
}

TEST(Bending, EveryPairShareTheStiffness)
{
    // Two ends at 90 degrees, rest angle 120: the ends are pushed apart.
    double const q2 = 16.0 * blockMass * (pi / 2.0 - 2.0 * pi / 3.0);
    Star two({{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}});
    two.run();
    double const v2 = q2 * dt / blockMass;
    expectNear(two.end(0).velocity, {0.0, v2, 0.0}, 1e-5 * std::fabs(v2), "two ends, first");
    expectNear(two.end(1).velocity, {v2, 0.0, 0.0}, 1e-5 * std::fabs(v2), "two ends, second");
    expectNear(two.center().velocity, {-v2, -v2, 0.0}, 1e-5 * std::fabs(v2), "two ends, centre");

    // Three ends along the axes bend three pairs, each with half the
    // stiffness: every end is pushed away from the two others.
    Star three({{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}});
    three.run();
    double const v3 = v2 / 2.0;
    double const tolerance = 1e-4 * std::fabs(v3);
    expectNear(three.end(0).velocity, {0.0, v3, v3}, tolerance, "three ends, x");
    expectNear(three.end(1).velocity, {v3, 0.0, v3}, tolerance, "three ends, y");
    expectNear(three.end(2).velocity, {v3, v3, 0.0}, tolerance, "three ends, z");
    // The forces of a pair cancel: momentum is kept.
    Vec3 total = three.center().velocity;
    for (std::size_t i = 0; i < 3; ++i)
        total += three.end(i).velocity;
    expectNear(total, {}, 1e-12, "momentum");
}

TEST(Bending, StraightArmsBendAboutAFallbackAxis)
{
    struct {
        double tilt; // of the line of the two ends from the vertical, degrees
        Vec3 first;  // direction the first end is pushed
    } const cases[] = {
        {90.0, {0.0, 1.0, 0.0}}, // along x: about u1 x y = +z
        {30.0, {-std::cos(pi / 6.0), std::sin(pi / 6.0), 0.0}},
        {20.0, {std::cos(pi / 9.0), -std::sin(pi / 9.0), 0.0}}, // within 25.8 degrees: about u1 x x
        {0.0, {1.0, 0.0, 0.0}},
    };
    for (auto const& c : cases) {
        double const t = c.tilt * pi / 180.0;
        Vec3 const u{std::sin(t), std::cos(t), 0.0};
        Star s({u, -u});
        s.run();
        Vec3 const v = s.end(0).velocity;
        double const expected = 16.0 * blockMass * (pi - 2.0 * pi / 3.0) * dt / blockMass;
        expectNear(v, expected * c.first, 1e-6 * expected, "first end");
        expectNear(s.end(1).velocity, expected * c.first, 1e-6 * expected, "second end");
    }
}

TEST(Bending, OverloadOrNonFiniteDriveBreaksOneBond)
{
    double const inf = std::numeric_limits<double>::infinity();
    struct {
        char const* name;
        double angle;
        double stiffness;
        double strength1;
        double strength2;
        std::uint32_t kept; // id of the end whose bond survives
    } const cases[] = {
        {"first too strong", 2.0943951023931953, 16.0, 1e-3, 1e9, 3},
        {"second too strong", 2.0943951023931953, 16.0, 1e9, 1e-3, 2},
        {"rest angle not a number", std::nan(""), 16.0, 1e9, 1e9, 3},
        {"infinite stiffness", 2.0943951023931953, inf, 1e9, 1e9, 3},
    };
    for (auto const& c : cases) {
        Star s({{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}});
        s.ecology.elapsed = 4.0;
        s.center().angle = c.angle;
        s.center().angularStiffness = c.stiffness;
        s.ecology.bonds[0].strength = c.strength1;
        s.ecology.bonds[1].strength = c.strength2;
        s.run(stepLength);
        ASSERT_EQ(s.ecology.bonds.size(), 1u) << c.name;
        EXPECT_EQ(s.ecology.bonds[0].second, c.kept) << c.name;
        EXPECT_EQ(s.ecology.bondsBroken, 1u) << c.name;
        for (std::size_t i = 0; i < 3; ++i) {
            Organism const& o = s.ecology.organisms[i];
            EXPECT_EQ(o.cooldownUntil, 4.5) << c.name << " organism " << i;
            EXPECT_EQ(o.velocity, Vec3{}) << c.name << " organism " << i;
        }
    }
}

TEST(Bending, MatterEndsTakeTheirForceAsAnImpulse)
{
    // Two free pieces as ends: the block moves, and so do the pieces.
    Star s({});
    std::uint32_t const p1 = addWall(s.physics, {1.0, 0.0, 0.0}, {half, half, half}, false);
    std::uint32_t const p2 = addWall(s.physics, {0.0, 1.0, 0.0}, {half, half, half}, false);
    s.physics.refreshTopology();
    s.ecology.bonds.push_back(bondBetween(1, p1, 1e9, {}, true));
    s.ecology.bonds.push_back(bondBetween(1, p2, 1e9, {}, true));
    s.run(stepLength);
    EXPECT_GT(s.center().velocity.x, 0.0);
    EXPECT_GT(s.center().velocity.y, 0.0);
    EXPECT_LT(s.physics.pieces[p1 - 1].velocity.y, 0.0);
    EXPECT_LT(s.physics.pieces[p2 - 1].velocity.x, 0.0);
}

} // namespace
