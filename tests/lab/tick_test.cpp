#include "lab/lab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

using ombrel::Lab;
using vesk::Vec3;

constexpr double pi = std::numbers::pi;

// One laboratory for the whole file: construction builds the planet model.
// Every test starts from a reset with nothing planted or released, so that
// ticks stay cheap and only what a test adds is in the container.
class Tick : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lab = new Lab; }
    static void TearDownTestSuite()
    {
        delete lab;
        lab = nullptr;
    }
    void SetUp() override
    {
        lab->settings = ombrel::Settings{};
        lab->settings.foodSpacing = 0;
        lab->settings.releaseCount = 0;
        lab->reset(false);
    }

    static Lab* lab;
};

Lab* Tick::lab = nullptr;

vesk::MatterPiece loosePiece(Vec3 center, bool alive)
{
    vesk::MatterPiece piece;
    piece.center = center;
    piece.halfExtents = {0.25, 0.25, 0.25};
    piece.alive = alive;
    return piece;
}

vesk::BioBond bondTo(std::uint32_t second, bool toMatter)
{
    vesk::BioBond bond;
    bond.first = 1;
    bond.second = second;
    bond.toMatter = toMatter;
    bond.strength = 1.0;
    return bond;
}

TEST_F(Tick, PlantingAndReleaseScheduleWithTheRoundingMargin)
{
    // A due time that equals the current time within rounding counts: at
    // 0.05 s the tick of step 9 is due although 9 / 60 < 6 / 60 + 0.05.
    ASSERT_LT(9.0 / 60.0, 6.0 / 60.0 + 0.05);
    struct Case {
        double interval;
        std::uint64_t period; // ticks between due times
    };
    Case const cases[] = {{1, 60}, {2, 120}, {0, 1}, {-1, 1}, {0.05, 3}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.interval);
        lab->settings.foodRefresh = c.interval;
        lab->settings.releaseInterval = c.interval;
        lab->reset(false);
        std::uint64_t lastDue = 0;
        for (std::uint64_t s = 0; s < 250; ++s) {
            if (s - lastDue >= c.period)
                lastDue = s;
            lab->step();
            ASSERT_EQ(lab->steps, s + 1);
            double const expected = static_cast<double>(lastDue) / 60.0 + c.interval;
            ASSERT_EQ(lab->nextTrees, expected) << "after the tick of step " << s;
            ASSERT_EQ(lab->nextRain, expected) << "after the tick of step " << s;
        }
    }
    // The two schedules are independent.
    lab->settings.foodRefresh = 1;
    lab->settings.releaseInterval = 2;
    lab->reset(false);
    for (int i = 0; i < 61; ++i)
        lab->step();
    EXPECT_EQ(lab->nextTrees, 2.0);
    EXPECT_EQ(lab->nextRain, 2.0);
    lab->step();
    EXPECT_EQ(lab->nextTrees, 2.0);
    EXPECT_EQ(lab->nextRain, 2.0);
}

TEST_F(Tick, AngleFollowsTheSpinTickByTick)
{
    for (double spin : {5.0, -5.0, 7.25, 21600.0, -30000.0}) {
        SCOPED_TRACE(spin);
        lab->settings.boxSpin = spin;
        lab->reset(false);
        double angle = 0.0;
        for (int i = 0; i < 4320; ++i) {
            angle = std::remainder(angle + std::remainder(spin, 21600.0) * pi / 10800.0, 2.0 * pi);
            lab->step();
            ASSERT_EQ(lab->boxAngle, angle) << "tick " << i;
            ASSERT_LE(std::abs(lab->boxAngle), pi);
        }
    }
}

TEST_F(Tick, FullTurnPerTickKeepsTheAngleAndNegativeSpinTurnsBack)
{
    lab->settings.boxSpin = 21600;
    for (int i = 0; i < 3; ++i) {
        lab->step();
        EXPECT_EQ(lab->boxAngle, 0.0);
        EXPECT_NEAR(lab->physics.pieces[0].angularVelocity.y, 120.0 * pi, 1e-9);
        EXPECT_NEAR(lab->physics.pieces[2].velocity.z, 3000.0 * pi, 1e-9);
    }
    lab->settings.boxSpin = -5;
    lab->reset(false);
    lab->step();
    EXPECT_DOUBLE_EQ(lab->boxAngle, -5.0 * pi / 10800.0);
    // The walls turn the other way: the +X side moves towards +Z.
    EXPECT_GT(lab->physics.pieces[3].velocity.z, 0.0);
}

TEST_F(Tick, TickSetsGravityAndThePerTickEcologySettings)
{
    lab->settings.gravityStrength = 3.5;
    lab->settings.releaseRadius = 4;
    lab->settings.thrust = 2;
    lab->settings.thrustCost = 0.5;
    lab->settings.maxEntities = 50;
    lab->settings.reservedEntities = 20;
    lab->step();
    EXPECT_EQ(lab->physics.gravity, (Vec3{0.0, -3.5, 0.0}));
    EXPECT_EQ(lab->ecology.releaseRadius, 4.0);
    EXPECT_EQ(lab->ecology.thrustScale, 2.0);
    EXPECT_EQ(lab->ecology.thrustCostScale, 0.5);
    EXPECT_EQ(lab->ecology.capacity, 50u);
    EXPECT_EQ(lab->ecology.softLimit, 30u);
}

TEST_F(Tick, InvalidParametersChangeNothing)
{
    for (int i = 0; i < 5; ++i)
        lab->step();
    lab->physics.add(loosePiece({1, 5, 1}, true));
    lab->settings.bones = 2;
    std::vector<Vec3> centers;
    for (vesk::MatterPiece const& piece : lab->physics.pieces)
        centers.push_back(piece.center);
    double const angle = lab->boxAngle;
    double const time = lab->physics.time;
    try {
        lab->step();
        ADD_FAILURE() << "stepped";
    } catch (std::runtime_error const& error) {
        EXPECT_STREQ(error.what(), "Bone generation must be 0 or 1");
    }
    EXPECT_EQ(lab->steps, 5u);
    EXPECT_EQ(lab->boxAngle, angle);
    EXPECT_EQ(lab->physics.time, time);
    ASSERT_EQ(lab->physics.pieces.size(), centers.size());
    for (std::size_t i = 0; i < centers.size(); ++i)
        EXPECT_EQ(lab->physics.pieces[i].center, centers[i]);
}

// On the tick of step 599 bonds to matter go and the world compacts; above
// 1024 stored pieces (dead ones counted) the loose ones are culled first.
TEST_F(Tick, CleanUpEvery600Ticks)
{
    struct Case {
        char const* name;
        std::uint64_t steps;
        std::size_t dead; // dead loose pieces before the live one
        bool cleaned;
        std::size_t piecesAfter;
    };
    Case const cases[] = {
        {"walls only", 599, 0, true, 7},
        {"1024 pieces keep the live one", 599, 1017, true, 7},
        {"1025 pieces cull it", 599, 1018, true, 6},
        {"one tick earlier nothing happens", 598, 1018, false, 1025},
        {"the next period", 1199, 1018, true, 6},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        lab->reset(false);
        for (std::size_t i = 0; i < c.dead; ++i)
            lab->physics.add(loosePiece({0, 100, 0}, false));
        std::uint32_t const live = lab->physics.add(loosePiece({3, 0.25, 3}, true));
        lab->physics.refreshTopology();
        lab->ecology.bonds = {bondTo(1, true), bondTo(2, false), bondTo(live, true), bondTo(3, false)};
        lab->steps = c.steps;
        lab->step();
        EXPECT_EQ(lab->steps, c.steps + 1);
        ASSERT_EQ(lab->physics.pieces.size(), c.piecesAfter);
        for (std::size_t i = 0; i < lab->physics.pieces.size(); ++i) {
            EXPECT_EQ(lab->physics.pieces[i].id, i + 1);
            EXPECT_EQ(lab->physics.pieces[i].anchored, i < 6);
        }
        if (c.cleaned) {
            for (vesk::BioBond const& bond : lab->ecology.bonds)
                EXPECT_FALSE(bond.toMatter);
        }
    }
}

// The physics step compacts by itself above 32768 stored pieces with more
// than 4096 dead, renumbering pieces behind the ecology's matter bonds. An
// adhesion block glued to the last piece: after the tick no matter bond may
// name a piece other than the one it was made with. Every piece but the
// walls carries its id before the tick as its owner.
TEST_F(Tick, CompactionInsideThePhysicsStepLeavesNoStaleMatterBond)
{
    struct Case {
        std::size_t stored; // pieces, walls included, before the tick
        bool compacts;
    };
    for (Case const c : {Case{32769, true}, Case{32768, false}}) {
        SCOPED_TRACE(c.stored);
        lab->reset(false);
        // A fresh ecology first takes note of the compactions made so far.
        lab->step();
        while (lab->physics.pieces.size() < c.stored - 1)
            lab->physics.add(loosePiece({0, 30, 0}, false));
        vesk::MatterPiece target = loosePiece({0, 0.4, 1.0}, true);
        target.anchored = true;
        std::uint32_t const id = lab->physics.add(target);
        ASSERT_EQ(id, c.stored);
        for (std::size_t i = 6; i < lab->physics.pieces.size(); ++i)
            lab->physics.pieces[i].owner = lab->physics.pieces[i].id;
        lab->physics.refreshTopology();

        vesk::Organism block;
        block.id = 5;
        block.kind = vesk::LifeKind::Block;
        block.ability = vesk::Ability::Adhesion;
        block.center = {0, 0.4, 0};
        block.halfExtents = {0.4, 0.4, 0.4};
        block.energy = 1.0;
        lab->ecology.organisms.push_back(block);
        lab->ecology.nextId = 6;
        vesk::BioBond bond;
        bond.first = 5;
        bond.second = id;
        bond.toMatter = true;
        bond.offset = {0, 0, 1};
        bond.strength = 1e9;
        lab->ecology.bonds.push_back(bond);

        lab->step();
        EXPECT_EQ(lab->physics.pieces.size() < c.stored, c.compacts);
        bool targetBond = false;
        for (vesk::BioBond const& b : lab->ecology.bonds) {
            if (!b.toMatter)
                continue;
            ASSERT_GE(b.second, 1u);
            ASSERT_LE(b.second, lab->physics.pieces.size());
            vesk::MatterPiece const& piece = lab->physics.pieces[b.second - 1];
            if (piece.anchored && b.second <= 6)
                continue; // a wall: walls keep ids 1 to 6
            EXPECT_EQ(piece.owner, b.second) << "the bond names a renumbered piece";
            targetBond = targetBond || b.second == id;
        }
        // Without a compaction the bond lives on, so the fixture does reach
        // the physics step with it.
        if (!c.compacts) {
            EXPECT_TRUE(targetBond);
        }
    }
}

} // namespace
