#include <gtest/gtest.h>

#include "earth/earth_model.h"
#include "ecology/ecology.h"
#include "physics/physics.h"
#include "tests/ecology/container_scene.h"
#include "tests/ecology/eco_world.h"

namespace vesk {
namespace {

using testing::earth;
using testing::block;
using testing::farAvatar;
using testing::floorWorld;
using testing::ofKind;

constexpr double dt = 1.0 / 60.0;
constexpr Vec3 gravity{0.0, -9.80665, 0.0};

TEST(MotionStep, IdsAreAssignedInListOrderAndNextIdOnlyGrows)
{
    struct Case {
        std::uint32_t firstId, secondId;
        std::uint32_t firstAfter, secondAfter, nextAfter;
    };
    for (Case const c : {Case{0, 1000, 1, 1000, 1001}, Case{1000, 0, 1000, 1001, 1002}, Case{0, 0, 1, 2, 3}}) {
        Physics physics = floorWorld();
        Ecology ecology;
        ecology.organisms.push_back(ofKind(LifeKind::Tree, c.firstId, {0, 0.5, 0}, {0.5, 0.5, 0.5}));
        ecology.organisms.push_back(ofKind(LifeKind::Tree, c.secondId, {5, 0.5, 0}, {0.5, 0.5, 0.5}));
        ecology.moveBodies(physics, earth(), farAvatar, gravity, dt);
        EXPECT_EQ(ecology.organisms[0].id, c.firstAfter);
        EXPECT_EQ(ecology.organisms[1].id, c.secondAfter);
        EXPECT_EQ(ecology.nextId, c.nextAfter);
    }
}

TEST(MotionStep, GravityActsOnAllButRisingAndDriftingWater)
{
    Physics physics;
    Ecology ecology;
    struct Case {
        LifeKind kind;
        OrganismState state;
        bool falls;
    };
    Case const cases[]{{LifeKind::Block, OrganismState::Settled, true},
                       {LifeKind::Tree, OrganismState::Settled, true},
                       {LifeKind::Water, OrganismState::Rising, false},
                       {LifeKind::Water, OrganismState::Drifting, false},
                       {LifeKind::Water, OrganismState::Falling, true},
                       {LifeKind::Water, OrganismState::Settled, true}};
    double x = 0.0;
    for (Case const& c : cases) {
        Organism o = ofKind(c.kind, 0, {x, 100.0, 0.0}, {0.5, 0.5, 0.5});
        o.state = c.state;
        o.landed = true;
        ecology.organisms.push_back(o);
        x += 10.0;
    }
    ecology.moveBodies(physics, earth(), farAvatar, gravity, dt);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ecology.organisms[i].velocity.y, cases[i].falls ? gravity.y * dt : 0.0) << i;
}

TEST(MotionStep, EarlierOrganismsMoveFirst)
{
    // Two blocks approach each other 0.04 m apart, each closing at 3 m/s:
    // whichever comes first in the list covers the gap to where the other
    // still stands, and the later one meets it there.
    for (bool leftFirst : {true, false}) {
        Physics physics;
        Ecology ecology;
        Organism left = block(1, {0.0, 5.0, 0.0});
        left.velocity = {3.0, 0.0, 0.0};
        Organism right = block(2, {1.04, 5.0, 0.0});
        right.velocity = {-3.0, 0.0, 0.0};
        if (leftFirst) {
            ecology.organisms = {left, right};
        } else {
            ecology.organisms = {right, left};
        }
        ecology.moveBodies(physics, earth(), farAvatar, {}, dt);
        Organism const& mover = ecology.organisms[0];
        double const gap = std::fabs(ecology.organisms[1].center.x - mover.center.x) - 1.0;
        EXPECT_NEAR(gap, 1e-4, 1e-6);
        // It stops 1e-4 short of contact.
        EXPECT_NEAR(mover.center.x, leftFirst ? 0.04 - 1e-4 : 1.0 + 1e-4, 1e-6);
    }
}

TEST(MotionStep, MirrorsPlacedLiveOrganismsAsColliders)
{
    Physics physics = floorWorld();
    Ecology ecology;
    ecology.organisms.push_back(block(1, {0, 0.5, 0}));
    ecology.organisms.push_back(block(2, {5, 0.5, 0}));
    ecology.organisms.back().alive = false;
    ecology.organisms.push_back(block(3, {-5, 0.5, 0}));
    ecology.moveBodies(physics, earth(), farAvatar, gravity, dt);
    ASSERT_EQ(physics.colliders.size(), 2u);
    EXPECT_EQ(physics.colliders[0].organism, 1u);
    EXPECT_EQ(physics.colliders[1].organism, 3u);
}

} // namespace

// Switches the motion step to its literal scans: every organism and every
// listed piece tested, no grid, no remembered candidates, no shortcuts.
struct MotionProbe {
    static void scanLiterally(Ecology& ecology) { ecology.literalScans = true; }
};

namespace {

// The container scene without the world's step: the ecology alone decides
// every bit of it. The fast paths must replay the literal scans bit for bit,
// tick by tick, and both the recorded digest. (A deliberate change of the
// ecology's behaviour moves the digest: record the literal run's anew.)
TEST(MotionStep, FastPathsReplayTheLiteralScansAndTheRecordedDigest)
{
    testing::ContainerScene literal(earth(), 288, true);
    testing::ContainerScene fast(earth(), 288, true);
    MotionProbe::scanLiterally(literal.ecology);
    for (testing::ContainerScene* scene : {&literal, &fast}) {
        scene->physicsStep = false;
        scene->batch = 40;
    }
    for (int t = 0; t < 360; ++t) {
        literal.tick();
        fast.tick();
        ASSERT_EQ(testing::motionDigest(fast.ecology), testing::motionDigest(literal.ecology)) << t;
    }
    std::size_t live = 0;
    for (Organism const& o : fast.ecology.organisms)
        live += o.alive ? 1 : 0;
    EXPECT_GT(live, 180u);
    EXPECT_EQ(testing::motionDigest(literal.ecology), 5153698973464254971u);
}

// Blocks rain onto a floor strewn with loose pieces, with the world's step:
// sweeps, spins and free-space tests meet many pieces each. The fast paths
// replay the literal scans bit for bit, and both the recorded digest of
// organisms and pieces.
TEST(MotionStep, SweepsOverLoosePiecesReplayTheLiteralScansAndTheRecordedDigest)
{
    testing::ContainerScene literal(earth());
    testing::ContainerScene fast(earth());
    MotionProbe::scanLiterally(literal.ecology);
    for (testing::ContainerScene* scene : {&literal, &fast}) {
        scene->batch = 40;
        scene->ecology.organisms.clear();
        testing::layLooseCubes(scene->physics, 300, 11u);
        scene->plantTrees();
    }
    for (int t = 0; t < 360; ++t) {
        literal.tick();
        fast.tick();
        ASSERT_EQ(testing::worldDigest(fast.ecology, fast.physics),
                  testing::worldDigest(literal.ecology, literal.physics))
            << t;
    }
    std::size_t live = 0;
    for (Organism const& o : fast.ecology.organisms)
        live += o.alive ? 1 : 0;
    EXPECT_GT(live, 60u);
    EXPECT_GT(fast.physics.pieces.size(), 300u);
    EXPECT_EQ(testing::worldDigest(literal.ecology, literal.physics), 1472311018525259326u);
}

TEST(MotionStep, EqualInputsStayBitIdentical)
{
    // The whole tick with the world's step, feeding and bones; some blocks
    // starve early so that bones join the world while organisms move.
    testing::ContainerScene a(earth());
    testing::ContainerScene b(earth());
    testing::ContainerScene literal(earth());
    MotionProbe::scanLiterally(literal.ecology);
    for (testing::ContainerScene* scene : {&a, &b, &literal})
        scene->batch = 30;
    std::uint64_t bonesBefore = 0;
    for (int t = 0; t < 300; ++t) {
        for (testing::ContainerScene* scene : {&a, &b, &literal}) {
            scene->tick();
            if (t == 1)
                for (Organism& o : scene->ecology.organisms)
                    if (o.kind == LifeKind::Block && o.id % 3 == 0)
                        o.energy = 1e-6;
        }
        ASSERT_EQ(testing::motionDigest(a.ecology), testing::motionDigest(b.ecology)) << t;
        ASSERT_EQ(testing::motionDigest(a.ecology), testing::motionDigest(literal.ecology)) << t;
        if (t == 1)
            bonesBefore = a.ecology.bonesMade;
    }
    EXPECT_GT(a.ecology.bonesMade, bonesBefore);
    EXPECT_EQ(a.physics.pieces.size(), literal.physics.pieces.size());
}

} // namespace
} // namespace vesk
