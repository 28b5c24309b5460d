/*
 * Handles a request to close the main window. With no controller, or with an empty catalogue, it
 * destroys the window at once. Otherwise it asks Yes/No/Cancel, and on Yes it asks for a path and
 * saves the atlas. The window is destroyed only if the user cancelled neither step and nothing
 * threw.
 */
#include "app/close_question.h"

#include <exception>
#include <filesystem>

#include "app/dialog.h"
#include "app/platform/message_box.h"
#include "app/platform/window.h"
#include "app/state.h"
#include "app/wide.h"
#include "lab/lab.h"

namespace ombrel {

void closeQuestion()
{
    State& s = state();
    try {
        // There is no atlas to lose, so no question is asked.
        if (!s.lab || s.lab->ecology.catalogue.empty()) {
            platform::destroyWindow();
            return;
        }
        using platform::Answer;
        Answer const answer = platform::messageBox(u"退出前保存当前图鉴？", u"退出实验室", platform::Buttons::YesNoCancel,
                                                   platform::Icon::Question);
        if (answer == Answer::Cancel)
            return;
        if (answer == Answer::Yes) {
            std::filesystem::path const path = dialog(true, u"veskeco", {u"VESK 生物图鉴", u"*.veskeco"});
            // An empty path means the save dialog was cancelled, so the window stays open just as
            // it does on Cancel.
            if (path.empty())
                return;
            s.lab->saveAtlas(path);
        }
        // Reached on No, or on Yes once saveAtlas has returned without throwing.
        platform::destroyWindow();
    } catch (std::exception const& error) {
        // The atlas is not on disk: the window stays so nothing is lost.
        platform::messageBox(wide(error.what()), u"保存失败", platform::Buttons::Ok, platform::Icon::None);
    }
}

} // namespace ombrel
