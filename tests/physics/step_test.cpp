/*
 * Checks Physics::step: rejected time steps, the closed motion window, integration against
 * closed-form solutions with drag, spin drag, pushes from external colliders and their impulse
 * records, a landing and its sound, gravity validation, and determinism. Determinism is tested
 * twice. One test compares two runs of the same pile field by field with memcmp. The other replays
 * a turning container of 350 cubes, folds the state into an FNV-1a digest after every step and
 * compares it with a recorded value. TurningPile::step has to turn the walls and call
 * refreshTopology before every world.step, as its driver would.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "earth/hash.h"
#include "physics/physics.h"
#include "step_world.h"

namespace vesk {
namespace {

using testing::block;
using testing::cube;
using testing::frictionless;

constexpr double tick = 1.0 / 60.0;

TEST(Step, RefusesTimeStepsThatAreNotFinitePositive)
{
    // Zero, negative, infinite and NaN steps must all leave time, pieces and sounds untouched, yet
    // the externalImpulses list is still emptied.
    double const cases[] = {0.0, -tick, std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    for (double dt : cases) {
        Physics world;
        world.add(cube({0, 5, 0}, {1, 0, 0}));
        world.refreshTopology();
        world.externalImpulses.push_back({7, {1, 0, 0}, 1.0});
        world.sounds.push_back({});
        world.step(dt);
        EXPECT_TRUE(world.externalImpulses.empty()) << dt;
        EXPECT_EQ(world.time, 0.0) << dt;
        EXPECT_EQ(world.sounds.size(), 1u) << dt;
        EXPECT_EQ(world.pieces[0].center, (Vec3{0, 5, 0})) << dt;
        EXPECT_EQ(world.pieces[0].velocity, (Vec3{1, 0, 0})) << dt;
    }
}

TEST(Step, ClosedWindowOnlyAdvancesTime)
{
    Physics world;
    world.add(cube({0, 5, 0}, {1, 0, 0}));
    world.colliders.push_back({3, block({0.9, 5, 0}, {0.5, 0.5, 0.5})});
    // A deadline of 0 closes the motion window at once. The step then only advances time, clears
    // sounds and impulses, sets frozen and zeroes the cube's velocity, and the overlapping
    // collider pushes nothing.
    world.motionDeadline = 0.0;
    world.sounds.push_back({});
    world.step(tick);
    EXPECT_EQ(world.time, tick);
    EXPECT_TRUE(world.sounds.empty());
    EXPECT_TRUE(world.externalImpulses.empty());
    EXPECT_TRUE(world.frozen);
    EXPECT_EQ(world.pieces[0].center, (Vec3{0, 5, 0}));
    EXPECT_EQ(world.pieces[0].velocity, (Vec3{}));
    world.step(tick);
    EXPECT_EQ(world.time, tick + tick);
    EXPECT_EQ(world.pieces[0].center, (Vec3{0, 5, 0}));
}

// dv/dt = g - k v solved in long double.
long double fallPosition(long double x0, long double v0, long double g, long double k, long double t)
{
    // For constant g and drag k: x(t) = x0 + (v0 - g/k)(1 - e^(-kt))/k + (g/k)t. long double keeps
    // the reference more precise than the double being tested.
    return x0 + (v0 - g / k) * (1.0L - std::exp(-k * t)) / k + g / k * t;
}

long double fallVelocity(long double v0, long double g, long double k, long double t)
{
    return g / k + (v0 - g / k) * std::exp(-k * t);
}

TEST(Step, IntegrationFollowsTheExactSolutionWithDrag)
{
    Physics world;
    world.add(cube({0, 100, 0}, {3, 12, -2}));
    world.refreshTopology();
    // Copied by value, because the steps overwrite the assembly.
    Assembly const start = world.assemblies[0];
    int const steps = 120;
    for (int i = 0; i < steps; ++i) world.step(tick);
    long double const t = static_cast<long double>(world.time);
    // The test takes the default linearDrag to be 0.12 and gravity along -y.
    long double const k = 0.12L;
    long double const g = -9.80665L;
    Assembly const& end = world.assemblies[0];
    // Tolerances near 1e-10 after 120 steps require each step to match the exact drag solution,
    // not an Euler approximation.
    EXPECT_NEAR(end.center.x, static_cast<double>(fallPosition(start.center.x, start.velocity.x, 0, k, t)), 1e-10);
    EXPECT_NEAR(end.center.y, static_cast<double>(fallPosition(start.center.y, start.velocity.y, g, k, t)), 1e-10);
    EXPECT_NEAR(end.velocity.y, static_cast<double>(fallVelocity(start.velocity.y, g, k, t)), 1e-11);
    EXPECT_NEAR(end.velocity.z, static_cast<double>(fallVelocity(start.velocity.z, 0, k, t)), 1e-12);
    // The piece follows its assembly.
    EXPECT_EQ(world.pieces[0].velocity, end.velocity);
}

TEST(Step, IntegrationWithoutDragIsExact)
{
    Physics world;
    world.linearDrag = 0.0;
    world.add(cube({0, 100, 0}, {3, 12, -2}));
    world.refreshTopology();
    Vec3 const c = world.assemblies[0].center;
    Vec3 const v = world.assemblies[0].velocity;
    Vec3 const g = world.gravity;
    world.step(tick);
    // EXPECT_EQ with no tolerance: without drag, one step must give exactly c + v·dt + g·dt²/2 and
    // v + g·dt, bit for bit.
    EXPECT_EQ(world.assemblies[0].center, c + v * tick + g * (tick * tick / 2.0));
    EXPECT_EQ(world.assemblies[0].velocity, v + g * tick);

    Physics dragged;
    dragged.add(cube({0, 100, 0}));
    dragged.step(tick);
    // Starting from rest with drag, v = g(1 - e^(-k·dt))/k with k·dt = 0.12/60 = 0.002. expm1
    // keeps that small difference precise.
    EXPECT_NEAR(dragged.assemblies[0].velocity.y, -9.80665 * -std::expm1(-0.002) / 0.12, 1e-16);
}

TEST(Step, SpinDragSlowsHeavyBodiesLess)
{
    struct Case {
        double half;
        double kept;
    } const cases[] = {{0.5, std::exp(-0.04)}, {3.0, std::exp(-0.04 / 1.5)}}; // 1200 and 1200 × 216 kg
    for (Case const& c : cases) {
        Physics world;
        world.setGravity({});
        MatterPiece piece = block({0, 0, 0}, {c.half, c.half, c.half});
        piece.angularVelocity = {0, 1, 0};
        world.add(piece);
        world.refreshTopology();
        double const before = world.assemblies[0].angularVelocity.y;
        world.step(tick);
        EXPECT_NEAR(world.assemblies[0].angularVelocity.y, before * c.kept, 1e-15) << c.half;
    }
}

struct SweepCase {
    double colliderMass;
    double gain; // velocity gained along the normal per unit of approach
};

TEST(Step, OverlappingColliderPushesOutAndReportsTheImpulse)
{
    // A collider 0.1 deep in the cube's -x face; the cube approaches at 1 m/s.
    SweepCase const cases[] = {{1200.0, 0.5}, {0.5, 1.0 / 1201.0}, {1e9, 1e9 / (1e9 + 1200.0)}};
    for (SweepCase const& c : cases) {
        Physics world;
        frictionless(world);
        world.add(cube({0, 0, 0}, {-1, 0, 0}));
        Polyhedron shape = block({-0.9, 0, 0}, {0.5, 0.5, 0.5});
        shape.mass = c.colliderMass;
        world.colliders.push_back({42, shape});
        world.step(tick);

        ASSERT_EQ(world.externalImpulses.size(), 1u);
        ExternalImpulse const& hit = world.externalImpulses[0];
        EXPECT_EQ(hit.organism, 42u);
        EXPECT_DOUBLE_EQ(hit.speed, 1.0);
        // The impulse is 1/(1/1200 + 1/M), with collider masses of 1 or less counted as 1. For M =
        // 1200 that gives j = 600 and a gain of 600/1200 = 0.5. For M = 0.5 it gives j = 1200/1201
        // and a gain of 1/1201.
        double const j = 1.0 / (1.0 / 1200.0 + (c.colliderMass > 1.0 ? 1.0 / c.colliderMass : 1.0));
        // The record holds the impulse given to the collider, along -x.
        EXPECT_NEAR(hit.impulse.x, -j, 1e-9 * j);
        // The cube ends at x = 0.101, leaving a 0.001 gap between its -x face and the collider
        // face at -0.4.
        EXPECT_NEAR(world.pieces[0].center.x, 0.1 + 0.001, 1e-12);
        EXPECT_NEAR(world.pieces[0].velocity.x, -1.0 + c.gain, 1e-12);
    }
}

TEST(Step, OneColliderRecordPerAssembly)
{
    Physics world;
    frictionless(world);
    world.add(cube({0, 0, 0}, {0, 0, 0.5}));  // moving away from both colliders
    world.add(cube({10, 0, 0}, {0, 0, 0})); // touched by nothing
    world.colliders.push_back({1, block({-0.9, 0, 0}, {0.5, 0.5, 0.5})}); // 0.1 deep
    // Collider 2 spans x from 0.3 to 1.3, overlapping the cube's +x face (at 0.5) by 0.2. Only the
    // deeper collider leaves a record, and the cube is pushed to -0.2 - 0.001.
    world.colliders.push_back({2, block({0.8, 0, 0}, {0.5, 0.5, 0.5})});  // 0.2 deep, wins
    world.step(tick);
    ASSERT_EQ(world.externalImpulses.size(), 1u);
    EXPECT_EQ(world.externalImpulses[0].organism, 2u);
    // Not approaching along the normal: a record all the same, without impulse.
    EXPECT_EQ(world.externalImpulses[0].speed, 0.0);
    EXPECT_EQ(length(world.externalImpulses[0].impulse), 0.0);
    EXPECT_NEAR(world.pieces[0].center.x, -0.201, 1e-12);
}

TEST(Step, CubeLandingOnAnchoredFloor)
{
    Physics world;
    frictionless(world);
    world.add(block({0, -0.5, 0}, {5, 0.5, 5}, {}, true));
    // Integration brings it 0.01 into the floor at 3 m/s.
    world.add(cube({0, 0.54, 0}, {0, -3, 0}));
    world.step(tick);

    // 1.08 = 1 + 0.08, and the rebound of 0.08 × 3 = 0.24 m/s is checked just below.
    double const j = 1.08 * 3.0 * 1200.0; // 3888
    Assembly const& body = world.assemblies[0];
    EXPECT_NEAR(body.velocity.y, 0.24, 1e-12);
    EXPECT_NEAR(length(body.angularVelocity), 0.0, 1e-12);
    ASSERT_EQ(world.sounds.size(), 1u);
    CollisionSound const& sound = world.sounds[0];
    EXPECT_EQ(sound.kind, 0);
    EXPECT_NEAR(sound.strength, 0.5 * j * 3.0, 1e-8);
    EXPECT_NEAR(sound.impulse, j, 1e-9);
    EXPECT_DOUBLE_EQ(sound.pitch, 1200.0);
    EXPECT_DOUBLE_EQ(sound.duration, 0.25);
    // y = 0.49 - 0.5 + 0.005 = -0.005.
    EXPECT_NEAR(sound.position.y, 0.49 - 0.5 + 0.005, 1e-9); // half the depth out of the cube's face
    EXPECT_GT(world.contactTests, 0u);
}

TEST(Step, GravityNeverLeavesTheLinearStateNonFinite)
{
    Physics world;
    world.add(cube({0, 0, 0}));
    // A NaN gravity and a huge one (1e200) are both refused, so the default (0, -9.80665, 0)
    // stays. A finite, moderate value is accepted.
    world.setGravity({std::numeric_limits<double>::quiet_NaN(), 0, 0});
    world.setGravity({1e200, 1e200, 0});
    EXPECT_EQ(world.gravity, (Vec3{0, -9.80665, 0}));
    world.setGravity({0, -1, 0});
    EXPECT_EQ(world.gravity, (Vec3{0, -1, 0}));
}

// A pile dropped on a floor, with the same inputs in every run.
Physics pile()
{
    // Positions, sizes and spins come from randomUnit with fixed seeds, and bodies start 0.7 m
    // apart from y = 1, so every call builds the same world.
    Physics world;
    world.add(block({0, -0.5, 0}, {8, 0.5, 8}, {}, true));
    for (std::uint32_t i = 0; i < 40; ++i) {
        double const x = (randomUnit(i * 3 + 1) - 0.5) * 6.0;
        double const z = (randomUnit(i * 3 + 2) - 0.5) * 6.0;
        double const s = 0.2 + 0.3 * randomUnit(i * 3 + 3);
        MatterPiece piece = block({x, 1.0 + i * 0.7, z}, {s, s * 0.8, s * 1.2});
        piece.angularVelocity = {0.3, 0.1 * (i % 3), -0.2};
        world.add(piece);
    }
    return world;
}

TEST(Step, SameWorldSteppedTwiceIsBitIdentical)
{
    Physics first = pile();
    Physics second = pile();
    for (int i = 0; i < 240; ++i) {
        first.step(tick);
        second.step(tick);
    }
    ASSERT_EQ(first.pieces.size(), second.pieces.size());
    for (std::size_t i = 0; i < first.pieces.size(); ++i) {
        MatterPiece const& a = first.pieces[i];
        MatterPiece const& b = second.pieces[i];
        // memcmp compares raw bits, so even 0.0 against -0.0 would count as a difference.
        EXPECT_EQ(std::memcmp(&a.center, &b.center, sizeof a.center), 0);
        EXPECT_EQ(std::memcmp(&a.orientation, &b.orientation, sizeof a.orientation), 0);
        EXPECT_EQ(std::memcmp(&a.velocity, &b.velocity, sizeof a.velocity), 0);
        EXPECT_EQ(std::memcmp(&a.angularVelocity, &b.angularVelocity, sizeof a.angularVelocity), 0);
        EXPECT_EQ(a.asleep, b.asleep);
        EXPECT_EQ(a.supported, b.supported);
    }
    ASSERT_EQ(first.bonds.size(), second.bonds.size());
    for (std::size_t i = 0; i < first.bonds.size(); ++i) {
        EXPECT_EQ(first.bonds[i].first, second.bonds[i].first);
        EXPECT_EQ(first.bonds[i].second, second.bonds[i].second);
        EXPECT_EQ(std::memcmp(&first.bonds[i].area, &second.bonds[i].area, sizeof(double)), 0);
        EXPECT_EQ(first.bonds[i].point, second.bonds[i].point);
    }
    ASSERT_EQ(first.sounds.size(), second.sounds.size());
    for (std::size_t i = 0; i < first.sounds.size(); ++i) {
        EXPECT_EQ(first.sounds[i].position, second.sounds[i].position);
        EXPECT_EQ(first.sounds[i].strength, second.sounds[i].strength);
    }
    EXPECT_EQ(first.contactTests, second.contactTests);
    EXPECT_GT(first.bondsFormed, 0u); // the pile came to rest and glued itself
}

// FNV-1a over the exact bits of each field in turn, so padding never counts
// and any change of a single bit of the state changes the digest.
class Digest {
public:
    // Folds in the eight bytes from lowest to highest: xor with the byte, then multiply by the FNV
    // prime, wrapping modulo 2^64.
    void add(std::uint64_t v)
    {
        for (int k = 0; k < 8; ++k) {
            value ^= (v >> (8 * k)) & 0xFFu;
            value *= 0x100000001b3u;
        }
    }
    // Copies the bit pattern instead of converting the value, so -0.0 and 0.0 hash differently.
    void add(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        add(bits);
    }
    void add(bool v) { add(static_cast<std::uint64_t>(v)); }
    // Goes through uint32 so the value is zero-extended: -1 hashes as 0x00000000FFFFFFFF, not as
    // all ones.
    void add(std::int32_t v) { add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(v))); }
    void add(std::uint32_t v) { add(static_cast<std::uint64_t>(v)); }
    void add(Vec3 v)
    {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    void add(Quaternion q)
    {
        add(q.w);
        add(q.x);
        add(q.y);
        add(q.z);
    }

    // What one step leaves behind that the next one clears.
    void addStep(Physics const& world)
    {
        // The sound list and counts are cleared by the next step, so they are hashed after every
        // step, not only with the full state.
        add(world.contactTests);
        add(static_cast<std::uint64_t>(world.sounds.size()));
        for (CollisionSound const& s : world.sounds) {
            add(s.position);
            add(s.pitch);
            add(s.strength);
            add(s.duration);
            add(s.fractured);
            add(s.impulse);
            add(s.kind);
        }
        add(world.impulseToGround);
    }

    void addWorld(Physics const& world)
    {
        add(world.time);
        add(world.nextSlidingSound);
        add(world.bondsFormed);
        add(world.bondsBroken);
        add(world.piecesSplit);
        add(world.lastImpactImpulse);
        add(world.impulseToBodies);
        add(world.frozen);
        // Hashing each size before its elements keeps two states with the same values split into
        // different lists from hashing alike.
        add(static_cast<std::uint64_t>(world.pieces.size()));
        for (MatterPiece const& p : world.pieces) {
            add(p.id);
            add(p.center);
            add(p.orientation);
            add(p.velocity);
            add(p.angularVelocity);
            add(p.halfExtents);
            add(p.mass);
            add(p.alive);
            add(p.anchored);
            add(p.supported);
            add(p.asleep);
            add(p.assembly);
            add(p.stress);
            add(p.touchedAt);
            add(p.bondableAfter);
            add(p.generation);
        }
        add(static_cast<std::uint64_t>(world.bonds.size()));
        for (Bond const& b : world.bonds) {
            add(b.first);
            add(b.second);
            add(b.area);
            add(b.stress);
            add(b.point);
            add(b.normal);
            add(b.intact);
        }
        add(static_cast<std::uint64_t>(world.assemblies.size()));
        for (Assembly const& a : world.assemblies) {
            add(static_cast<std::uint64_t>(a.members.size()));
            for (std::uint32_t m : a.members) add(m);
            add(a.center);
            add(a.velocity);
            add(a.angularVelocity);
            add(a.inertia);
            add(a.mass);
            add(a.restTime);
            add(a.activeSince);
            add(a.asleep);
        }
    }

    // The FNV-1a 64-bit offset basis.
    std::uint64_t value = 0xcbf29ce484222325u;
};

// A turning container of six anchored walls, 48 m inside, holding a pile
// of cubes dropped in layers, as the laboratory drives it: the walls are
// turned and the topology refreshed before every step.
class TurningPile {
public:
    // spread cubes fall apart onto the floor in layers of 16 × 16; dense
    // ones are dropped in a tight heap of 5 × 5 columns and tumble over each
    // other.
    TurningPile(int spread, int dense)
    {
        // The six walls go in first, so pieces[0] to pieces[5] are the walls that step() turns.
        for (Wall const& w : walls) world.add(block(w.center, w.half, {}, true));
        for (int i = 0; i < spread + dense; ++i) {
            auto const seed = static_cast<std::uint32_t>(i);
            double const edge = 0.3 + 0.7 * randomUnit(seed * 4 + 1);
            int const k = i - spread;
            // Spread cubes start on a 2.5 m grid of 16 × 16 from -18.75, with a new layer 2.5 m
            // higher every 256. Dense cubes form 5 × 5 columns 1.1 m apart from (2, -12, 2), with
            // x jittered by up to 0.3 and a new layer 1.1 m higher every 25.
            Vec3 const center = i < spread
                                    ? Vec3{-18.75 + 2.5 * (i % 16), 2.5 * (i / 256), -18.75 + 2.5 * ((i / 16) % 16)}
                                    : Vec3{2.0 + 1.1 * (k % 5) + 0.3 * randomUnit(seed * 4 + 4), -12.0 + 1.1 * (k / 25),
                                           2.0 + 1.1 * ((k / 5) % 5)};
            MatterPiece piece = block(center, {edge / 2, edge / 2, edge / 2});
            double const a = 3.0 * randomUnit(seed * 4 + 2);
            // A rotation by angle a, between 0 and 3 radians, about the unit axis (0.6, 0, 0.8).
            piece.orientation = {std::cos(a / 2), std::sin(a / 2) * 0.6, 0, std::sin(a / 2) * 0.8};
            piece.angularVelocity = {randomUnit(seed * 4 + 3) - 0.5, 0, 0};
            world.add(piece);
        }
    }

    void step()
    {
        // The walls turn about y by spin × time, and each wall center gets the rigid velocity ω ×
        // r, so contacts see the walls moving.
        double const angle = spin * world.time;
        Quaternion const turn{std::cos(angle / 2), 0, std::sin(angle / 2), 0};
        for (std::size_t i = 0; i < 6; ++i) {
            MatterPiece& wall = world.pieces[i];
            wall.center = turn.rotate(walls[i].center);
            wall.orientation = turn;
            wall.angularVelocity = {0, spin, 0};
            wall.velocity = cross(wall.angularVelocity, wall.center);
        }
        // Moving the deadline 10 s ahead on every step keeps the motion window from closing.
        world.motionDeadline = world.time + 10.0;
        world.refreshTopology();
        world.step(tick);
    }

    Physics world;

private:
    struct Wall {
        Vec3 center;
        Vec3 half;
    };
    // 5 degrees per second, in radians.
    static constexpr double spin = 5.0 * 3.14159265358979323846 / 180.0;
    static constexpr double inside = 24.0;
    // Floor, ceiling, two x walls and two z walls, each 0.5 thick with inner faces at ±24. Floor
    // and ceiling reach 1 m past the side walls.
    static constexpr Wall walls[6] = {
        {{0, -inside - 0.5, 0}, {inside + 1, 0.5, inside + 1}}, {{0, inside + 0.5, 0}, {inside + 1, 0.5, inside + 1}},
        {{-inside - 0.5, 0, 0}, {0.5, inside, inside + 1}},     {{inside + 0.5, 0, 0}, {0.5, inside, inside + 1}},
        {{0, 0, -inside - 0.5}, {inside, inside, 0.5}},         {{0, 0, inside + 0.5}, {inside, inside, 0.5}},
    };
};

// Guards every result of the step against changes made for speed: the pile
// falls, lands, slides, glues itself and goes to sleep, and the whole state
// after every step must hash to the value recorded once from a reviewed
// build. Debug and optimised builds must agree (no contraction of
// floating-point operations anywhere).
TEST(Step, TurningPileReplaysBitForBit)
{
    TurningPile pile(200, 150);
    Digest digest;
    std::uint64_t tests = 0;
    std::uint64_t loud = 0;
    for (int i = 0; i < 360; ++i) {
        pile.step();
        digest.addStep(pile.world);
        // The full state is folded in every 20 steps, 18 times in all. Step outputs are folded in
        // every step.
        if (i % 20 == 19) digest.addWorld(pile.world);
        tests += pile.world.contactTests;
        loud += pile.world.sounds.size();
    }
    // The scene really exercises the contact passes, sounds and bonds.
    EXPECT_GT(tests, 50000u);
    EXPECT_GT(loud, 500u);
    EXPECT_GT(pile.world.bondsFormed, 300u);
    EXPECT_EQ(pile.world.awakeCount(), 0u); // all of it came to rest
    // Any change to any hashed bit in any step changes this value. On failure the actual value is
    // printed in hex.
    EXPECT_EQ(digest.value, 0xfaba6ecf32ea1c5eu) << std::hex << digest.value;
}

} // namespace
} // namespace vesk
