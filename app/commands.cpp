/*
 * Maps a control id to its command. `action` calls `run`, which sends each known id to a small
 * handler that works on the shared State and its controller, then gives the focus back to the main
 * window. Handlers that touch files go through `dialog` and return early on an empty path. Any
 * exception from a handler is caught in `action`, written to the status line and shown in a box.
 * After every known id the window is repainted, whether the command succeeded or failed.
 */
#include "app/commands.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

#include "app/control_table.h"
#include "app/dialog.h"
#include "app/pages.h"
#include "app/parameter_form.h"
#include "app/platform/controls.h"
#include "app/platform/message_box.h"
#include "app/platform/shell.h"
#include "app/platform/window.h"
#include "app/species_list.h"
#include "app/state.h"
#include "app/wide.h"
#include "lab/lab.h"
#include "lab/settings_file.h"

namespace ombrel {

namespace {

namespace fs = std::filesystem;

platform::FileFilter const presets{u"演化参数", u"*.veskparams"};
platform::FileFilter const atlases{u"VESK 生物图鉴", u"*.veskeco"};
platform::FileFilter const galleries{u"新图鉴目录（输入尚不存在的目录名）", u"*.*"};

bool confirmed(std::u16string_view text, std::u16string_view title)
{
    return platform::messageBox(text, title, platform::Buttons::OkCancel, platform::Icon::Question) ==
           platform::Answer::Ok;
}

void togglePause(State& s)
{
    // The accumulator starts again from zero on either toggle, as it does after a reset.
    s.accumulator = 0.0;
    s.paused = !s.paused;
    platform::setText(s.pauseButton, s.paused ? u"继续演化" : u"暂停演化");
}

void reset(State& s)
{
    // Cancel leaves everything untouched, the form included; only OK goes on to apply and reset.
    if (!confirmed(u"重置演化场景和计时？已收录图鉴会保留。", u"重置场景"))
        return;
    apply();
    // The reset runs after apply, so the rebuilt scene uses the settings the form just gave.
    s.lab->reset(true);
    s.accumulator = 0.0;
    // 0 selects no block, which is how informationLines reads it.
    s.selectedBlock = 0;
    s.status = u"场景已重置，保留已有图鉴。";
}

void overview(State& s)
{
    s.camera = {65.0, 60.0, -80.0};
    s.yaw = -0.64;
    s.pitch = -0.48;
    // The overview also switches the panel back to the parameter page.
    mode(false);
}

void savePreset(State& s)
{
    fs::path const path = dialog(true, u"veskparams", presets);
    if (path.empty())
        return;
    apply();
    saveSettings(path, s.lab->settings);
    s.status = u"参数预设已保存。";
}

void loadPreset(State& s)
{
    fs::path const path = dialog(false, u"veskparams", presets);
    if (path.empty())
        return;
    // The loaded settings replace the controller's; syncSettings then writes them into the rows so
    // the form shows what is in force.
    s.lab->settings = loadSettings(path);
    syncSettings();
    s.status = u"参数预设已载入。";
}

void saveAtlas(State& s)
{
    fs::path const path = dialog(true, u"veskeco", atlases);
    if (path.empty())
        return;
    // The settings in force go with the atlas, not the form's unapplied text.
    s.lab->saveAtlas(path);
    s.status = u"图鉴与实验参数已保存。";
}

void loadAtlas(State& s)
{
    fs::path const path = dialog(false, u"veskeco", atlases);
    if (path.empty())
        return;
    // Confirmation is asked only when there is a catalogue to lose; an empty one is replaced
    // without a question.
    if (!s.lab->ecology.catalogue.empty() &&
        !confirmed(u"载入将替换当前图鉴，并恢复文件中的实验参数。请确认已保存需要保留的数据。", u"载入图鉴"))
        return;
    s.lab->loadAtlas(path);
    // The file restores settings as well as species, so the rows, the list and the atlas page are
    // all brought up to date.
    syncSettings();
    refreshList();
    mode(true);
    s.status = u"图鉴已载入。选择物种可查看或投放。";
}

void exportGallery(State& s)
{
    fs::path const path = dialog(true, u"", galleries);
    if (path.empty())
        return;
    // The path names the gallery's directory; index.html is opened inside it afterwards.
    s.lab->exportAtlas(path);
    s.status = u"已导出离线图鉴、结构图片与 ecosystem.veskeco。";
    // Whether the desktop could open the page changes nothing: the gallery is written.
    platform::openWithDefaultProgram(path / "index.html");
}

void releaseSpecies(State& s)
{
    // A negative selectedSpecies means nothing is selected: release is not called, and the cast to
    // uint64 happens only for a non-negative value.
    bool const released =
        s.selectedSpecies >= 0 && s.lab->release(static_cast<std::uint64_t>(s.selectedSpecies));
    s.status = released ? u"选中物种已投放到试验场。" : u"无法投放：未选中物种、空间不足或达到实体预算。";
}

// Runs the command; false for an id that names none.
bool run(State& s, int id)
{
    switch (id) {
    case ids::pause: togglePause(s); break;
    case ids::reset: reset(s); break;
    case ids::rain:
        s.lab->rain();
        s.status = u"已尝试投放新生块，受空间和数量预算限制。";
        break;
    case ids::overview: overview(s); break;
    case ids::parameterPage: mode(false); break;
    case ids::atlasPage: mode(true); break;
    case ids::apply: apply(); return true; // apply places the focus itself
    case ids::savePreset: savePreset(s); break;
    case ids::loadPreset: loadPreset(s); break;
    case ids::otherPage:
        // Flips between the two parameter pages: 0 becomes 1, and 1 becomes 0.
        s.parameterPage = 1 - s.parameterPage;
        mode(false);
        break;
    case ids::saveAtlas: saveAtlas(s); break;
    case ids::loadAtlas: loadAtlas(s); break;
    case ids::exportGallery: exportGallery(s); break;
    case ids::releaseSpecies: releaseSpecies(s); break;
    // Unknown ids, such as the labels' 0, return before the focus moves.
    default: return false;
    }
    platform::focusWindow();
    return true;
}

} // namespace

void action(int id)
{
    State& s = state();
    try {
        // An unknown id returns here, without a repaint.
        if (!run(s, id))
            return;
    } catch (std::exception const& error) {
        // Not only runtime errors: a file-system error or a failed
        // allocation must not end the program either. The focus stays
        // where the failure left it (in a rejected row's input).
        s.status = u"操作失败：" + wide(error.what());
        // The box itself may throw; that failure is swallowed so no error leaves action, and the
        // status line still carries the message.
        try {
            platform::messageBox(s.status, u"VESK OMBREL", platform::Buttons::Ok, platform::Icon::Warning);
        } catch (std::exception const&) {
        }
    }
    // Repaints so the new status text, or the failure text, shows.
    platform::invalidate();
}

} // namespace ombrel
