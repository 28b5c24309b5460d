/*
 * Checks that executablePath gives the absolute path of the running test binary and that
 * enterExecutableFolder makes that folder the working directory.
 */
#include "app/platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
namespace platform = ombrel::platform;

TEST(Process, ExecutablePathNamesThisProgram)
{
    fs::path const path = platform::executablePath();
    EXPECT_TRUE(path.is_absolute());
    EXPECT_EQ(path.filename(), fs::path("app_process_test"));
    EXPECT_TRUE(fs::is_regular_file(path));
}

TEST(Process, EntersTheExecutablesFolder)
{
    fs::path const before = fs::current_path();
    // Moving to the temporary directory first makes the change visible; the previous directory is
    // restored afterwards.
    fs::current_path(fs::temp_directory_path());
    platform::enterExecutableFolder();
    EXPECT_EQ(fs::current_path(), platform::executablePath().parent_path());
    fs::current_path(before);
}

} // namespace
