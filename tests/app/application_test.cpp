// A tiny program on the layer, the way the front end is meant to use it: a
// procedure that handles the window's messages, a fixed-step loop on the
// timer against the monotonic clock, a close question through a message box
// and a save dialog, and the message loop ending with quit.

#include "app/platform/application.h"

#include "app/platform/clock.h"
#include "app/platform/controls.h"
#include "app/platform/file_dialog.h"
#include "app/platform/message_box.h"
#include "app/platform/surface.h"
#include "app/platform/window.h"
#include "app/platform/testing/script.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace platform = ombrel::platform;
using platform::Answer;
using platform::Message;
using platform::MessageKind;

// The example program's state: plain values, no toolkit object.
struct Example {
    // Clock reading of the previous timer message, in nanoseconds, set just before the loop
    // starts.
    std::int64_t lastTime = 0;
    // Seconds not yet spent on fixed 1/60 s steps, carried from one message to the next.
    double owed = 0;
    int frames = 0;
    int steps = 0;
    platform::Control pauseButton;
    platform::Pixels shot;
    fs::path saved;
};

// proc receives only the message, so the program's state lives at namespace scope.
Example example;

// Cancel keeps the window. Yes asks for a file, keeps the window if the dialog is cancelled, and
// otherwise writes the file. A written file or No destroys the window.
void closeQuestion()
{
    Answer const answer =
        platform::messageBox(u"退出前保存当前图鉴？", u"退出实验室", platform::Buttons::YesNoCancel, platform::Icon::Question);
    if (answer == Answer::Cancel)
        return;
    if (answer == Answer::Yes) {
        fs::path const path = platform::fileDialog({true, u"veskeco", {{u"VESK 生物图鉴", u"*.veskeco"}}});
        if (path.empty())
            return;
        std::ofstream(path) << "VESK_ECOLOGY\n";
        example.saved = path;
    }
    platform::destroyWindow();
}

void proc(Message const& message)
{
    switch (message.kind) {
    case MessageKind::Timer: {
        std::int64_t const now = platform::nanoseconds();
        // At most 0.1 s is owed per message, which is six steps of 1/60 s, however long the gap.
        double const dt = std::min(0.1, static_cast<double>(now - example.lastTime) / 1e9);
        example.lastTime = now;
        example.owed += dt;
        while (example.owed >= 1.0 / 60) {
            ++example.steps;
            example.owed -= 1.0 / 60;
        }
        ++example.frames;
        platform::invalidate();
        // The first scripted answer, Cancel, is used here, so the window lives on to the fourth
        // frame, where Yes saves and the Destroy message quits with 7.
        if (example.frames == 3) {
            example.shot = platform::captureWindow();
            closeQuestion(); // as if the user closed the window here
        }
        if (example.frames == 4)
            closeQuestion();
        break;
    }
    case MessageKind::Paint: {
        platform::Surface& surface = *message.surface;
        platform::Size const size = surface.size();
        surface.fill({0, 0, size.width, size.height}, platform::rgb(12, 23, 29));
        surface.text(16, size.height - 25, u"演化进行中。", platform::rgb(224, 237, 231), {12, 400});
        break;
    }
    case MessageKind::Close: closeQuestion(); break;
    case MessageKind::Destroy: platform::quit(7); break;
    default: break;
    }
}

TEST(Application, ExampleRunsItsLoopUntilTheCloseQuestionSaves)
{
    // The process id keeps the folders of concurrent runs apart.
    fs::path const folder = fs::temp_directory_path() / ("ombrel_example_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    platform::setLastFolder(folder);

    // Starts at 5 s, and each nanoseconds read moves it on by stepPerRead.
    platform::testing::ScriptedClock clock(5'000'000'000);
    clock.stepPerRead = 100'000'000; // every timer message comes 0.1 s after the last
    // Answers are used in order, one per question; the dialog answers with the name experiment,
    // which is saved with the default extension.
    platform::testing::ScriptedBoxes boxes{Answer::Cancel, Answer::Yes};
    platform::testing::ScriptedDialogs dialogs{"experiment"};

    platform::createWindow({u"VESK OMBREL — 生物演化实验室"}, proc);
    example.pauseButton = platform::createControl(platform::ControlKind::Button, u"暂停演化", {370, 24, 485, 60}, 10);
    platform::showWindow();
    // Read once here so the first timer message measures its 0.1 s from this point.
    example.lastTime = platform::nanoseconds();
    platform::startTimer(16);
    int const code = platform::run();

    EXPECT_EQ(code, 7);
    EXPECT_FALSE(platform::windowExists());
    EXPECT_EQ(example.frames, 4);
    // 0.1 s a message is six ticks of 1/60 s, give or take the last one's rounding.
    EXPECT_GE(example.steps, 4 * 6 - 1);
    EXPECT_LE(example.steps, 4 * 6);
    ASSERT_EQ(example.shot.width, 1440);
    // The captured pixel carries the Paint handler's background fill.
    EXPECT_EQ(example.shot.at(700, 400), platform::rgb(12, 23, 29));
    EXPECT_EQ(boxes.asked().size(), 2u) << "Cancel kept the window, Yes saved";
    EXPECT_EQ(example.saved, folder / "experiment.veskeco");
    EXPECT_TRUE(fs::exists(example.saved));

    platform::setLastFolder({});
    fs::remove_all(folder);
}

TEST(Application, QuitBeforeTheLoopReturnsAtOnce)
{
    // A quit posted before run is kept, and run returns its code without waiting for messages.
    platform::quit(3);
    EXPECT_EQ(platform::run(), 3);
}

TEST(Application, AnExceptionEscapingAHandlerEndsTheLoopAndIsRaised)
{
    platform::createWindow({u"failing"}, [](Message const& message) {
        if (message.kind == MessageKind::Timer)
            throw std::runtime_error("Cannot write settings");
    });
    platform::showWindow();
    platform::startTimer(16);
    // The handler's exception ends run and propagates out of it; the window is then destroyed and
    // pending events processed, so later tests start without it.
    EXPECT_THROW(platform::run(), std::runtime_error);
    platform::destroyWindow();
    platform::processEvents();
}

// The tests' main starts the toolkit under the C locale.
TEST(Application, TheToolkitsOwnTextsAreChineseWhateverTheLocale)
{
    struct Case {
        char const* context;
        char const* text;
    };
    // Each of these toolkit texts must contain at least one character from the CJK Unified
    // Ideographs block, U+4E00 to U+9FFF.
    for (Case const c : {Case{"QFileDialog", "Look in:"}, Case{"QFileDialog", "File &name:"},
                         Case{"QPlatformTheme", "Cancel"}, Case{"QPlatformTheme", "Save"}}) {
        QString const shown = QCoreApplication::translate(c.context, c.text);
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                                [](QChar ch) { return ch.unicode() >= 0x4E00 && ch.unicode() <= 0x9FFF; }))
            << c.context << " " << c.text << ": " << shown.toStdString();
    }
}

TEST(Application, OnlyOneToolkitAtATime)
{
    int argc = 1;
    char name[] = "second";
    char* argv[] = {name, nullptr};
    // A second Application while one exists throws; argv ends with a null pointer, as a program's
    // own would.
    EXPECT_THROW(platform::Application second(argc, argv), std::runtime_error);
}

} // namespace
