/*
 * Tests Lab construction, reset and configure. After each of these, pieces 1 to 6 must be the six
 * anchored container walls, spinning about the container centre. The ecology must start empty, and
 * the habitat table must be read from "assets/habitats.txt" relative to the working directory.
 * reset and configure must reject invalid settings before changing any state. LabFixture moves the
 * working directory into the test's temporary folder, so each Lab sees only the habitat file that
 * test wrote.
 */
#include "lab/lab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "lab_files.h"

namespace {

using ombrel::Lab;
using vesk::Vec3;

constexpr double pi = std::numbers::pi;

// Expected wall centre and half-extents before any container turn.
struct WallPlace {
    Vec3 center;
    Vec3 halfExtents;
};

// With the container unturned: the table of the walls, moved to the
// container centre (0, 24, 0).
std::vector<WallPlace> const unturnedWalls{
    {{0, -1, 0}, {26, 1, 26}},  {{0, 49, 0}, {26, 1, 26}},  {{-25, 24, 0}, {1, 24, 26}},
    {{25, 24, 0}, {1, 24, 26}}, {{0, 24, -25}, {24, 24, 1}}, {{0, 24, 25}, {24, 24, 1}},
};

// Checks all six walls: ids i + 1, alive, anchored, mass 9600, identity orientation, and an
// angular velocity about y equal to settings.boxSpin converted from degrees to radians.
void expectSixWalls(Lab const& lab)
{
    ASSERT_EQ(lab.physics.pieces.size(), 6u);
    Vec3 const omega{0.0, lab.settings.boxSpin * pi / 180.0, 0.0};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        vesk::MatterPiece const& wall = lab.physics.pieces[i];
        EXPECT_EQ(wall.id, i + 1);
        EXPECT_TRUE(wall.alive);
        EXPECT_TRUE(wall.anchored);
        EXPECT_FALSE(wall.bone);
        EXPECT_EQ(wall.mass, 9600.0);
        EXPECT_EQ(wall.color, (Vec3{0.13, 0.24, 0.23}));
        EXPECT_EQ(wall.center, unturnedWalls[i].center);
        EXPECT_EQ(wall.halfExtents, unturnedWalls[i].halfExtents);
        EXPECT_EQ(wall.orientation, vesk::Quaternion{});
        EXPECT_EQ(wall.angularVelocity, omega);
        // Each wall's velocity is the rigid-body value omega × r about the container centre (0,
        // 24, 0). The floor has r = (0, -25, 0), which is parallel to omega, so its velocity is
        // zero. The wall at (25, 24, 0) gets (0, 0, -25ω).
        Vec3 const r = unturnedWalls[i].center - Vec3{0, 24, 0};
        EXPECT_EQ(wall.velocity, vesk::cross(omega, r));
    }
}

// Every test runs in its own empty working directory, where the
// laboratory looks for "assets/habitats.txt".
class LabFixture : public ombrel::testing::TempFolder {
protected:
    void SetUp() override
    {
        // The base SetUp must run first because it creates the folder this then enters.
        TempFolder::SetUp();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }
    void TearDown() override
    {
        // Restores the original working directory before the base removes the folder, so the
        // process never remains inside a deleted directory.
        std::filesystem::current_path(previous);
        TempFolder::TearDown();
    }

    std::filesystem::path previous;
};

TEST_F(LabFixture, ConstructionWithoutHabitatFile)
{
    Lab lab;
    expectSixWalls(lab);
    EXPECT_TRUE(lab.physics.bonds.empty());
    // Construction starts a motion window that ends 10 seconds after the current physics time.
    EXPECT_EQ(lab.physics.motionDeadline, lab.physics.time + 10.0);
    // Without a habitat file, all 2592 cells keep the default profile checked below.
    ASSERT_EQ(lab.ecology.habitats.size(), 2592u);
    for (vesk::EcoProfile const& cell : lab.ecology.habitats) {
        EXPECT_EQ(cell.water, 1.0);
        EXPECT_EQ(cell.trees, 3.0);
        EXPECT_EQ(cell.creatures, 1.0);
    }
    EXPECT_TRUE(lab.ecology.organisms.empty());
    EXPECT_TRUE(lab.ecology.catalogue.empty());
    EXPECT_TRUE(lab.ecology.useReleaseArea);
    EXPECT_EQ(lab.ecology.releaseRadius, 9.0);
    EXPECT_EQ(lab.steps, 0u);
    EXPECT_EQ(lab.rains, 0u);
    EXPECT_EQ(lab.boxAngle, 0.0);
    EXPECT_EQ(lab.nextRain, 0.0);
    EXPECT_EQ(lab.nextTrees, 0.0);
    EXPECT_EQ(lab.physics.gravity, (Vec3{0.0, -9.80665, 0.0}));
}

TEST_F(LabFixture, ConstructionReadsTheHabitatFile)
{
    // Cell 0's trees value is number 1 (1 % 13 = 1). Cell 2591's creatures value is number 7775,
    // which is 1.
    write("assets/habitats.txt", ombrel::testing::habitatNumbers(7776) + "trailing text is ignored");
    Lab lab;
    ASSERT_EQ(lab.ecology.habitats.size(), 2592u);
    EXPECT_EQ(lab.ecology.habitats[0].trees, 1.0);
    EXPECT_EQ(lab.ecology.habitats[2591].creatures, static_cast<double>(7775 % 13));
    expectSixWalls(lab);
}

TEST_F(LabFixture, OutOfRangeHabitatValuesAreAccepted)
{
    // 3 + 7773 = 7776 numbers, so the file is complete with a first cell of 99s.
    write("assets/habitats.txt", "99 99 99\n" + ombrel::testing::habitatNumbers(7773));
    Lab lab;
    EXPECT_EQ(lab.ecology.habitats[0].water, 99.0);
}

TEST_F(LabFixture, ShortHabitatFileFailsConstruction)
{
    // One number short of 7776, so the constructor propagates the reader's exception.
    write("assets/habitats.txt", ombrel::testing::habitatNumbers(7775));
    try {
        Lab lab;
        ADD_FAILURE() << "constructed";
    } catch (std::runtime_error const& error) {
        EXPECT_STREQ(error.what(), "Invalid habitats file");
    }
}

TEST_F(LabFixture, ResetKeepsHabitatsAndOptionallyTheCatalogue)
{
    write("assets/habitats.txt", ombrel::testing::habitatNumbers(7776));
    auto lab = std::make_unique<Lab>();
    // Snapshot used to show that reset leaves the habitat table unchanged.
    std::vector<vesk::EcoProfile> const habitats = lab->ecology.habitats;

    auto dirty = [](Lab& l) {
        vesk::BioAssembly species;
        species.id = "species-1";
        species.replications = 3;
        species.blocks.resize(2);
        l.ecology.catalogue.push_back(species);
        l.ecology.organisms.emplace_back();
        l.ecology.bonds.emplace_back();
        l.ecology.births = 5;
        l.ecology.deaths = 2;
        l.ecology.nextId = 40;
        l.ecology.elapsed = 3.5;
        l.ecology.capacity = 7;
        l.ecology.releaseRadius = 1.0;
        l.physics.add(vesk::MatterPiece{});
        l.steps = 77;
        l.rains = 4;
        l.boxAngle = 1.25;
        l.nextRain = 9.0;
        l.nextTrees = 8.0;
    };

    // keep = true runs first, so the catalogue reset expects holds only the species dirty() just
    // added. Before keep = false, dirty() adds a second species, and reset(false) must clear both.
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        dirty(*lab);
        // reset copies settings.releaseRadius into the ecology, which is why 6.5 is expected
        // afterwards.
        lab->settings.releaseRadius = 6.5;
        lab->reset(keep);
        ASSERT_EQ(lab->ecology.catalogue.size(), keep ? 1u : 0u);
        if (keep) {
            EXPECT_EQ(lab->ecology.catalogue[0].id, "species-1");
            EXPECT_EQ(lab->ecology.catalogue[0].replications, 3u);
            EXPECT_EQ(lab->ecology.catalogue[0].blocks.size(), 2u);
        }
        ASSERT_EQ(lab->ecology.habitats.size(), habitats.size());
        for (std::size_t i = 0; i < habitats.size(); ++i)
            ASSERT_EQ(lab->ecology.habitats[i].water, habitats[i].water);
        EXPECT_TRUE(lab->ecology.organisms.empty());
        EXPECT_TRUE(lab->ecology.bonds.empty());
        EXPECT_EQ(lab->ecology.births, 0u);
        EXPECT_EQ(lab->ecology.deaths, 0u);
        EXPECT_EQ(lab->ecology.nextId, 1u);
        EXPECT_EQ(lab->ecology.elapsed, 0.0);
        // Only the release area is pushed at reset; the rest waits for the tick.
        EXPECT_EQ(lab->ecology.capacity, 384u);
        EXPECT_TRUE(lab->ecology.useReleaseArea);
        EXPECT_EQ(lab->ecology.releaseRadius, 6.5);
        EXPECT_EQ(lab->steps, 0u);
        EXPECT_EQ(lab->rains, 0u);
        EXPECT_EQ(lab->boxAngle, 0.0);
        EXPECT_EQ(lab->nextRain, 0.0);
        EXPECT_EQ(lab->nextTrees, 0.0);
        lab->settings.releaseRadius = 9.0;
        expectSixWalls(*lab);
    }
}

TEST_F(LabFixture, InvalidParametersLeaveResetWithoutEffect)
{
    Lab lab;
    lab.ecology.organisms.emplace_back();
    lab.ecology.catalogue.emplace_back();
    lab.physics.add(vesk::MatterPiece{});
    lab.steps = 12;
    lab.boxAngle = 0.5;
    // Any bones value other than 0 or 1 is rejected.
    lab.settings.bones = 2;
    for (bool keep : {true, false}) {
        try {
            lab.reset(keep);
            ADD_FAILURE() << "reset";
        } catch (std::runtime_error const& error) {
            EXPECT_STREQ(error.what(), "Bone generation must be 0 or 1");
        }
        EXPECT_EQ(lab.steps, 12u);
        EXPECT_EQ(lab.boxAngle, 0.5);
        EXPECT_EQ(lab.ecology.organisms.size(), 1u);
        EXPECT_EQ(lab.ecology.catalogue.size(), 1u);
        // 7 = the six walls plus the piece added above; a failed reset removed nothing.
        EXPECT_EQ(lab.physics.pieces.size(), 7u);
    }
    // configure validates the same setting and throws on it.
    EXPECT_THROW(lab.configure(), std::runtime_error);
}

TEST_F(LabFixture, ConfigurePushesTheEcologySettings)
{
    Lab lab;
    struct Case {
        double maxEntities, reservedEntities, bones, creatures, bonesTarget, trees, other;
        std::uint64_t capacity, softLimit;
        bool bonesOn;
        std::uint32_t mask;
    };
    // capacity = maxEntities and softLimit = maxEntities − reservedEntities (384 − 96 = 288).
    // bonesOn is bones == 1. The mask sets bit 0 for creatures, bit 1 for bones, bit 2 for trees
    // and bit 3 for other: case two gives 2 + 8 = 10, case three gives 1 + 4 = 5.
    Case const cases[] = {
        {384, 96, 1, 1, 1, 1, 1, 384, 288, true, 15},
        {10, 10, 0, 0, 1, 0, 1, 10, 0, false, 10},
        {0, 0, 1, 1, 0, 1, 0, 0, 0, true, 5},
        {1000000, 1, 0, 0, 0, 0, 0, 1000000, 999999, false, 0},
    };
    for (Case const& c : cases) {
        lab.settings.maxEntities = c.maxEntities;
        lab.settings.reservedEntities = c.reservedEntities;
        lab.settings.bones = c.bones;
        lab.settings.adhereCreatures = c.creatures;
        lab.settings.adhereBones = c.bonesTarget;
        lab.settings.adhereTrees = c.trees;
        lab.settings.adhereOther = c.other;
        lab.settings.adhesionHeight = 0.75;
        lab.settings.metabolism = 2.5;
        lab.configure();
        EXPECT_EQ(lab.ecology.capacity, c.capacity);
        EXPECT_EQ(lab.ecology.softLimit, c.softLimit);
        EXPECT_EQ(lab.ecology.bones, c.bonesOn);
        EXPECT_EQ(lab.ecology.adhesionMask, c.mask);
        EXPECT_EQ(lab.ecology.adhesionHeight, 0.75);
        EXPECT_EQ(lab.ecology.metabolismScale, 2.5);
    }
}

// A blow far beyond anything the walls could take must not split them: the
// laboratory relies on the walls being pieces 1 to 6 for good.
TEST_F(LabFixture, HugeBlowOnAWallLeavesSixWholeWalls)
{
    Lab lab;
    for (std::uint32_t id = 1; id <= 6; ++id) {
        vesk::Impact blow;
        // Each blow lands at the centre of wall id, which sits at index id − 1.
        blow.point = lab.physics.pieces[id - 1].center;
        blow.impulse = {0.0, -1e12, 0.0};
        blow.energy = 1e15;
        blow.duration = 1e-3;
        blow.area = 1e-3;
        blow.radius = 50.0;
        blow.opensWindow = true;
        lab.physics.impact(id, blow);
    }
    // Runs the same cleanup and container update the laboratory performs after impacts before
    // checking that nothing was split or moved.
    lab.physics.compactHistory();
    lab.updateBox();
    expectSixWalls(lab);
}

} // namespace
