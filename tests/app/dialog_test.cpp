/*
 * Checks that ombrel::dialog passes one filter and the default extension to the platform file
 * dialog and returns the chosen path. A scripted dialog answers the first request with a name and
 * cancels the second. The last folder is set to a per-process temporary folder so the returned
 * path is known, then cleared and removed.
 */
#include "app/dialog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/platform/testing/script.h"

namespace {

namespace fs = std::filesystem;
namespace platform = ombrel::platform;

TEST(Dialog, SaveAndOpenWithOneFilterAndTheDefaultExtension)
{
    fs::path const folder = fs::temp_directory_path() / ("ombrel_dialog_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    platform::setLastFolder(folder);
    {
        platform::testing::ScriptedDialogs dialogs{"preset", {}};
        // The name "preset" gets the default extension appended and resolves inside the last
        // folder. The cancelled open returns an empty path.
        EXPECT_EQ(ombrel::dialog(true, u"veskparams", {u"演化参数", u"*.veskparams"}), folder / "preset.veskparams");
        EXPECT_EQ(ombrel::dialog(false, u"veskeco", {u"VESK 生物图鉴", u"*.veskeco"}), fs::path())
            << "cancelled";
        ASSERT_EQ(dialogs.shown().size(), 2u);
        platform::FileDialogRequest const& save = dialogs.shown()[0].request;
        EXPECT_TRUE(save.save);
        EXPECT_EQ(save.defaultExtension, u"veskparams");
        ASSERT_EQ(save.filters.size(), 1u);
        EXPECT_EQ(save.filters[0].label, u"演化参数");
        EXPECT_EQ(save.filters[0].pattern, u"*.veskparams");
        EXPECT_FALSE(dialogs.shown()[1].request.save);
    }
    platform::setLastFolder({});
    fs::remove_all(folder);
}

} // namespace
