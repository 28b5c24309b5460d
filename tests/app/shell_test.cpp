/*
 * Checks that a scripted shell captures requests to open a file with the default program, answers
 * with its accepts flag, and records each requested path, refused ones included.
 */
#include "app/platform/shell.h"

#include "app/platform/testing/script.h"

#include <gtest/gtest.h>

namespace {

namespace platform = ombrel::platform;

TEST(Shell, ScriptedShellRecordsTheFilesAndAnswers)
{
    platform::testing::ScriptedShell shell;
    EXPECT_TRUE(platform::openWithDefaultProgram("/tmp/gallery/index.html"));
    shell.accepts = false;
    EXPECT_FALSE(platform::openWithDefaultProgram("/tmp/other/index.html"));
    ASSERT_EQ(shell.opened().size(), 2u);
    EXPECT_EQ(shell.opened()[0], std::filesystem::path("/tmp/gallery/index.html"));
}

} // namespace
