/*
 * Drives the window procedure with simulated mouse, key, size, list and destroy messages, then
 * checks the shared state together with the platform's focus and mouse capture. The fixture
 * activates the simulated window before each test, so every message arrives as user input would.
 */
#include "app/proc.h"

#include <gtest/gtest.h>

#include "app/platform/controls.h"
#include "app/platform/list_box.h"
#include "app/platform/testing/simulate.h"
#include "app/platform/window.h"
#include "front_end.h"

namespace {

namespace platform = ombrel::platform;
namespace sim = platform::testing;
using ombrel::state;
using platform::MouseButton;

class Proc : public ombrel::testing::FrontEnd {
protected:
    void SetUp() override
    {
        FrontEnd::SetUp();
        sim::activate();
    }
};

TEST_F(Proc, RightDragTurnsTheViewAndClampsThePitch)
{
    // A right press starts a drag and captures the mouse.
    sim::mouseDown(MouseButton::Right, {700, 400});
    EXPECT_TRUE(state().dragging);
    EXPECT_TRUE(platform::mouseCaptured());
    sim::mouseMove({720, 380});
    // Yaw starts at -0.64 and pitch at -0.48, and each changes by 0.005 per pixel: 20 pixels right
    // add 0.1 to yaw, and 20 pixels up add 0.1 to pitch.
    EXPECT_DOUBLE_EQ(state().yaw, -0.64 + 20 * 0.005);
    EXPECT_DOUBLE_EQ(state().pitch, -0.48 + 20 * 0.005);
    // 380 more pixels upward would add 1.9, so the pitch stops at 1.5; the move down to 890 stops
    // it at -1.5.
    sim::mouseMove({720, 0});
    EXPECT_EQ(state().pitch, 1.5);
    sim::mouseMove({720, 890});
    EXPECT_EQ(state().pitch, -1.5);
    sim::mouseUp(MouseButton::Right, {720, 890});
    EXPECT_FALSE(state().dragging);
    EXPECT_FALSE(platform::mouseCaptured());
    double const yaw = state().yaw;
    // Moves after the release leave the view as it is.
    sim::mouseMove({900, 400});
    EXPECT_EQ(state().yaw, yaw) << "no drag, no turn";
}

TEST_F(Proc, EscapeAndALostCaptureEndTheDrag)
{
    sim::mouseDown(MouseButton::Right, {700, 400});
    sim::keyStroke(platform::Key::Escape);
    EXPECT_FALSE(state().dragging);
    EXPECT_FALSE(platform::mouseCaptured());

    sim::mouseDown(MouseButton::Right, {700, 400});
    // Losing activation ends a drag just as Escape does.
    sim::deactivate();
    EXPECT_FALSE(state().dragging);
}

TEST_F(Proc, ClicksOnThePanelOrTheAtlasPageDoNothing)
{
    struct Case {
        int x;
        bool atlas;
    };
    // x 362 and 10 lie in the panel, and 700 is in the view but on the atlas page. No press there
    // changes the selection or starts a drag.
    for (Case const c : {Case{362, false}, Case{10, false}, Case{700, true}}) {
        state().atlasMode = c.atlas;
        state().selectedBlock = 5;
        sim::mouseDown(MouseButton::Left, {c.x, 400});
        sim::mouseUp(MouseButton::Left, {c.x, 400});
        sim::mouseDown(MouseButton::Right, {c.x, 400});
        EXPECT_EQ(state().selectedBlock, 5u) << c.x;
        EXPECT_FALSE(state().dragging) << c.x;
        sim::mouseUp(MouseButton::Right, {c.x, 400});
    }
    state().atlasMode = false;
    // x 363 is the first column of the view.
    sim::mouseDown(MouseButton::Left, {363, 400});
    EXPECT_EQ(state().selectedBlock, 0u) << "a click in the view that hits nothing clears the selection";
    EXPECT_TRUE(platform::windowHasFocus());
}

TEST_F(Proc, SizeMessagesSetTheClientSize)
{
    EXPECT_EQ(state().width, 1440);
    EXPECT_EQ(state().height, 900);
    // Width and height are taken from the size message into the state.
    ombrel::proc({.kind = platform::MessageKind::Size, .width = 1200, .height = 860});
    EXPECT_EQ(state().width, 1200);
    EXPECT_EQ(state().height, 860);
}

TEST_F(Proc, ChoosingASpeciesInTheListSelectsIt)
{
    // Builds a list with three rows; clicking row 2 selects species index 2.
    state().listBox = platform::createControl(platform::ControlKind::List, u"", {20, 235, 330, 645}, 40);
    for (char16_t const* row : {u"a", u"b", u"c"})
        platform::addRow(state().listBox, row);
    sim::clickRow(state().listBox, 2);
    EXPECT_EQ(state().selectedSpecies, 2);
    EXPECT_TRUE(platform::windowHasFocus()) << "the keys go back to the view";
}

TEST_F(Proc, DestroyingTheWindowEndsTheLoopWithZeroAndAsksNothing)
{
    // A species is catalogued, yet destroying the window asks nothing: the timer stops, the handle
    // is cleared and run returns 0.
    catalogueOneSpecies();
    platform::destroyWindow();
    EXPECT_FALSE(state().window);
    EXPECT_FALSE(platform::timerRunning());
    EXPECT_EQ(platform::run(), 0);
}

} // namespace
