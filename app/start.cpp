/*
 * Starts the laboratory program: it reads the smoke switch from the arguments, builds the
 * controller and the window in a fixed order, then runs the toolkit's loop. A failure in either
 * phase becomes a message box and exit code 1.
 */
#include "app/start.h"

#include <exception>
#include <memory>
#include <string>

#include "app/control_table.h"
#include "app/pages.h"
#include "app/parameter_form.h"
#include "app/platform/application.h"
#include "app/platform/clock.h"
#include "app/platform/controls.h"
#include "app/platform/message_box.h"
#include "app/platform/process.h"
#include "app/platform/window.h"
#include "app/proc.h"
#include "app/state.h"
#include "app/wide.h"
#include "lab/lab.h"

namespace ombrel {

bool smokeRequested(std::span<char* const> arguments)
{
    std::string line;
    // Starting at 1 skips the program name, and a space goes only between arguments, so for
    // {"prog", "--smoke"} the line is just "--smoke".
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (i > 1)
            line += ' ';
        // A null entry adds no text but still gets its separator.
        if (arguments[i] != nullptr)
            line += arguments[i];
    }
    return line.find("--smoke") != std::string::npos;
}

void startUp()
{
    State& s = state();
    s.lab = std::make_unique<Lab>();
    platform::createWindow({u"VESK OMBREL — 生物演化实验室"}, proc);
    s.window = true;
    platform::setControlColors(platform::rgb(224, 237, 231), s.panelBrush);
    createControls();
    syncSettings();
    mode(false);
    platform::showWindow();
    // Taken just before the timer starts, so the first tick measures from here; tick caps its step
    // at 0.1 s anyway.
    s.lastTime = platform::nanoseconds();
    platform::startTimer(16);
}

int laboratory(std::span<char* const> arguments)
{
    try {
        platform::enterExecutableFolder();
        state().smoke = smokeRequested(arguments);
        startUp();
    } catch (std::exception const& error) {
        platform::messageBox(wide(error.what()), u"VESK OMBREL 启动失败", platform::Buttons::Ok, platform::Icon::Error);
        return 1;
    }
    try {
        return platform::run();
    } catch (std::exception const& error) {
        // Only a fault outside the guarded handlers gets here; say so
        // rather than end as if all went well.
        platform::messageBox(wide(error.what()), u"VESK OMBREL", platform::Buttons::Ok, platform::Icon::Error);
        return 1;
    }
}

} // namespace ombrel
