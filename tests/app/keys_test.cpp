/*
 * Tests held-key tracking: keyHeld is true from a key's press until its release, whether the key
 * went to the window or to one of its inputs. The fixture shows a window with a no-op procedure
 * and one edit control, activates it and focuses it. Simulated presses come from the testing
 * helpers, and some tests send raw QKeyEvents to the focus widget. Held keys are dropped on
 * release, on auto-repeat-free release, and when the window loses the foreground or its focus.
 */
#include "app/platform/keys.h"

#include "app/platform/application.h"
#include "app/platform/controls.h"
#include "app/platform/window.h"
#include "app/platform/testing/simulate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <functional>

namespace {

namespace platform = ombrel::platform;
namespace testing = ombrel::platform::testing;
using platform::Key;
using platform::keyHeld;

class HeldKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::createWindow({u"keys"}, [](platform::Message const&) {});
        // Edit control id 100, used by the tests where the focus moves into an input.
        edit = platform::createControl(platform::ControlKind::Edit, u"", {207, 226, 332, 249}, 100);
        platform::showWindow();
        testing::activate();
        platform::focusWindow();
    }
    void TearDown() override
    {
        platform::destroyWindow();
        platform::processEvents();
        // Clears the held-key state, so a key left down does not carry over into the next test.
        platform::releaseHeldKeys();
    }

    platform::Control edit;
};

TEST_F(HeldKeys, HeldFromPressToRelease)
{
    EXPECT_FALSE(keyHeld(Key::W));
    testing::keyDown(Key::W);
    testing::keyDown(Key::D);
    EXPECT_TRUE(keyHeld(Key::W));
    EXPECT_TRUE(keyHeld(Key::D));
    EXPECT_FALSE(keyHeld(Key::S));
    testing::keyUp(Key::W);
    EXPECT_FALSE(keyHeld(Key::W));
    EXPECT_TRUE(keyHeld(Key::D));
    EXPECT_FALSE(keyHeld(Key::Other));
}

TEST_F(HeldKeys, AutoRepeatKeepsTheKeyHeld)
{
    testing::keyDown(Key::E);
    // The desktop repeats a held key as release and press pairs marked auto-repeat.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_E, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(QApplication::focusWidget(), &release);
    EXPECT_TRUE(keyHeld(Key::E));
    testing::keyUp(Key::E);
    EXPECT_FALSE(keyHeld(Key::E));
}

TEST_F(HeldKeys, ShiftIsKnownFromTheModifiersOfOtherKeys)
{
    // Shift went down before the window had the focus: only W's modifiers tell.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::ShiftModifier, QStringLiteral("W"));
    QApplication::sendEvent(QApplication::focusWidget(), &press);
    EXPECT_TRUE(keyHeld(Key::Shift));
    EXPECT_TRUE(keyHeld(Key::W));
    // The release carries no modifiers, so Shift is no longer held even though no Shift release
    // arrived.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
    QApplication::sendEvent(QApplication::focusWidget(), &release);
    EXPECT_FALSE(keyHeld(Key::Shift));
}

TEST_F(HeldKeys, KeysPressedInAnInputCountToo)
{
    platform::focusControl(edit);
    testing::keyDown(Key::Q);
    EXPECT_TRUE(keyHeld(Key::Q));
    testing::keyUp(Key::Q);
    EXPECT_FALSE(keyHeld(Key::Q));
}

TEST_F(HeldKeys, ReleasedWhenTheWindowLosesFocusOrForeground)
{
    struct Case {
        char const* name;
        std::function<void()> lose;
    };
    Case const cases[] = {
        {"another program takes the foreground", [] { testing::deactivate(); }},
        {"an input takes the focus", [this] { platform::focusControl(edit); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        testing::activate();
        platform::focusWindow();
        testing::keyDown(Key::Shift);
        testing::keyDown(Key::W);
        ASSERT_TRUE(keyHeld(Key::W));
        // After either loss, every held key is dropped, Shift included.
        c.lose();
        EXPECT_FALSE(keyHeld(Key::W)) << "its release would go elsewhere";
        EXPECT_FALSE(keyHeld(Key::Shift));
    }
}

TEST(KeyCodes, LettersAndDigitsAreTheirAsciiCodes)
{
    EXPECT_EQ(static_cast<int>(Key::W), 'W');
    EXPECT_EQ(static_cast<int>(Key::Z), 'Z');
    EXPECT_EQ(static_cast<int>(Key::D9), '9');
    // Letters and digits use their ASCII codes, and F12 is 123.
    EXPECT_EQ(static_cast<int>(Key::F12), 123);
}

} // namespace
