/*
 * Exercises the platform control layer on a small hand-built form instead of the program's
 * start-up. SetUp creates a window whose handler records only Command and KeyDown messages. It
 * sets light-on-panel colours, creates eight controls in a fixed order and hides one input, then
 * shows the window and gives it the focus. Creation order is what the tab tests rely on. TearDown
 * destroys the window and processes the pending events, so each test builds its own window. The
 * tests cover focus, check boxes, disabled and hidden controls, text, length limits, selection,
 * drawing, and handles that outlive their window.
 */
#include "app/platform/controls.h"

#include "app/platform/application.h"
#include "app/platform/window.h"
#include "app/platform/testing/simulate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace platform = ombrel::platform;
namespace testing = ombrel::platform::testing;
using platform::Control;
using platform::ControlKind;
using platform::Key;
using platform::MessageKind;

// Text and background colours handed to setControlColors, which the capture test samples for
// again.
constexpr platform::Color light = platform::rgb(224, 237, 231);
constexpr platform::Color panel = platform::rgb(21, 37, 44);

// A small form laid out like the left panel: buttons between the inputs, a
// check box, a list; the window records commands and keys.
class Form : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::createWindow({u"form"}, [this](platform::Message const& message) {
            // Other message kinds are dropped here, so messages holds only commands and key
            // presses, which is what the size checks below count.
            if (message.kind == MessageKind::Command || message.kind == MessageKind::KeyDown)
                messages.push_back(message);
        });
        platform::setControlColors(light, panel);
        // Bounds are left, top, right, bottom. The pause button and the first row match the
        // program's own layout.
        pause = platform::createControl(ControlKind::Button, u"暂停演化", {370, 24, 485, 60}, 10);
        label = platform::createControl(ControlKind::Label, u"演化速度 ×", {20, 229, 202, 252}, 0);
        first = platform::createControl(ControlKind::Edit, u"1", {207, 226, 332, 249}, 100);
        apply = platform::createControl(ControlKind::Button, u"应用参数", {20, 710, 120, 742}, 22);
        second = platform::createControl(ControlKind::Edit, u"9.80665", {207, 250, 332, 273}, 101);
        check = platform::createControl(ControlKind::CheckBox, u"允许", {207, 274, 332, 297}, 126);
        // Created between the check box and the list and hidden right away, this input is absent
        // from the tab cycle until it is shown.
        hidden = platform::createControl(ControlKind::Edit, u"", {207, 298, 332, 321}, 102);
        list = platform::createControl(ControlKind::List, u"", {20, 330, 330, 600}, 40);
        platform::showControl(hidden, false);
        platform::showWindow();
        testing::activate();
        platform::focusWindow();
    }
    void TearDown() override
    {
        // Processing events after the destroy lets the window's teardown finish before the next
        // test creates a new one.
        platform::destroyWindow();
        platform::processEvents();
    }

    // Returns the control ids of the recorded Command messages, in arrival order.
    std::vector<int> commands() const
    {
        std::vector<int> ids;
        for (platform::Message const& message : messages)
            if (message.kind == MessageKind::Command)
                ids.push_back(message.control);
        return ids;
    }

    std::vector<platform::Message> messages;
    Control pause, label, first, apply, second, check, hidden, list;
};

TEST_F(Form, TabRunsThroughShownInputsChecksAndListInCreationOrder)
{
    std::vector<Control> forward;
    // Five Tabs visit the four focusable controls and wrap to the first. The label, both buttons
    // and the hidden input are skipped.
    for (int i = 0; i < 5; ++i) {
        testing::tab();
        std::optional<Control> const focus = platform::focusedControl();
        ASSERT_TRUE(focus.has_value());
        forward.push_back(*focus);
    }
    EXPECT_EQ(forward, (std::vector<Control>{first, second, check, list, first}));

    std::vector<Control> backward;
    for (int i = 0; i < 4; ++i) {
        testing::tab(true);
        // value_or records a default handle when nothing has the focus, so a lost focus shows as a
        // mismatch rather than a thrown exception.
        backward.push_back(platform::focusedControl().value_or(Control{}));
    }
    EXPECT_EQ(backward, (std::vector<Control>{list, check, second, first}));

    // A row brought back into view joins the cycle at its place.
    platform::showControl(hidden, true);
    // From the check box, Tab now lands on the shown input because it was created just after the
    // check box.
    platform::focusControl(check);
    testing::tab();
    EXPECT_EQ(platform::focusedControl(), hidden);
}

TEST_F(Form, ButtonsTakeNoFocusSoSpaceStillReachesTheWindow)
{
    testing::click(pause);
    // The click is reported as a command with the button's id, 10.
    EXPECT_EQ(commands(), (std::vector<int>{10}));
    EXPECT_TRUE(platform::windowHasFocus());
    testing::keyStroke(Key::Space);
    // Two messages, the command and then the key press, show that Space went to the window and not
    // to the button.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages.back().kind, MessageKind::KeyDown);
    EXPECT_EQ(messages.back().key, Key::Space);

    // Clicking a button while an input has the focus leaves it there.
    platform::focusControl(first);
    testing::click(apply);
    EXPECT_EQ(commands(), (std::vector<int>{10, 22}));
    EXPECT_EQ(platform::focusedControl(), first);
}

TEST_F(Form, CheckBoxTogglesThenReports)
{
    EXPECT_FALSE(platform::checked(check));
    // A click flips the state before the command is sent, and the command carries the Clicked
    // notification and id 126.
    testing::click(check);
    EXPECT_TRUE(platform::checked(check));
    ASSERT_EQ(commands(), (std::vector<int>{126}));
    EXPECT_EQ(messages.back().notification, platform::Notification::Clicked);
    // Set by the program: no message.
    platform::setChecked(check, false);
    EXPECT_FALSE(platform::checked(check));
    EXPECT_EQ(commands().size(), 1u);
}

TEST_F(Form, DisabledOrHiddenControlsDoNothing)
{
    platform::enableControl(pause, false);
    // Disabled and hidden buttons both swallow clicks. Only the click after re-enabling reaches
    // the window.
    testing::click(pause);
    platform::showControl(apply, false);
    EXPECT_FALSE(platform::controlShown(apply));
    testing::click(apply);
    EXPECT_TRUE(commands().empty());
    platform::enableControl(pause, true);
    testing::click(pause);
    EXPECT_EQ(commands(), (std::vector<int>{10}));
}

TEST_F(Form, TextOfEveryKindAndTheLengthLimit)
{
    platform::setText(pause, u"继续演化");
    EXPECT_EQ(platform::text(pause), u"继续演化");
    EXPECT_EQ(platform::text(label), u"演化速度 ×");
    EXPECT_EQ(platform::text(second), u"9.80665");
    EXPECT_EQ(platform::controlId(second), 101);
    EXPECT_EQ(platform::controlKind(check), ControlKind::CheckBox);
    EXPECT_EQ(platform::controlBounds(first), (platform::Rect{207, 226, 332, 249}));

    // The limit applies to text set by the program as well as to typing: 200 characters set and
    // 130 typed both end at 127.
    platform::setMaxLength(first, 127);
    std::u16string const longText(200, u'7');
    platform::setText(first, longText);
    EXPECT_EQ(platform::text(first).size(), 127u);
    platform::setText(first, u"");
    platform::focusControl(first);
    testing::type(std::u16string(130, u'1'));
    EXPECT_EQ(platform::text(first).size(), 127u) << "typing stops at the limit";
}

TEST_F(Form, SelectAllThenTypingReplacesTheText)
{
    platform::setText(first, u"12abc");
    platform::focusControl(first);
    // With the whole text selected, the single typed character replaces all five.
    platform::selectAll(first);
    testing::type(u"3");
    EXPECT_EQ(platform::text(first), u"3");
}

TEST_F(Form, ControlsDrawLightOnPanelButtonsKeepTheirLook)
{
    // Emptying the input keeps glyphs away from the sampled background pixel.
    platform::setText(first, u"");
    platform::Pixels const shot = platform::captureWindow();
    // Backgrounds, away from glyphs and frames.
    EXPECT_EQ(shot.at(199, 249), panel) << "label";
    EXPECT_EQ(shot.at(320, 240), panel) << "input";
    EXPECT_EQ(shot.at(200, 500), panel) << "list";
    EXPECT_EQ(shot.at(325, 285), panel) << "check box";
    // Buttons do not take the panel colour, so their sample must differ from it.
    EXPECT_NE(shot.at(400, 50), panel) << "button";
    // Some glyph pixel of the label is the light colour, or close to it.
    bool light_text = false;
    for (int y = 229; y < 252 && !light_text; ++y)
        for (int x = 20; x < 120 && !light_text; ++x) {
            platform::Color const c = shot.at(x, y);
            light_text = c.r > 200 && c.g > 210 && c.b > 200;
        }
    EXPECT_TRUE(light_text);
}

TEST_F(Form, HandlesOfADestroyedWindowAreInert)
{
    // After destruction the handles still work as arguments. Reads give empty text and a hidden
    // state, setters change nothing, and no control can take the focus.
    platform::destroyWindow();
    platform::processEvents();
    EXPECT_EQ(platform::text(pause), u"");
    EXPECT_FALSE(platform::controlShown(first));
    platform::setText(first, u"x");
    platform::focusControl(first);
    EXPECT_FALSE(platform::focusedControl().has_value());
    // Creating a control with no window throws std::runtime_error.
    EXPECT_THROW(platform::createControl(ControlKind::Button, u"x", {0, 0, 1, 1}, 1), std::runtime_error);
}

} // namespace
