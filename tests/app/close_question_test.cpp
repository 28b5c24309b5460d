/*
 * Drives the front end's close question with scripted message boxes and file dialogs. An empty
 * catalogue closes without asking, and Cancel or an unanswered box keeps the window. No closes
 * without saving, and Yes saves an atlas that Ecology can load again, then closes. A failed save
 * or any standard exception shows its message and keeps the window.
 */
#include "app/close_question.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "app/platform/file_dialog.h"
#include "app/platform/testing/script.h"
#include "app/platform/testing/simulate.h"
#include "front_end.h"

namespace {

namespace fs = std::filesystem;
namespace platform = ombrel::platform;
using platform::Answer;
using platform::testing::ScriptedBoxes;
using platform::testing::ScriptedDialogs;

class CloseQuestion : public ombrel::testing::FrontEnd {
protected:
    void SetUp() override
    {
        FrontEnd::SetUp();
        // One catalogued species, so closing has something to save and asks first.
        catalogueOneSpecies();
        // Save dialogs start in the test's folder, where the scripted names land; TearDown clears
        // it.
        platform::setLastFolder(folder);
    }
    void TearDown() override
    {
        platform::setLastFolder({});
        FrontEnd::TearDown();
    }
};

TEST_F(CloseQuestion, EmptyCatalogueClosesWithoutAsking)
{
    // With nothing catalogued, no question is asked and the window is destroyed at once.
    lab().ecology.catalogue.clear();
    ScriptedBoxes boxes;
    platform::testing::closeRequest();
    EXPECT_FALSE(platform::windowExists());
    EXPECT_TRUE(boxes.asked().empty());
    EXPECT_EQ(platform::run(), 0) << "destroying the window posts quit with code 0";
}

TEST_F(CloseQuestion, AsksBeforeClosingAndCancelOrEscapeKeepsTheWindow)
{
    ScriptedBoxes boxes{Answer::Cancel}; // then Escape: the queue is empty
    platform::testing::closeRequest();
    platform::testing::closeRequest();
    EXPECT_TRUE(platform::windowExists());
    ASSERT_EQ(boxes.asked().size(), 2u);
    EXPECT_EQ(boxes.asked()[0].text, u"退出前保存当前图鉴？");
    EXPECT_EQ(boxes.asked()[0].title, u"退出实验室");
    EXPECT_EQ(boxes.asked()[0].buttons, platform::Buttons::YesNoCancel);
    EXPECT_EQ(boxes.asked()[0].icon, platform::Icon::Question);
}

TEST_F(CloseQuestion, NoClosesWithoutSaving)
{
    ScriptedBoxes boxes{Answer::No};
    ScriptedDialogs dialogs;
    platform::testing::closeRequest();
    EXPECT_FALSE(platform::windowExists());
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(CloseQuestion, YesWithACancelledDialogKeepsTheWindow)
{
    ScriptedBoxes boxes{Answer::Yes};
    // One empty path, so the dialog counts as cancelled.
    ScriptedDialogs dialogs{{}};
    platform::testing::closeRequest();
    EXPECT_TRUE(platform::windowExists());
    ASSERT_EQ(dialogs.shown().size(), 1u);
    platform::FileDialogRequest const& request = dialogs.shown()[0].request;
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.defaultExtension, u"veskeco");
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].label, u"VESK 生物图鉴");
    EXPECT_EQ(request.filters[0].pattern, u"*.veskeco");
}

TEST_F(CloseQuestion, YesSavesTheAtlasThenCloses)
{
    ScriptedBoxes boxes{Answer::Yes};
    ScriptedDialogs dialogs{"kept"};
    platform::testing::closeRequest();
    EXPECT_FALSE(platform::windowExists());
    EXPECT_TRUE(fs::is_regular_file(folder / "kept.veskeco"));
    vesk::Ecology reread;
    std::string error;
    // The written file must load back without error.
    EXPECT_TRUE(reread.load(folder / "kept.veskeco", error)) << error;
    EXPECT_EQ(boxes.asked().size(), 1u);
}

TEST_F(CloseQuestion, FailedSaveShowsItsMessageAndKeepsTheWindow)
{
    ScriptedBoxes boxes{Answer::Yes};
    ScriptedDialogs dialogs{"atlas"};
    fs::create_directories(folder / "atlas.veskeco.tmp"); // the writer cannot create its temporary file
    platform::testing::closeRequest();
    EXPECT_TRUE(platform::windowExists());
    ASSERT_EQ(boxes.asked().size(), 2u);
    // The writer's own error text is shown under a save-failure title, with only an Ok button.
    EXPECT_EQ(boxes.asked()[1].text, u"Cannot write atlas");
    EXPECT_EQ(boxes.asked()[1].title, u"保存失败");
    EXPECT_EQ(boxes.asked()[1].buttons, platform::Buttons::Ok);
    EXPECT_EQ(boxes.asked()[1].icon, platform::Icon::None);
}

TEST_F(CloseQuestion, AnyStandardErrorKeepsTheWindow)
{
    ScriptedBoxes boxes{Answer::Yes};
    // A length_error, not a runtime_error, thrown from inside the dialog is still caught and
    // reported.
    platform::setFileDialogHook(
        [](platform::FileDialogPrompt const&) -> fs::path { throw std::length_error("name too long"); });
    platform::testing::closeRequest();
    // Cleared before the checks, so a failing assertion cannot leave the hook in place for later
    // tests.
    platform::setFileDialogHook({});
    EXPECT_TRUE(platform::windowExists());
    ASSERT_EQ(boxes.asked().size(), 2u);
    EXPECT_EQ(boxes.asked()[1].text, u"name too long");
    EXPECT_EQ(boxes.asked()[1].title, u"保存失败");
}

} // namespace
