/*
 * Tests the Lab atlas commands, which load, save and export atlas files, inside a fixture that
 * moves into a temporary folder. The fixture seeds the Lab with three organisms, a thrust of 7.5
 * and one catalogue entry "kept". Input files come from atlas_fixture's lines and text helpers and
 * are then edited line by line. Loading must adopt parameters, habitats and catalogue together,
 * never touch organisms, and on any refusal leave all of it as it was.
 */
#include "lab/lab.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "lab/settings_file.h"
#include "lab_files.h"
#include "tests/ecology/atlas_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace atlas_fixture;
using ombrel::Lab;

class AtlasCommands : public ombrel::testing::TempFolder {
protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        // Relative paths such as "saved.veskeco" and "gallery" resolve inside the temporary
        // folder; TearDown restores the old directory.
        previous = fs::current_path();
        fs::current_path(folder);
        lab = std::make_unique<Lab>();
        // Something in the container that loading must not touch.
        lab->ecology.organisms.resize(3);
        lab->settings.thrust = 7.5;
        lab->ecology.catalogue.resize(1);
        lab->ecology.catalogue[0].id = "kept";
    }
    void TearDown() override
    {
        // The Lab is destroyed before leaving the folder, while the folder still exists.
        lab.reset();
        fs::current_path(previous);
        TempFolder::TearDown();
    }

    // Writes the contents to load.veskeco, loads it, and returns the exception message or "no
    // error".
    std::string failure(std::string const& contents)
    {
        fs::path const path = write("load.veskeco", contents);
        try {
            lab->loadAtlas(path);
        } catch (std::exception const& e) {
            return e.what();
        }
        return "no error";
    }

    void expectNothingAdopted() const
    {
        EXPECT_EQ(lab->settings.thrust, 7.5);
        ASSERT_EQ(lab->ecology.catalogue.size(), 1u);
        EXPECT_EQ(lab->ecology.catalogue[0].id, "kept");
        // Habitat 5 keeps the water value 1.0 it had before the load.
        EXPECT_EQ(lab->ecology.habitats[5].water, 1.0);
    }

    fs::path previous;
    std::unique_ptr<Lab> lab;
};

TEST_F(AtlasCommands, LoadingAdoptsParametersHabitatsAndCatalogueOnly)
{
    Lines file = lines(8, {pair()});
    file[2 + 2][0] = "12.5";          // thrust
    file[33 + 5] = {"2", "3", "1"};  // a habitat cell
    ASSERT_EQ(failure(text(file)), "no error");
    EXPECT_EQ(lab->settings.thrust, 12.5);
    EXPECT_EQ(lab->settings.adhesionHeight, 0.25);
    EXPECT_EQ(lab->ecology.habitats[5].water, 2.0);
    ASSERT_EQ(lab->ecology.catalogue.size(), 1u);
    EXPECT_EQ(lab->ecology.catalogue[0].id, "species-abc");
    // The three seeded organisms survive loading.
    EXPECT_EQ(lab->ecology.organisms.size(), 3u);
}

TEST_F(AtlasCommands, ParametersTheFileDoesNotCarryTakeTheirDefaults)
{
    ombrel::Settings const defaults;
    // Version 5 carries parameters 0 to 25: the adhesion targets and the
    // metabolism return to their defaults, not their current values.
    lab->settings.metabolism = 3;
    // Per the comment above, a version 5 file carries 26 parameters; the ones it lacks are reset
    // to defaults.
    Lines five = lines(5, {pair()});
    five[2 + 2][0] = "12.5";
    ASSERT_EQ(failure(text(five)), "no error");
    EXPECT_EQ(lab->settings.thrust, 12.5);
    EXPECT_EQ(lab->settings.metabolism, defaults.metabolism);
    EXPECT_EQ(lab->settings.evolutionSpeed, 1.0);

    // Without a parameter block the current parameters stay.
    lab->settings.thrust = 7.5;
    // A version 4 file, and a version 8 file built with a final argument of 0, both keep the
    // current thrust.
    ASSERT_EQ(failure(text(lines(4, {pair()}))), "no error");
    EXPECT_EQ(lab->settings.thrust, 7.5);
    ASSERT_EQ(failure(text(lines(8, {pair()}, {}, 0))), "no error");
    EXPECT_EQ(lab->settings.thrust, 7.5);
}

TEST_F(AtlasCommands, RefusedFilesChangeNothing)
{
    Lines invalid = lines(8, {pair()});
    invalid[2 + 21][0] = "2"; // bones
    EXPECT_EQ(failure(text(invalid)), "Bone generation must be 0 or 1");
    expectNothingAdopted();

    Lines unsafe = lines(8, {pair()});
    unsafe[2625][2] = "species.abc";
    EXPECT_EQ(failure(text(unsafe)), "Unsafe or duplicate species ID");
    expectNothingAdopted();

    Record child = pair();
    child.id = "species-def";
    child.parents = {"a/b"};
    EXPECT_EQ(failure(text(lines(8, {child}))), "Unsafe parent ID");
    expectNothingAdopted();

    // A truncated header yields the loader's format error naming the full path.
    EXPECT_EQ(failure("VESK_ECOLOGY 9"), "生态图鉴缺失或格式无效（校验 61）：" + (folder / "load.veskeco").string());
    expectNothingAdopted();
}

TEST_F(AtlasCommands, SavedAtlasesLoadBackAndExport)
{
    ombrel::Lab other;
    Lines file = lines(8, {pair()});
    ASSERT_EQ(failure(text(file)), "no error");
    lab->settings.thrust = 3.25;
    // saveAtlas writes through a .tmp file that must be gone afterwards.
    lab->saveAtlas("saved.veskeco");
    EXPECT_FALSE(fs::exists("saved.veskeco.tmp"));
    other.loadAtlas("saved.veskeco");
    EXPECT_EQ(other.settings.thrust, 3.25);
    ASSERT_EQ(other.ecology.catalogue.size(), 1u);
    EXPECT_EQ(other.ecology.catalogue[0].blocks.size(), 2u);

    // Export creates the folder with an index page, one svg per species, and a parameters file
    // that loadSettings reads back.
    lab->exportAtlas("gallery");
    EXPECT_TRUE(fs::exists("gallery/index.html"));
    EXPECT_TRUE(fs::exists("gallery/species-abc.svg"));
    EXPECT_EQ(ombrel::loadSettings("gallery/experiment.veskparams").thrust, 3.25);
}

} // namespace
