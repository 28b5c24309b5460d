/*
 * Exercises ombrel::action, the dispatcher of numbered commands, against a live front end, with
 * scripted boxes, dialogs and desktop shell standing in for the user. In these tests, 10 pauses,
 * 11 resets, 12 releases newborn blocks and 13 jumps to the overview. 23 and 24 save and load a
 * parameter preset, 30 and 31 save and load an atlas, 32 exports a gallery and 33 releases the
 * selected species. The tests check that cancelling changes nothing, that form text counts only
 * where a command applies it, and where the focus ends.
 */
#include "app/commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/pages.h"
#include "app/parameter_form.h"
#include "app/platform/controls.h"
#include "app/platform/list_box.h"
#include "app/platform/shell.h"
#include "app/platform/testing/script.h"
#include "app/platform/testing/simulate.h"
#include "app/platform/window.h"
#include "app/species_list.h"
#include "app/state.h"
#include "ecology/species.h"
#include "front_end.h"
#include "lab/settings_file.h"

namespace {

namespace fs = std::filesystem;
namespace platform = ombrel::platform;
namespace sim = platform::testing;
using ombrel::action;
using ombrel::Settings;
using ombrel::state;
using platform::Answer;
using platform::testing::ScriptedBoxes;
using platform::testing::ScriptedDialogs;
using platform::testing::ScriptedShell;

// The status at start; a command that does nothing must leave it unchanged.
constexpr char16_t initialStatus[] = u"演化进行中。右键拖动转向，WASD 移动，Q / E 升降。";

class Commands : public ombrel::testing::FrontEnd {
protected:
    void SetUp() override
    {
        FrontEnd::SetUp();
        // Starts each test with the window active and focused, so focus checks have a known
        // starting point.
        sim::activate();
        platform::focusWindow();
    }

    // Puts text in a form row without applying it; only commands that apply the form take that
    // text into the settings.
    static void setRow(int row, std::u16string_view text) { platform::setText(state().edits[row], text); }
    static std::u16string row(int j) { return platform::text(state().edits[j]); }

    // An atlas holding one species with the given identifier, written by
    // the program; the catalogue is left as it was.
    fs::path atlasWith(std::string const& id, double speed)
    {
        fs::path const path = folder / (id + ".veskeco");
        ombrel::Lab& l = lab();
        // Catalogue and settings are put back after the write, so the file carries the species and
        // speed while the lab stays as it was.
        auto const catalogue = l.ecology.catalogue;
        Settings const settings = l.settings;
        vesk::BioAssembly species;
        species.blocks.resize(1);
        species.id = id;
        // One block and four replications appear as the counts in the list rows checked below.
        species.replications = 4;
        l.ecology.catalogue = {species};
        l.settings.evolutionSpeed = speed;
        l.saveAtlas(path);
        l.ecology.catalogue = catalogue;
        l.settings = settings;
        return path;
    }
};

TEST_F(Commands, CancelledDialogsAndRefusedQuestionsChangeNothingAndShowNothing)
{
    catalogueOneSpecies();
    setRow(0, u"2"); // unapplied
    lab().steps = 5;
    // Each of these commands, met by Cancel or a cancelled dialog, must leave the status, steps,
    // settings, unapplied text and catalogue as they were.
    for (int const id : {11, 23, 24, 30, 31, 32}) {
        SCOPED_TRACE(id);
        ScriptedBoxes boxes{Answer::Cancel};
        ScriptedDialogs dialogs; // cancels every dialog
        ScriptedShell shell;
        action(id);
        EXPECT_EQ(state().status, initialStatus);
        EXPECT_EQ(lab().steps, 5u);
        EXPECT_EQ(lab().settings.evolutionSpeed, 1.0);
        EXPECT_EQ(row(0), u"2");
        EXPECT_EQ(lab().ecology.catalogue.size(), 1u);
        EXPECT_LE(boxes.asked().size(), 1u) << "at most the question itself";
        EXPECT_TRUE(shell.opened().empty());
    }
    // The question of loading an atlas comes after its dialog.
    fs::path const atlas = atlasWith("species-aa", 3.0);
    ScriptedBoxes boxes{Answer::Cancel};
    ScriptedDialogs dialogs{atlas};
    // The dialog returns the atlas, then Cancel at the question leaves the species that
    // catalogueOneSpecies set and the speed at 1, not the file's 3.
    action(31);
    ASSERT_EQ(boxes.asked().size(), 1u);
    EXPECT_EQ(boxes.asked()[0].text, u"载入将替换当前图鉴，并恢复文件中的实验参数。请确认已保存需要保留的数据。");
    EXPECT_EQ(boxes.asked()[0].title, u"载入图鉴");
    EXPECT_EQ(boxes.asked()[0].buttons, platform::Buttons::OkCancel);
    EXPECT_EQ(boxes.asked()[0].icon, platform::Icon::Question);
    EXPECT_EQ(lab().ecology.catalogue[0].id, "species-00c0ffee00c0ffee");
    EXPECT_EQ(lab().settings.evolutionSpeed, 1.0);
    EXPECT_EQ(state().status, initialStatus);
    // Only the atlas written by atlasWith is in the folder.
    std::vector<fs::path> files;
    for (auto const& entry : fs::directory_iterator(folder))
        files.push_back(entry.path().filename());
    EXPECT_EQ(files, (std::vector<fs::path>{"species-aa.veskeco"})) << "nothing written";
}

TEST_F(Commands, ResetAsksAppliesThenResetsKeepingTheCatalogue)
{
    catalogueOneSpecies();
    lab().step();
    state().selectedBlock = 9;
    state().accumulator = 0.5;
    setRow(0, u"3");
    ScriptedBoxes boxes{Answer::Ok};
    // Ok applies the form first, so the row's 3 becomes the speed; the reset then clears steps,
    // selection and accumulator while the catalogue stays.
    action(11);
    ASSERT_EQ(boxes.asked().size(), 1u);
    EXPECT_EQ(boxes.asked()[0].text, u"重置演化场景和计时？已收录图鉴会保留。");
    EXPECT_EQ(boxes.asked()[0].title, u"重置场景");
    EXPECT_EQ(boxes.asked()[0].buttons, platform::Buttons::OkCancel);
    EXPECT_EQ(boxes.asked()[0].icon, platform::Icon::Question);
    EXPECT_EQ(lab().steps, 0u);
    EXPECT_EQ(lab().settings.evolutionSpeed, 3.0);
    EXPECT_EQ(lab().ecology.catalogue.size(), 1u);
    EXPECT_EQ(state().selectedBlock, 0u);
    EXPECT_EQ(state().accumulator, 0.0);
    EXPECT_EQ(state().status, u"场景已重置，保留已有图鉴。");
    EXPECT_TRUE(platform::windowHasFocus());
}

TEST_F(Commands, ResetWithABadRowStopsBeforeTheReset)
{
    lab().step();
    state().selectedBlock = 9;
    // 2.5 is rejected in row 17, which the message numbers from 1 as #18, so the reset never runs.
    setRow(17, u"2.5");
    ScriptedBoxes boxes{Answer::Ok};
    action(11);
    EXPECT_EQ(lab().steps, 1u);
    EXPECT_EQ(state().selectedBlock, 9u);
    EXPECT_EQ(state().status,
              u"操作失败：Invalid parameter #18; enter a finite number (count and seed require integers)");
    // The first box is the question, answered Ok, and the second reports the error.
    ASSERT_EQ(boxes.asked().size(), 2u);
    EXPECT_EQ(boxes.asked()[1].title, u"VESK OMBREL");
    EXPECT_EQ(platform::focusedControl(), state().edits[17]) << "the focus stays in the bad row";
}

TEST_F(Commands, SavingAPresetAppliesTheFormFirst)
{
    setRow(0, u"3");
    // The dialog answers without an extension, and the request's default extension gives
    // preset.veskparams.
    ScriptedDialogs dialogs{folder / "preset"};
    action(23);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    platform::FileDialogRequest const& request = dialogs.shown()[0].request;
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.defaultExtension, u"veskparams");
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].label, u"演化参数");
    EXPECT_EQ(request.filters[0].pattern, u"*.veskparams");
    EXPECT_EQ(lab().settings.evolutionSpeed, 3.0);
    EXPECT_EQ(ombrel::loadSettings(folder / "preset.veskparams").evolutionSpeed, 3.0);
    EXPECT_EQ(state().status, u"参数预设已保存。");
}

TEST_F(Commands, SavingAPresetWithABadRowWritesNothing)
{
    // The bad row fails the apply before anything is written, and the error box is the only one,
    // since saving a preset asks no question.
    setRow(2, u"x");
    ScriptedBoxes boxes;
    ScriptedDialogs dialogs{folder / "preset.veskparams"};
    action(23);
    EXPECT_FALSE(fs::exists(folder / "preset.veskparams"));
    EXPECT_EQ(state().status.substr(0, 5), u"操作失败：");
    EXPECT_EQ(boxes.asked().size(), 1u);
}

TEST_F(Commands, LoadingAPresetReplacesTheSettingsAndDiscardsUnappliedText)
{
    Settings preset;
    preset.evolutionSpeed = 4;
    preset.adhereOther = 0;
    ombrel::saveSettings(folder / "p.veskparams", preset);
    lab().steps = 3;
    // Both unapplied rows are overwritten from the loaded settings: row 0 with the preset's 4, and
    // row 1 with that field's value in a default Settings.
    setRow(0, u"junk");
    setRow(1, u"7");
    ScriptedDialogs dialogs{folder / "p.veskparams"};
    action(24);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_FALSE(dialogs.shown()[0].request.save);
    EXPECT_EQ(dialogs.shown()[0].request.filters[0].pattern, u"*.veskparams");
    EXPECT_EQ(lab().settings.evolutionSpeed, 4.0);
    EXPECT_EQ(lab().settings.adhereOther, 0.0);
    EXPECT_EQ(row(0), u"4");
    EXPECT_EQ(row(1), u"9.80665");
    EXPECT_FALSE(platform::checked(state().edits[29]));
    EXPECT_EQ(lab().steps, 3u) << "no reset";
    EXPECT_EQ(state().status, u"参数预设已载入。");
}

TEST_F(Commands, SavingTheAtlasTakesTheSettingsInForceNotTheForm)
{
    catalogueOneSpecies();
    // The unapplied 3 in row 0 is neither saved nor applied; the atlas carries the speed in force,
    // 1, as the second lab's load shows.
    setRow(0, u"3");
    ScriptedDialogs dialogs{folder / "a"};
    action(30);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].request.save);
    EXPECT_EQ(dialogs.shown()[0].request.defaultExtension, u"veskeco");
    EXPECT_EQ(dialogs.shown()[0].request.filters[0].label, u"VESK 生物图鉴");
    EXPECT_EQ(dialogs.shown()[0].request.filters[0].pattern, u"*.veskeco");
    EXPECT_EQ(state().status, u"图鉴与实验参数已保存。");
    EXPECT_EQ(lab().settings.evolutionSpeed, 1.0);
    EXPECT_EQ(row(0), u"3");

    ombrel::Lab other;
    other.settings.evolutionSpeed = 2;
    other.loadAtlas(folder / "a.veskeco");
    EXPECT_EQ(other.settings.evolutionSpeed, 1.0);
    EXPECT_EQ(other.ecology.catalogue.size(), 1u);
}

TEST_F(Commands, LoadingAnAtlasIntoAnEmptyCatalogueAsksNothing)
{
    fs::path const atlas = atlasWith("species-0123456789abcdef", 6.0);
    // With an empty catalogue nothing can be lost, so no question comes; the loaded speed 6 fills
    // row 0, and row 1's junk is replaced.
    setRow(1, u"junk");
    ScriptedBoxes boxes;
    ScriptedDialogs dialogs{atlas};
    action(31);
    EXPECT_TRUE(boxes.asked().empty());
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_FALSE(dialogs.shown()[0].request.save);
    EXPECT_EQ(dialogs.shown()[0].request.filters[0].pattern, u"*.veskeco");
    EXPECT_EQ(state().status, u"图鉴已载入。选择物种可查看或投放。");
    EXPECT_EQ(lab().settings.evolutionSpeed, 6.0);
    EXPECT_EQ(row(0), u"6");
    EXPECT_EQ(row(1), u"9.80665") << "unapplied text discarded";
    EXPECT_TRUE(state().atlasMode);
    ASSERT_EQ(platform::rowCount(state().listBox), 1);
    // The list row drops the species- prefix, and the next test shows that an id without it is
    // shown whole.
    EXPECT_EQ(platform::rowText(state().listBox, 0), u"0123456789abcdef  / 1 块 / 4 次");
    EXPECT_EQ(state().selectedSpecies, 0);
    EXPECT_TRUE(platform::windowHasFocus());
}

TEST_F(Commands, LoadingAnAtlasWithAShortIdentifierSucceeds)
{
    catalogueOneSpecies();
    fs::path const atlas = atlasWith("abc", 1.0);
    ScriptedBoxes boxes{Answer::Ok};
    ScriptedDialogs dialogs{atlas};
    action(31);
    EXPECT_EQ(boxes.asked().size(), 1u) << "the question only";
    EXPECT_EQ(state().status, u"图鉴已载入。选择物种可查看或投放。");
    ASSERT_EQ(lab().ecology.catalogue.size(), 1u);
    EXPECT_EQ(platform::rowText(state().listBox, 0), u"abc  / 1 块 / 4 次");
}

TEST_F(Commands, ExportWritesTheGalleryAndOpensItsPage)
{
    catalogueOneSpecies();
    ScriptedDialogs dialogs{folder / "gallery"};
    ScriptedShell shell;
    shell.accepts = false; // the desktop's answer changes nothing
    action(32);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].request.save);
    // An empty extension and an any-file filter mean the chosen name becomes a new folder, which
    // receives index.html.
    EXPECT_EQ(dialogs.shown()[0].request.defaultExtension, u"");
    EXPECT_EQ(dialogs.shown()[0].request.filters[0].label, u"新图鉴目录（输入尚不存在的目录名）");
    EXPECT_EQ(dialogs.shown()[0].request.filters[0].pattern, u"*.*");
    EXPECT_TRUE(fs::is_regular_file(folder / "gallery" / "index.html"));
    EXPECT_EQ(state().status, u"已导出离线图鉴、结构图片与 ecosystem.veskeco。");
    EXPECT_EQ(shell.opened(), (std::vector<fs::path>{folder / "gallery" / "index.html"}));

    // Again to the same name (past the dialog's own question): refused,
    // reported, nothing opened.
    ScriptedBoxes boxes{Answer::Yes};
    // The Yes answers the dialog's own overwrite question; the export then refuses the existing
    // folder, so the second box is the Warning report.
    dialogs.choose(folder / "gallery");
    action(32);
    EXPECT_EQ(state().status, u"操作失败：Choose a new gallery folder name");
    ASSERT_EQ(boxes.asked().size(), 2u);
    EXPECT_EQ(boxes.asked()[1].text, u"操作失败：Choose a new gallery folder name");
    EXPECT_EQ(boxes.asked()[1].title, u"VESK OMBREL");
    EXPECT_EQ(boxes.asked()[1].icon, platform::Icon::Warning);
    EXPECT_EQ(shell.opened().size(), 1u);
}

TEST_F(Commands, EveryStandardErrorIsReportedNotOnlyRuntimeErrors)
{
    ScriptedDialogs dialogs{folder / "gallery"};
    ScriptedBoxes boxes;
    // An invalid_argument from the shell is reported like any other error and leaves the window
    // open.
    platform::setShellHook([](fs::path const&) -> bool { throw std::invalid_argument("no desktop"); });
    action(32);
    platform::setShellHook({});
    EXPECT_EQ(state().status, u"操作失败：no desktop");
    EXPECT_EQ(boxes.asked().size(), 1u);
    EXPECT_TRUE(platform::windowExists());
}

TEST_F(Commands, ReleasingASpecies)
{
    ScriptedBoxes boxes;
    // With nothing selected, the release fails with a status only and no box.
    action(33);
    EXPECT_EQ(state().status, u"无法投放：未选中物种、空间不足或达到实体预算。");
    catalogueOneSpecies();
    ombrel::refreshList();
    state().selectedSpecies = 0;
    std::size_t const before = lab().ecology.organisms.size();
    action(33);
    EXPECT_EQ(state().status, u"选中物种已投放到试验场。");
    EXPECT_EQ(lab().ecology.organisms.size(), before + 1);
    // A zero budget makes the release fail the same way, and so does a selection past the
    // catalogue.
    lab().settings.maxEntities = 0;
    lab().settings.reservedEntities = 0;
    action(33);
    EXPECT_EQ(state().status, u"无法投放：未选中物种、空间不足或达到实体预算。");
    state().selectedSpecies = 4; // past the catalogue
    action(33);
    EXPECT_EQ(state().status, u"无法投放：未选中物种、空间不足或达到实体预算。");
    EXPECT_TRUE(boxes.asked().empty()) << "a failed release shows no box";
    // Invalid settings are an error, with its box.
    lab().settings.bones = 2;
    action(33);
    EXPECT_EQ(state().status, u"操作失败：Bone generation must be 0 or 1");
    EXPECT_EQ(boxes.asked().size(), 1u);
}

TEST_F(Commands, ReleasingNewbornBlocks)
{
    std::uint32_t const rains = lab().rains;
    // Each newborn release adds one to rains.
    action(12);
    EXPECT_EQ(lab().rains, rains + 1);
    EXPECT_EQ(state().status, u"已尝试投放新生块，受空间和数量预算限制。");
}

TEST_F(Commands, PauseAndOverview)
{
    state().accumulator = 0.5;
    // Pausing clears the accumulator and flips the button's label; a second press undoes both.
    action(10);
    EXPECT_TRUE(state().paused);
    EXPECT_EQ(state().accumulator, 0.0);
    EXPECT_EQ(platform::text(state().pauseButton), u"继续演化");
    action(10);
    EXPECT_FALSE(state().paused);
    EXPECT_EQ(platform::text(state().pauseButton), u"暂停演化");

    // Atlas mode is set first, so the overview's return to the parameter page can be seen.
    ombrel::mode(true);
    state().camera = {1, 2, 3};
    state().yaw = 1;
    state().pitch = 1;
    // The overview puts the camera and angles at fixed values, whatever they were before.
    action(13);
    EXPECT_EQ(state().camera.x, 65.0);
    EXPECT_EQ(state().camera.y, 60.0);
    EXPECT_EQ(state().camera.z, -80.0);
    EXPECT_EQ(state().yaw, -0.64);
    EXPECT_EQ(state().pitch, -0.48);
    EXPECT_FALSE(state().atlasMode) << "back to the parameter page";
    EXPECT_TRUE(platform::controlShown(state().edits[0]));
}

TEST_F(Commands, TheFocusGoesToTheWindowAfterACommandButNotAfterAFailure)
{
    platform::focusControl(state().edits[2]);
    action(12);
    EXPECT_TRUE(platform::windowHasFocus());

    ScriptedBoxes boxes;
    // Bones set to 2 fails validation, so the focus stays on the edit control.
    lab().settings.bones = 2; // the release fails validation
    platform::focusControl(state().edits[2]);
    action(12);
    EXPECT_EQ(platform::focusedControl(), state().edits[2]);
    EXPECT_EQ(boxes.asked().size(), 1u);
}

TEST_F(Commands, CheckBoxesAndUnknownIdsDoNothing)
{
    // Page 1 of the parameter form, where edits[27] is a check box.
    state().parameterPage = 1;
    ombrel::mode(false);
    platform::Control const box = state().edits[27];
    platform::focusControl(box);
    sim::keyStroke(platform::Key::Space); // toggles the focused check box
    EXPECT_FALSE(platform::checked(box));
    EXPECT_EQ(platform::focusedControl(), box) << "Tab goes on from here";
    EXPECT_EQ(lab().settings.adhereBones, 1.0) << "only apply commits";
    // Check-box ids and unknown ids change neither the status nor the focus.
    for (int const id : {0, 14, 126, 999})
        action(id);
    EXPECT_EQ(state().status, initialStatus);
    EXPECT_EQ(platform::focusedControl(), box);
}

TEST_F(Commands, ButtonsRunTheirCommandsAndSpaceStillPauses)
{
    // Control id 2 is the newborn-release button, and clicking it runs the same command as action
    // 12.
    platform::Control const rain{2}; // "投放新生块"
    ASSERT_EQ(platform::text(rain), u"投放新生块");
    sim::click(rain);
    EXPECT_EQ(state().status, u"已尝试投放新生块，受空间和数量预算限制。");
    EXPECT_TRUE(platform::windowHasFocus());
    // After the click the window holds focus, so Space reaches it and pauses.
    sim::keyStroke(platform::Key::Space);
    EXPECT_TRUE(state().paused);
    EXPECT_EQ(platform::text(state().pauseButton), u"继续演化");
}

} // namespace
