/*
 * Tests ombrel::writeAtlas and safeIds against the vesk::Ecology reader. Each test works in its
 * own folder, and the writer stages its output in atlas.veskeco.tmp before the destination
 * changes. The tests check four things: the exact line layout, id and bond checks made before
 * writing, save, load and save round trips, and that a refused, blocked or killed save leaves the
 * old destination in place.
 */
#include "lab/atlas_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "ecology/text_format.h"
#include "tests/ecology/atlas_fixture.h"

namespace {

namespace fs = std::filesystem;
using atlas_fixture::read;

class AtlasFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pid and test name make each folder unique across processes and tests.
        folder = fs::temp_directory_path() / ("atlas_file_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = folder / "atlas.veskeco";
        temporary = folder / "atlas.veskeco.tmp";
    }
    void TearDown() override { fs::remove_all(folder); }

    // Expects writeAtlas to fail with `message` and leave no temporary file.
    void expectFailure(vesk::Ecology const& ecology, std::string const& message,
                       ombrel::Settings const* settings = nullptr)
    {
        try {
            ombrel::writeAtlas(path, ecology, settings);
            ADD_FAILURE() << "no error, expected " << message;
        } catch (std::runtime_error const& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        EXPECT_FALSE(fs::exists(temporary));
    }

    fs::path folder, path, temporary;
};

// A catalogue species made of the two glued cubes of the reader's fixture.
vesk::BioAssembly pairSpecies(std::string id)
{
    vesk::BioAssembly s;
    s.blocks.resize(2);
    for (auto& b : s.blocks) {
        b.ability = vesk::Ability::Adhesion;
        b.halfExtents = {0.5, 0.5, 0.5};
    }
    s.blocks[1].center = {1.0, 0.3, 0.0};
    s.bonds = {{1, 0}};
    s.strengths = {500.0};
    s.offsets = {{-1.0, -0.3, 0.0}};
    s.rotations = {vesk::Quaternion{}};
    s.id = std::move(id);
    s.replications = 3;
    return s;
}

std::vector<std::string> linesOf(std::string const& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Splits on each '\n'. A last piece without a line break leaves start short of the size, which
    // the check below reports.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the file ends with a line break";
    return lines;
}

TEST_F(AtlasFile, AnEmptyCatalogueGivesHeaderParametersAndHabitats)
{
    vesk::Ecology ecology;
    ombrel::Settings const settings;
    ombrel::writeAtlas(path, ecology, &settings);
    std::vector<std::string> const lines = linesOf(read(path));
    // 2625 lines = header + parameter count + 31 parameters + 2592 habitat lines; with no settings
    // the count is 0 and 2594 lines remain.
    ASSERT_EQ(lines.size(), 2625u);
    EXPECT_EQ(lines[0], "VESK_ECOLOGY 8 2592 0 0");
    EXPECT_EQ(lines[1], "31");
    for (std::size_t k = 0; k < 31; ++k)
        EXPECT_EQ(lines[2 + k], vesk::formatNumber(settings.*ombrel::fields()[k].member));
    EXPECT_EQ(lines[2], "1");
    // formatNumber writes 17 significant digits, so 9.80665 reads back bit for bit.
    EXPECT_EQ(lines[3], "9.8066499999999994");
    for (std::size_t c = 0; c < 2592; ++c)
        ASSERT_EQ(lines[33 + c], "1 3 1");
    EXPECT_FALSE(fs::exists(temporary));

    ombrel::writeAtlas(path, ecology, nullptr);
    std::vector<std::string> const bare = linesOf(read(path));
    ASSERT_EQ(bare.size(), 2594u);
    EXPECT_EQ(bare[1], "0");
}

TEST_F(AtlasFile, RecordsCarryTheirParentsAndBlocksAndBonds)
{
    vesk::Ecology ecology;
    ecology.catalogue.push_back(pairSpecies("species-1"));
    ecology.catalogue.push_back(pairSpecies("species-2"));
    ecology.catalogue[1].parents = {"species-1", "x_Y-9"};
    ombrel::writeAtlas(path, ecology, nullptr);
    std::vector<std::string> const lines = linesOf(read(path));
    // Each species here takes 5 lines: a record line, a parents line, one line per block (2) and
    // one per bond (1).
    ASSERT_EQ(lines.size(), 2594u + 2 * 5);
    EXPECT_EQ(lines[0], "VESK_ECOLOGY 8 2592 2 0");
    // The last field is the parent count: 0 here and 2 for species-2, whose parents line lists
    // each id followed by a space.
    EXPECT_EQ(lines[2594], "2 1 species-1 3 0");
    EXPECT_EQ(lines[2595], "");
    EXPECT_EQ(lines[2596], "2 0 0 0 0.5 0.5 0.5 0 0 1 1 1 0 0 0 6 800 63 1 2.0943951023931953 16 3");
    EXPECT_EQ(lines[2597], "2 1 0.29999999999999999 0 0.5 0.5 0.5 0 0 1 1 1 0 0 0 6 800 63 1 2.0943951023931953 16 3");
    // Bond line: the block indices 1 and 0, strength 500, the offset, then the identity
    // quaternion.
    EXPECT_EQ(lines[2598], "1 0 500 -1 -0.29999999999999999 0 1 0 0 0");
    EXPECT_EQ(lines[2599], "2 1 species-2 3 2");
    EXPECT_EQ(lines[2600], "species-1 x_Y-9 ");
}

// Each case breaks one rule. safeIds throws, and writeAtlas fails with the matching message
// without creating the destination or leaving a temporary. An id of 64 characters passes and one
// of 65 fails.
TEST_F(AtlasFile, IdentifiersAndBondListsAreCheckedBeforeWriting)
{
    struct Case {
        void (*edit)(vesk::Ecology&);
        char const* message;
    };
    Case const cases[] = {
        {[](vesk::Ecology& e) { e.catalogue.push_back(pairSpecies("species-a")); }, "Unsafe or duplicate species ID"},
        {[](vesk::Ecology& e) { e.catalogue[0].id = std::string(65, 'a'); }, "Unsafe or duplicate species ID"},
        {[](vesk::Ecology& e) { e.catalogue[0].id = "species a"; }, "Unsafe or duplicate species ID"},
        {[](vesk::Ecology& e) { e.catalogue[0].id = "species.a"; }, "Unsafe or duplicate species ID"},
        {[](vesk::Ecology& e) { e.catalogue[0].id = ""; }, "Unsafe or duplicate species ID"},
        {[](vesk::Ecology& e) { e.catalogue[0].parents = {""}; }, "Unsafe parent ID"},
        {[](vesk::Ecology& e) { e.catalogue[0].parents = {"ok", "n/a"}; }, "Unsafe parent ID"},
        {[](vesk::Ecology& e) { e.catalogue[0].strengths.clear(); }, "Incomplete bond geometry"},
        {[](vesk::Ecology& e) { e.catalogue[0].rotations.push_back({}); }, "Incomplete bond geometry"},
    };
    for (Case const& c : cases) {
        vesk::Ecology ecology;
        ecology.catalogue.push_back(pairSpecies("species-a"));
        c.edit(ecology);
        EXPECT_THROW(ombrel::safeIds(ecology), std::runtime_error);
        expectFailure(ecology, c.message);
        EXPECT_FALSE(fs::exists(path));
    }
    vesk::Ecology ecology;
    ecology.catalogue.push_back(pairSpecies(std::string(64, 'Z')));
    EXPECT_NO_THROW(ombrel::safeIds(ecology));
}

TEST_F(AtlasFile, SaveLoadSaveIsStable)
{
    vesk::Ecology ecology;
    ecology.catalogue.push_back(pairSpecies("species-1"));
    ecology.catalogue[0].parents = {"species-0"};
    // Values with full 17-digit precision and a very small magnitude must survive text exactly.
    ecology.habitats[5] = {0.1, 11.999999999999998, 4e-300};
    ombrel::Settings settings;
    settings.thrust = 0.12;
    ombrel::writeAtlas(path, ecology, &settings);
    std::string const first = read(path);

    vesk::Ecology loaded;
    std::string error;
    ASSERT_TRUE(loaded.load(path, error)) << error;
    EXPECT_EQ(loaded.habitats[5].trees, 11.999999999999998);
    EXPECT_EQ(loaded.habitats[5].creatures, 4e-300);
    EXPECT_EQ(loaded.settingsValues[2], 0.12);
    // Only the bond changed: it is held from its smaller index now.
    EXPECT_EQ(loaded.species[0].bonds[0], (std::pair<std::uint64_t, std::uint64_t>{0, 1}));
    EXPECT_EQ(loaded.species[0].offsets[0].x, 1.0);
    EXPECT_EQ(loaded.species[0].blocks[1].center.y, 0.3);
    loaded.catalogue = loaded.species;
    ombrel::writeAtlas(path, loaded, &settings);
    std::string const second = read(path);
    EXPECT_NE(first, second);

    vesk::Ecology again;
    ASSERT_TRUE(again.load(path, error)) << error;
    again.catalogue = again.species;
    ombrel::writeAtlas(path, again, &settings);
    EXPECT_EQ(read(path), second);
}

// Water 9 passes writing but fails the read-back, so the error names the temporary file. A bones
// value of 2 fails as well. In both cases the destination keeps its old bytes and no temporary
// remains.
TEST_F(AtlasFile, AFailedReadBackLeavesTheDestinationAlone)
{
    vesk::Ecology ecology;
    ombrel::writeAtlas(path, ecology, nullptr);
    std::string const before = read(path);
    ecology.habitats[3].water = 9;
    expectFailure(ecology, "生态图鉴缺失或格式无效（校验 85）：" + temporary.string());
    EXPECT_EQ(read(path), before);

    ombrel::Settings invalid;
    invalid.bones = 2;
    ecology.habitats[3].water = 1;
    expectFailure(ecology, "Bone generation must be 0 or 1", &invalid);
    EXPECT_EQ(read(path), before);
}

TEST_F(AtlasFile, AFolderCannotBeReplaced)
{
    fs::create_directories(path);
    expectFailure(vesk::Ecology{}, "Cannot replace destination file");
    EXPECT_TRUE(fs::is_directory(path));
}

// A temporary file left beforehand is overwritten and removed by a successful save, but after a
// failed save a file at that path is still there.
TEST_F(AtlasFile, AStaleTemporaryFileIsNotOursToDelete)
{
    atlas_fixture::write(temporary, "left by a crash");
    vesk::Ecology ecology;
    ombrel::writeAtlas(path, ecology, nullptr);
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(linesOf(read(path)).size(), 2594u);

    // When the write fails, a temporary file that was there before stays.
    atlas_fixture::write(temporary, "left by a crash");
    ecology.habitats[0].trees = 13;
    EXPECT_THROW(ombrel::writeAtlas(path, ecology, nullptr), std::runtime_error);
    EXPECT_TRUE(fs::exists(temporary));
}

// A save killed at any moment leaves either the old file or the complete new one.
TEST_F(AtlasFile, AKilledSaveLeavesTheOldOrTheNewFile)
{
    vesk::Ecology small;
    ombrel::writeAtlas(path, small, nullptr);
    std::string const old = read(path);
    vesk::Ecology large;
    for (int k = 0; k < 300; ++k)
        large.catalogue.push_back(pairSpecies("species-" + std::to_string(k)));

    // A fixed seed makes the kill delays, each under 20 ms, repeat from run to run.
    std::mt19937 random(7);
    std::string complete;
    for (int round = 0; round < 6; ++round) {
        pid_t const child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves with _exit so it skips gtest's exit handling and its copy of the
        // parent's state.
        if (child == 0) {
            try {
                ombrel::writeAtlas(path, large, nullptr);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        ::usleep(random() % 20000);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::string const now = read(path);
        // Every changed destination must load with all 300 species and match the first complete
        // file byte for byte; no partial file may ever appear.
        if (now != old) {
            if (complete.empty()) {
                vesk::Ecology check;
                std::string error;
                ASSERT_TRUE(check.load(path, error)) << error;
                EXPECT_EQ(check.species.size(), 300u);
                complete = now;
            }
            EXPECT_EQ(now, complete);
        }
    }
    // A stale temporary file never blocks the next save.
    ombrel::writeAtlas(path, large, nullptr);
    EXPECT_FALSE(fs::exists(temporary));
}

} // namespace
