/*
 * Tests the platform file dialog through scripted dialogs and message boxes, plus one real modal
 * QFileDialog. ScriptedDialogs hands out its queued names in order and records each dialog shown,
 * with its folder, filled-in name and request. Once its names run out, a dialog cancels.
 * ScriptedBoxes answers questions from its queue in the same way and records each one asked. Each
 * test starts with a fresh temporary folder as the remembered last folder. TearDown checks that no
 * dialog moved the process's working directory.
 */
#include "app/platform/file_dialog.h"

#include "app/platform/message_box.h"
#include "app/platform/testing/script.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace platform = ombrel::platform;
using platform::Answer;
using platform::testing::ScriptedBoxes;
using platform::testing::ScriptedDialogs;

// Builds a request with the save flag, the default extension "veskeco" and one filter with pattern
// "*.veskeco". It is used for both saving and opening.
platform::FileDialogRequest atlas(bool save)
{
    return {save, u"veskeco", {{u"VESK 生物图鉴", u"*.veskeco"}}};
}

class FileDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto const* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id keep the folders of different tests and concurrent runs
        // apart.
        folder = fs::temp_directory_path() / ("ombrel_dialog_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        // Clears anything a previous run with the same name and pid left behind.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Dialogs open in the remembered folder, so every test starts from this one.
        platform::setLastFolder(folder);
        // Recorded so TearDown can compare the working directory afterwards.
        workingDirectory = fs::current_path();
    }
    void TearDown() override
    {
        EXPECT_EQ(fs::current_path(), workingDirectory) << "a dialog changed the working directory";
        platform::setLastFolder({});
        fs::remove_all(folder);
    }

    // Writes one byte, so the file exists for the overwrite and open checks.
    void touch(fs::path const& name) const { std::ofstream(folder / name) << "x"; }

    fs::path folder;
    fs::path workingDirectory;
};

TEST_F(FileDialog, SaveAddsTheExtensionAndRemembersTheFolder)
{
    fs::create_directories(folder / "sub");
    // The first answer is a full path into a subfolder. The second is a bare name, which must
    // resolve against the folder just remembered.
    ScriptedDialogs dialogs{folder / "sub" / "run", "second"};
    ScriptedBoxes boxes;
    // "run" has no extension, so ".veskeco" is appended.
    EXPECT_EQ(platform::fileDialog(atlas(true)), folder / "sub" / "run.veskeco");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].folder, folder);
    EXPECT_TRUE(dialogs.shown()[0].request.save);
    ASSERT_EQ(dialogs.shown()[0].request.filters.size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].request.filters[0].pattern, u"*.veskeco");
    // The remembered folder becomes the chosen file's folder, not the folder the dialog opened in.
    EXPECT_EQ(platform::lastFolder(), folder / "sub");

    // The next dialog opens where the last file went; a bare name lands there.
    EXPECT_EQ(platform::fileDialog(atlas(true)), folder / "sub" / "second.veskeco");
    EXPECT_EQ(dialogs.shown()[1].folder, folder / "sub");
    EXPECT_TRUE(boxes.asked().empty());
}

TEST_F(FileDialog, OverwriteQuestionCoversTheFinalName)
{
    touch("run.veskeco");
    // The existence check uses the name after the extension is added: "plain" exists, but
    // "plain.veskeco" does not.
    touch("plain"); // the typed name exists, the final one does not: no question
    {
        ScriptedDialogs dialogs{"plain"};
        ScriptedBoxes boxes;
        EXPECT_EQ(platform::fileDialog(atlas(true)), folder / "plain.veskeco");
        EXPECT_TRUE(boxes.asked().empty());
    }
    {
        // No: back to the dialog, in the same folder with the name filled in.
        ScriptedDialogs dialogs{"run", "other"};
        // Answering No reopens the dialog in the same folder, prefilled with the final name
        // "run.veskeco".
        ScriptedBoxes boxes{Answer::No};
        EXPECT_EQ(platform::fileDialog(atlas(true)), folder / "other.veskeco");
        ASSERT_EQ(boxes.asked().size(), 1u);
        EXPECT_NE(boxes.asked()[0].text.find(u"run.veskeco"), std::u16string::npos);
        EXPECT_EQ(boxes.asked()[0].buttons, platform::Buttons::YesNo);
        ASSERT_EQ(dialogs.shown().size(), 2u);
        EXPECT_EQ(dialogs.shown()[1].folder, folder);
        EXPECT_EQ(dialogs.shown()[1].name, fs::path("run.veskeco"));
    }
    {
        ScriptedDialogs dialogs{"run"};
        ScriptedBoxes boxes{Answer::Yes};
        EXPECT_EQ(platform::fileDialog(atlas(true)), folder / "run.veskeco");
    }
    {
        // Escape on the question, then Cancel on the dialog: nothing chosen.
        ScriptedDialogs dialogs{"run"};
        // An empty box script answers as Escape, which gives No for YesNo. The dialog then opens
        // again, finds its script exhausted and cancels, so two dialogs are shown and the result
        // is empty.
        ScriptedBoxes boxes;
        EXPECT_EQ(platform::fileDialog(atlas(true)), fs::path());
        EXPECT_EQ(dialogs.shown().size(), 2u);
    }
}

TEST_F(FileDialog, SaveIntoAMissingFolderReturnsToTheDialog)
{
    // Saving into a folder that does not exist raises one box and returns to the dialog. The bare
    // "run" then lands in the test folder.
    ScriptedDialogs dialogs{folder / "missing" / "run", "run"};
    ScriptedBoxes boxes;
    EXPECT_EQ(platform::fileDialog(atlas(true)), folder / "run.veskeco");
    EXPECT_EQ(boxes.asked().size(), 1u);
}

TEST_F(FileDialog, GalleryFolderKeepsItsNameAndAnyPattern)
{
    // An empty extension leaves the typed name unchanged, and a save may name a path that does not
    // exist yet.
    platform::FileDialogRequest const gallery{true, u"", {{u"新图鉴目录（输入尚不存在的目录名）", u"*.*"}}};
    ScriptedDialogs dialogs{"gallery"};
    EXPECT_EQ(platform::fileDialog(gallery), folder / "gallery");
}

TEST_F(FileDialog, OpenReturnsOnlyAnExistingFile)
{
    touch("preset.veskparams");
    platform::FileDialogRequest const preset{false, u"veskparams", {{u"演化参数", u"*.veskparams"}}};
    // The first name does not exist, so one box is shown and the dialog reopens. The second name
    // exists and is returned.
    ScriptedDialogs dialogs{"nothing.veskparams", "preset.veskparams"};
    ScriptedBoxes boxes;
    EXPECT_EQ(platform::fileDialog(preset), folder / "preset.veskparams");
    EXPECT_EQ(boxes.asked().size(), 1u);
    EXPECT_EQ(dialogs.shown().size(), 2u);
}

TEST_F(FileDialog, CancelChoosesNothingAndKeepsTheFolder)
{
    ScriptedDialogs dialogs;
    EXPECT_EQ(platform::fileDialog(atlas(false)), fs::path());
    // Cancelling leaves the remembered folder as it was.
    EXPECT_EQ(platform::lastFolder(), folder);
}

TEST_F(FileDialog, OpensInTheHomeFolderWhenTheLastOneIsGone)
{
    // The remembered folder does not exist, so the dialog falls back to QDir::homePath().
    platform::setLastFolder(folder / "removed");
    ScriptedDialogs dialogs;
    platform::fileDialog(atlas(false));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].folder, fs::path(QDir::homePath().toStdString()));
}

TEST_F(FileDialog, NoScriptOffScreenIsCancelled)
{
    // With no script on the off-screen platform, the dialog returns an empty path instead of
    // waiting.
    EXPECT_EQ(platform::fileDialog(atlas(true)), fs::path());
}

TEST_F(FileDialog, RealDialogOpensInTheFolderWithTheFilters)
{
    QString directory;
    QStringList filters;
    QTimer poll;
    // Polls every 5 ms for the modal QFileDialog while showFileDialog blocks in it. The non-empty
    // directory guard makes the lambda act only once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !directory.isEmpty())
            return;
        directory = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        dialog->selectFile(QStringLiteral("typed"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    poll.start(5);
    platform::FileDialogRequest request{true, u"", {{u"新图鉴目录（输入尚不存在的目录名）", u"*.*"}, {u"演化参数", u"*.veskparams"}}};
    // Calls showFileDialog directly with the request and the test folder, bypassing any script.
    fs::path const chosen = platform::showFileDialog({request, folder, {}});
    EXPECT_EQ(fs::path(directory.toStdString()), folder);
    // Each filter is shown as "label (pattern)", and "*.*" is turned into "*".
    EXPECT_EQ(filters, (QStringList{QStringLiteral("新图鉴目录（输入尚不存在的目录名） (*)"),
                                    QStringLiteral("演化参数 (*.veskparams)")}));
    EXPECT_EQ(chosen, folder / "typed");
}

} // namespace
