/*
 * Exercises the platform window layer through a fixture whose procedure logs every message, fills
 * the client area on Paint, and then passes the message to an optional per-test handler. SetUp
 * creates the single allowed window. Most tests call show to make it visible, active and focused
 * with an empty log, then drive input through the testing simulators and inspect the log. TearDown
 * clears the handler before destroying the window, so no test-specific reaction runs during
 * teardown.
 */
#include "app/platform/window.h"

#include "app/platform/application.h"
#include "app/platform/controls.h"
#include "app/platform/surface.h"
#include "app/platform/testing/simulate.h"

#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

namespace platform = ombrel::platform;
namespace testing = ombrel::platform::testing;
using platform::Key;
using platform::MessageKind;
using platform::MouseButton;

// This colour covers the whole client area on each Paint, so a captured pixel showing it marks a
// place no control covers.
constexpr platform::Color background = platform::rgb(12, 23, 29);

// A main window whose procedure records every message and paints one colour.
class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Logging comes before the fill and the per-test handler, so a message is recorded even
        // when the handler throws or destroys the window.
        platform::createWindow({u"VESK OMBREL — 生物演化实验室"}, [this](platform::Message const& message) {
            messages.push_back(message);
            if (message.kind == MessageKind::Paint) {
                platform::Size const size = message.surface->size();
                message.surface->fill({0, 0, size.width, size.height}, background);
            }
            if (onMessage)
                onMessage(message);
        });
    }
    void TearDown() override
    {
        // Cleared first so a handler that captures test state cannot react to Destroy.
        // processEvents then handles whatever is still pending before the next test creates its
        // window.
        onMessage = nullptr;
        platform::destroyWindow();
        platform::processEvents();
    }

    void show()
    {
        platform::showWindow();
        testing::activate();
        platform::focusWindow();
        // Emptying the log after showing, activating and focusing leaves only the messages caused
        // by the test's own actions.
        messages.clear();
    }

    std::vector<platform::Message> of(MessageKind kind) const
    {
        std::vector<platform::Message> found;
        for (platform::Message const& message : messages)
            if (message.kind == kind)
                found.push_back(message);
        return found;
    }

    // Every message received since creation or since the last clear.
    std::vector<platform::Message> messages;
    // Optional reaction called after logging and painting; tests set it to destroy the window or
    // to throw from inside a message.
    std::function<void(platform::Message const&)> onMessage;
};

TEST_F(Window, StartsWithCreateThenSizeAndPaintWhenShown)
{
    // Only Create arrives during createWindow; Size and Paint wait for the first show.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front().kind, MessageKind::Create);
    platform::showWindow();
    EXPECT_EQ(platform::clientSize(), (platform::Size{1440, 900}));
    std::vector<platform::Message> const sizes = of(MessageKind::Size);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().width, 1440);
    EXPECT_EQ(sizes.back().height, 900);
    // showWindow paints before it returns, on a surface of the client size.
    std::vector<platform::Message> const paints = of(MessageKind::Paint);
    ASSERT_FALSE(paints.empty());
    EXPECT_EQ(paints.back().surface->size(), (platform::Size{1440, 900}));
}

TEST_F(Window, CapturesTheDrawingWithTheControlsOverIt)
{
    platform::setControlColors(platform::rgb(224, 237, 231), platform::rgb(21, 37, 44));
    platform::Control const label = platform::createControl(platform::ControlKind::Label, u"演化速度 ×", {20, 229, 202, 252}, 0);
    platform::Control const button = platform::createControl(platform::ControlKind::Button, u"暂停演化", {370, 24, 485, 60}, 10);
    show();
    platform::Pixels const shot = platform::captureWindow();
    ASSERT_EQ(shot.width, 1440);
    ASSERT_EQ(shot.height, 900);
    EXPECT_EQ(shot.rgb.size(), 1440u * 900u);
    EXPECT_EQ(shot.at(5, 5), background);
    EXPECT_EQ(shot.at(1435, 895), background);
    // The label's own background, at a corner where no glyph reaches.
    EXPECT_EQ(shot.at(200, 250), platform::rgb(21, 37, 44));
    // The button is drawn by the desktop's style: not the window's colour.
    EXPECT_NE(shot.at(427, 42), background);
    // Shifting out the low 24 bits leaves the top byte, which must be zero in every pixel.
    for (std::uint32_t pixel : shot.rgb)
        ASSERT_EQ(pixel >> 24, 0u) << "the fourth byte of every pixel is 0";
    // Hidden controls leave the capture, so the label's corner shows the window background again.
    platform::showControl(label, false);
    platform::showControl(button, false);
    EXPECT_EQ(platform::captureWindow().at(200, 250), background);
}

TEST_F(Window, CloseRequestLeavesTheDecisionToTheProgram)
{
    show();
    // With no handler, Close is only logged, and the window lasts until the program destroys it.
    testing::closeRequest();
    EXPECT_EQ(of(MessageKind::Close).size(), 1u);
    EXPECT_TRUE(platform::windowExists());

    // Destroying from inside the close message, as the close question does.
    onMessage = [](platform::Message const& message) {
        if (message.kind == MessageKind::Close)
            platform::destroyWindow();
    };
    platform::startTimer(16);
    testing::closeRequest();
    EXPECT_FALSE(platform::windowExists());
    EXPECT_FALSE(platform::timerRunning());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().kind, MessageKind::Destroy);
    std::size_t const seen = messages.size();
    platform::processEvents();
    testing::timer();
    EXPECT_EQ(messages.size(), seen) << "nothing arrives after Destroy";
}

TEST_F(Window, TimerSendsTimerMessagesUntilStopped)
{
    show();
    platform::startTimer(16);
    EXPECT_TRUE(platform::timerRunning());
    // qWaitFor runs the event loop for up to 10 seconds until three Timer messages are logged.
    EXPECT_TRUE(QTest::qWaitFor([this] { return of(MessageKind::Timer).size() >= 3; }, 10000));
    platform::stopTimer();
    EXPECT_FALSE(platform::timerRunning());
    std::size_t const fired = of(MessageKind::Timer).size();
    // 60 ms spans several 16 ms intervals, so a timer that was still running would add messages.
    QTest::qWait(60);
    EXPECT_EQ(of(MessageKind::Timer).size(), fired);
    EXPECT_EQ(of(MessageKind::Timer).front().timer, 1);
}

TEST_F(Window, KeysReachTheWindowOnlyWhileItHasTheFocus)
{
    platform::Control const edit = platform::createControl(platform::ControlKind::Edit, u"", {207, 226, 332, 249}, 100);
    show();
    testing::keyDown(Key::Space);
    testing::keyUp(Key::Space);
    ASSERT_EQ(of(MessageKind::KeyDown).size(), 1u);
    EXPECT_EQ(of(MessageKind::KeyDown).front().key, Key::Space);
    EXPECT_EQ(of(MessageKind::KeyUp).size(), 1u);

    // Space types a space, Home puts the caret before it, and W then types w, so the edit reads "w
    // " while the window's log stays free of KeyDown.
    platform::focusControl(edit);
    messages.clear();
    // Escape is not used by an input: it must still not reach the window.
    for (Key key : {Key::Space, Key::Home, Key::Escape, Key::W})
        testing::keyStroke(key);
    EXPECT_TRUE(of(MessageKind::KeyDown).empty());
    EXPECT_EQ(platform::text(edit), u"w ") << "Home went to the input, before the space";
    EXPECT_FALSE(platform::windowHasFocus());
    EXPECT_FALSE(platform::windowFocusedAndForeground());
}

TEST_F(Window, MouseMessagesCarryButtonAndClientPosition)
{
    show();
    // The right press, the captured move and the release form a drag. Each message carries the
    // button and the client position given to the simulator.
    testing::mouseDown(MouseButton::Right, {700, 400});
    platform::captureMouse();
    testing::mouseMove({710, 395});
    testing::mouseUp(MouseButton::Right, {710, 395});
    testing::mouseDown(MouseButton::Left, {900, 500});
    testing::mouseUp(MouseButton::Left, {900, 500});
    testing::wheel(120, {800, 450});

    std::vector<platform::Message> const downs = of(MessageKind::MouseDown);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].button, MouseButton::Right);
    EXPECT_EQ(downs[0].x, 700);
    EXPECT_EQ(downs[0].y, 400);
    EXPECT_EQ(downs[1].button, MouseButton::Left);
    bool movedThere = false;
    // Several MouseMove messages may arrive; it is enough that one of them carries the final
    // position.
    for (platform::Message const& move : of(MessageKind::MouseMove))
        movedThere = movedThere || (move.x == 710 && move.y == 395);
    EXPECT_TRUE(movedThere);
    EXPECT_EQ(of(MessageKind::MouseUp).size(), 2u);
    ASSERT_EQ(of(MessageKind::Wheel).size(), 1u);
    EXPECT_EQ(of(MessageKind::Wheel).front().wheel, 120);
}

TEST_F(Window, CaptureEndsWithACaptureLostMessage)
{
    show();
    platform::captureMouse();
    EXPECT_TRUE(platform::mouseCaptured());
    platform::releaseMouse();
    EXPECT_FALSE(platform::mouseCaptured());
    EXPECT_EQ(of(MessageKind::CaptureLost).size(), 1u);
    platform::releaseMouse();
    EXPECT_EQ(of(MessageKind::CaptureLost).size(), 1u) << "no capture, nothing to report";

    // Another window taking the foreground ends a drag too.
    platform::captureMouse();
    testing::deactivate();
    EXPECT_FALSE(platform::mouseCaptured());
    EXPECT_EQ(of(MessageKind::CaptureLost).size(), 2u);
    EXPECT_FALSE(of(MessageKind::Deactivate).empty());
    EXPECT_FALSE(platform::windowFocusedAndForeground());
    testing::activate();
    EXPECT_FALSE(of(MessageKind::Activate).empty());
}

TEST_F(Window, AnExceptionFromTheProcedureComesBackOutsideTheToolkit)
{
    show();
    // The procedure runs inside the toolkit's dispatch, yet the throw must still reach the test
    // through testing::timer.
    onMessage = [](platform::Message const& message) {
        if (message.kind == MessageKind::Timer)
            throw std::runtime_error("Bone generation must be 0 or 1");
    };
    EXPECT_THROW(testing::timer(), std::runtime_error);
    // Raised once; the window goes on.
    onMessage = nullptr;
    EXPECT_NO_THROW(testing::timer());
    EXPECT_TRUE(platform::windowExists());
}

TEST_F(Window, SecondWindowIsRefused)
{
    // SetUp has already created the window, so a second createWindow throws.
    EXPECT_THROW(platform::createWindow({u"again"}, [](platform::Message const&) {}), std::runtime_error);
}

} // namespace
