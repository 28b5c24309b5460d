/*
 * Tests start-up: the smoke-switch scan of the command line, what FrontEnd's set-up leaves built,
 * and the failure path of ombrel::laboratory. The smoke helper turns owned strings into the char*
 * argv that smokeRequested takes. The failure test makes the nanosecond clock throw, and scripted
 * message boxes record what the user would see. Afterwards it restores the clock, the working
 * directory and the state so later tests start fresh.
 */
#include "app/start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/platform/clock.h"
#include "app/platform/text.h"
#include "app/platform/testing/script.h"
#include "app/platform/window.h"
#include "app/state.h"
#include "front_end.h"

namespace {

namespace fs = std::filesystem;
namespace platform = ombrel::platform;
using ombrel::state;

// The strings in `arguments` own the characters, and the vector outlives the call, so every argv
// pointer stays valid while smokeRequested reads it.
bool smoke(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    return ombrel::smokeRequested(argv);
}

TEST(SmokeSwitch, PlainCaseSensitiveSubstringOfTheJoinedArguments)
{
    struct Case {
        std::vector<std::string> arguments;
        bool smoke;
    };
    // "--smoke" matches anywhere in the arguments after the first, even inside a longer word.
    // Split as "--smo" and "ke" it does not match, so the joined text keeps a separator between
    // arguments. Matching is case-sensitive, and "-smoke" lacks a dash.
    Case const cases[] = {
        {{"ombrel", "--smoke"}, true},
        {{"ombrel", "--smokey"}, true},
        {{"ombrel", "x--smoke"}, true},
        {{"ombrel", "-a", "--smoke", "-b"}, true},
        {{"ombrel", "a --smoke b"}, true},
        {{"ombrel", "--smo", "ke"}, false},
        {{"ombrel", "--Smoke"}, false},
        {{"ombrel", "-smoke"}, false},
        {{"--smoke"}, false}, // the program's own name does not count
        {{"ombrel"}, false},
        {{}, false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(smoke(c.arguments), c.smoke) << ::testing::PrintToString(c.arguments);
}

class StartUp : public ombrel::testing::FrontEnd {};

TEST_F(StartUp, BuildsTheLaboratoryAndItsWindow)
{
    // FrontEnd's set-up has already started the program: a laboratory exists, the 1440 by 900
    // client area is mirrored into state, and no simulation step has run.
    EXPECT_TRUE(state().lab);
    EXPECT_TRUE(platform::windowExists());
    EXPECT_TRUE(state().window);
    EXPECT_EQ(platform::clientSize(), (platform::Size{1440, 900}));
    EXPECT_EQ(state().width, 1440);
    EXPECT_EQ(state().height, 900);
    EXPECT_EQ(lab().steps, 0u);
    // The window shows the painted background once painted.
    EXPECT_EQ(platform::captureWindow().at(5, 5), platform::rgb(12, 23, 29));
}

TEST_F(StartUp, StartsTheTimerLast)
{
    // The timer is running but has not yet delivered a message, so no frame is counted.
    EXPECT_TRUE(timerStarted);
    EXPECT_EQ(state().frames, 0u);
}

TEST(StartUpFailure, AnyStandardErrorShowsTheStartUpBoxAndExitsWithOne)
{
    fs::path const previous = fs::current_path();
    // An argv holding only a null entry: no program name and no arguments.
    std::vector<char*> argv{nullptr};
    struct Case {
        char const* message;
        bool runtime;
    };
    // One std::runtime_error and one std::length_error, which is not a runtime error, so the path
    // must catch standard errors in general.
    for (Case const c : {Case{"Cannot create window", true}, Case{"vector too long", false}}) {
        // Each case needs a fresh state because laboratory builds everything again.
        ombrel::resetState();
        platform::testing::ScriptedBoxes boxes;
        // The first clock read comes after the window exists, just before the timer starts.
        platform::setNanosecondClock([c]() -> std::int64_t {
            if (c.runtime)
                throw std::runtime_error(c.message);
            throw std::length_error(c.message);
        });
        // laboratory turns the exception into exit code 1 instead of letting it escape.
        int const code = ombrel::laboratory(argv);
        // Puts back the default clock before any assertion can return early from the test.
        platform::setNanosecondClock({});
        fs::current_path(previous);
        EXPECT_EQ(code, 1);
        ASSERT_EQ(boxes.asked().size(), 1u);
        EXPECT_EQ(boxes.asked()[0].text, platform::fromUtf8(c.message));
        EXPECT_EQ(boxes.asked()[0].title, u"VESK OMBREL 启动失败");
        EXPECT_EQ(boxes.asked()[0].icon, platform::Icon::Error);
        // The throwing clock read comes just before the timer would start, so the timer must not
        // be running.
        EXPECT_FALSE(platform::timerRunning());
        if (platform::windowExists())
            platform::destroyWindow();
        // After destroying any leftover window, quit(0) followed by run lets the message loop
        // finish before the next case.
        platform::quit(0);
        platform::run();
    }
    ombrel::resetState();
}

} // namespace
