/*
 * Exercises ombrel::replaceFile, which moves a source file onto a destination path, inside a
 * scratch folder that each test gets to itself. The fixture builds the folder name from the test
 * name and the process id, clears it before and after each test, writes and reads files in binary,
 * and turns a thrown std::runtime_error into its message, with an empty string meaning success.
 * The tests check that the source disappears after a move, that relative paths resolve against the
 * working folder, and that each failing move leaves source and destination untouched.
 */
#include "lab/replace_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class ReplaceFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto const* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() /
                 ("ombrel_replace_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        // Clearing first removes leftovers of an earlier run with the same test name and process
        // id.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path write(char const* name, std::string const& text) const
    {
        std::ofstream(folder / name, std::ios::binary) << text;
        return folder / name;
    }

    static std::string read(fs::path const& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static std::string failure(fs::path const& from, fs::path const& to)
    {
        try {
            // Only std::runtime_error is caught; any other exception still fails the test.
            ombrel::replaceFile(from, to);
        } catch (std::runtime_error const& e) {
            return e.what();
        }
        return "";
    }

    fs::path folder;
};

TEST_F(ReplaceFile, MovesOverAnExistingFileOrCreatesIt)
{
    fs::path const to = write("atlas.veskeco", "old");
    EXPECT_EQ(failure(write("atlas.veskeco.tmp", "new"), to), "");
    EXPECT_EQ(read(to), "new");
    EXPECT_FALSE(fs::exists(folder / "atlas.veskeco.tmp"));

    fs::path const fresh = folder / "fresh";
    EXPECT_EQ(failure(write("fresh.tmp", "first"), fresh), "");
    EXPECT_EQ(read(fresh), "first");
    EXPECT_FALSE(fs::exists(folder / "fresh.tmp"));
}

TEST_F(ReplaceFile, RelativeDestinationInTheWorkingFolder)
{
    fs::path const previous = fs::current_path();
    fs::current_path(folder);
    // The first call runs before plain.tmp exists, so it must fail; both calls use relative paths
    // resolved against folder.
    std::string const result = failure("plain.tmp", "plain");
    std::ofstream("plain.tmp") << "x";
    std::string const moved = failure("plain.tmp", "plain");
    fs::current_path(previous);
    EXPECT_EQ(result, "Cannot replace destination file");
    EXPECT_EQ(moved, "");
    EXPECT_EQ(read(folder / "plain"), "x");
}

TEST_F(ReplaceFile, FailedMoveLeavesBothFilesAsTheyWere)
{
    fs::path const to = write("kept", "destination");
    EXPECT_EQ(failure(folder / "missing.tmp", to), "Cannot replace destination file");
    EXPECT_EQ(read(to), "destination");

    fs::path const from = write("source.tmp", "source");
    EXPECT_EQ(failure(from, folder / "no such folder" / "target"), "Cannot replace destination file");
    EXPECT_EQ(read(from), "source");

    fs::create_directory(folder / "busy");
    write("busy/inside", "x");
    // The destination is a non-empty folder, and its content must survive the failed move.
    EXPECT_EQ(failure(from, folder / "busy"), "Cannot replace destination file");
    EXPECT_EQ(read(from), "source");
    EXPECT_EQ(read(folder / "busy" / "inside"), "x");
}

} // namespace
