/*
 * Turns test calls for keys, typing, mouse, wheel, timer and close into toolkit events for the
 * live main window, then runs processEvents so each call's handlers have run before it returns.
 * Key events go to the focus widget, or else the active window, or else the main window. Each key,
 * mouse and wheel event carries the modifiers that keyHeld reports when it is sent. Mouse presses,
 * releases and moves are injected at the window handle so the toolkit finds the child and keeps
 * the grab. Wheel events are built by hand and sent to the child under the point. Calls that need
 * the window throw std::logic_error when there is none.
 */
#include "app/platform/testing/simulate.h"

#include "app/platform/application.h"
#include "app/platform/qt_main_widget.h"
#include "app/platform/qt_session.h"
#include "app/platform/qt_text.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <array>

namespace ombrel::platform::testing {

namespace {

// Letters and digits map by offset because their Key values are the character codes the code
// compares against: Key 'C' (67) gives Qt::Key_A + 2. F1 to F12 map by offset from F1, so F5 gives
// Qt::Key_F1 + 4, which needs both enums to keep those keys contiguous. Other keys come from the
// switch.
Qt::Key qtKey(Key key)
{
    int const value = static_cast<int>(key);
    if (value >= 'A' && value <= 'Z')
        return static_cast<Qt::Key>(Qt::Key_A + (value - 'A'));
    if (value >= '0' && value <= '9')
        return static_cast<Qt::Key>(Qt::Key_0 + (value - '0'));
    if (value >= static_cast<int>(Key::F1) && value <= static_cast<int>(Key::F12))
        return static_cast<Qt::Key>(Qt::Key_F1 + (value - static_cast<int>(Key::F1)));
    switch (key) {
    case Key::Backspace: return Qt::Key_Backspace;
    case Key::Tab: return Qt::Key_Tab;
    case Key::Return: return Qt::Key_Return;
    case Key::Shift: return Qt::Key_Shift;
    case Key::Control: return Qt::Key_Control;
    case Key::Alt: return Qt::Key_Alt;
    case Key::Escape: return Qt::Key_Escape;
    case Key::Space: return Qt::Key_Space;
    case Key::PageUp: return Qt::Key_PageUp;
    case Key::PageDown: return Qt::Key_PageDown;
    case Key::End: return Qt::Key_End;
    case Key::Home: return Qt::Key_Home;
    case Key::Left: return Qt::Key_Left;
    case Key::Up: return Qt::Key_Up;
    case Key::Right: return Qt::Key_Right;
    case Key::Down: return Qt::Key_Down;
    case Key::Delete: return Qt::Key_Delete;
    // Any key not listed becomes Qt::Key_unknown instead of failing.
    default: return Qt::Key_unknown;
    }
}

// The modifiers held now, as the keyboard would report them.
Qt::KeyboardModifiers heldModifiers()
{
    // Starts with no modifiers, so nothing held gives Qt::NoModifier.
    Qt::KeyboardModifiers modifiers;
    if (keyHeld(Key::Shift))
        modifiers |= Qt::ShiftModifier;
    if (keyHeld(Key::Control))
        modifiers |= Qt::ControlModifier;
    if (keyHeld(Key::Alt))
        modifiers |= Qt::AltModifier;
    return modifiers;
}

// Re-evaluated on every event, so a key release goes to wherever the press moved the focus. It can
// return null when there is no focus, no active window and no main window.
QWidget* keyTarget()
{
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return liveWindow();
}

// Lets the mouse, wheel and close helpers fail loudly instead of acting on a missing window.
QWidget* windowOrThrow()
{
    MainWidget* window = liveWindow();
    if (!window)
        throw std::logic_error("no main window");
    return window;
}

// MouseButton::None maps to Qt::NoButton, which mouseMove uses for plain pointer motion.
Qt::MouseButton qtButton(MouseButton button)
{
    switch (button) {
    case MouseButton::Left: return Qt::LeftButton;
    case MouseButton::Right: return Qt::RightButton;
    case MouseButton::Middle: return Qt::MiddleButton;
    case MouseButton::None: break;
    }
    return Qt::NoButton;
}

// Mouse input goes through the window system's path, so the toolkit finds
// the widget under the pointer and keeps the implicit grab of a held button.
void mouse(QTest::MouseAction action, MouseButton button, Point at)
{
    QWidget* window = windowOrThrow();
    // windowHandle is null until the widget has been shown, and QTest needs the native window to
    // inject into.
    if (!window->windowHandle())
        throw std::logic_error("the main window is not shown");
    QTest::mouseEvent(action, window->windowHandle(), qtButton(button), heldModifiers(), QPoint(at.x, at.y));
    // Runs the queued handlers now so the caller sees their effects.
    processEvents();
}

} // namespace

void activate()
{
    QWidget* window = windowOrThrow();
    // activateWindow only asks the window system; setActiveWindow also makes the toolkit treat the
    // window as active at once.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    processEvents();
}

void deactivate()
{
    // Another top-level window takes the foreground, as when the user
    // switches programs.
    QWidget other;
    // A small throwaway top-level widget on the stack; it is destroyed when the function returns.
    other.setGeometry(0, 0, 10, 10);
    other.show();
    QApplication::setActiveWindow(&other);
    // Delivers the change of active window before the widget is hidden.
    processEvents();
    other.hide();
    processEvents();
}

void keyDown(Key key)
{
    QTest::keyPress(keyTarget(), qtKey(key), heldModifiers());
    processEvents();
}

void keyUp(Key key)
{
    QTest::keyRelease(keyTarget(), qtKey(key), heldModifiers());
    processEvents();
}

void keyStroke(Key key)
{
    // Each half recomputes the target, so a Tab press that moves the focus sends its release to
    // the new focus widget.
    keyDown(key);
    keyUp(key);
}

void tab(bool backwards)
{
    // Shift is pressed before the Tab stroke and released after it, so the Tab events are sent
    // while Shift is down.
    if (backwards)
        keyDown(Key::Shift);
    keyStroke(Key::Tab);
    if (backwards)
        keyUp(Key::Shift);
}

void type(std::u16string_view text)
{
    // The target is chosen once, and every character of the text goes to it.
    QTest::keyClicks(keyTarget(), toQString(text));
    processEvents();
}

void mouseDown(MouseButton button, Point at) { mouse(QTest::MousePress, button, at); }

void mouseUp(MouseButton button, Point at) { mouse(QTest::MouseRelease, button, at); }

void mouseMove(Point at) { mouse(QTest::MouseMove, MouseButton::None, at); }

void wheel(int delta, Point at)
{
    QWidget* window = windowOrThrow();
    // childAt gives the deepest visible child at the client point, or null over bare window area.
    QWidget* target = window->childAt(at.x, at.y);
    if (!target)
        target = window;
    // The event needs target-local coordinates: a point (500, 300) over a child at (400, 200)
    // becomes (100, 100).
    QPoint const local = target->mapFrom(window, QPoint(at.x, at.y));
    // The empty QPoint is the pixel delta and (0, delta) is a vertical angle delta. The event is
    // built by hand and delivered synchronously by sendEvent.
    QWheelEvent event(QPointF(local), QPointF(window->mapToGlobal(QPoint(at.x, at.y))), QPoint(), QPoint(0, delta),
                      Qt::NoButton, heldModifiers(), Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
    processEvents();
}

void click(Control control)
{
    Rect const bounds = controlBounds(control);
    // Integer division picks the middle: left 10 and right 31 give x = 20.
    Point const middle{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
    mouseDown(MouseButton::Left, middle);
    mouseUp(MouseButton::Left, middle);
}

void clickRow(Control list, int row)
{
    ControlEntry const* e = entry(list);
    // A missing entry, or a control that is not a QListWidget, leaves widget null so the check
    // below throws.
    auto* widget = e ? qobject_cast<QListWidget*>(e->widget.data()) : nullptr;
    if (!widget || row < 0 || row >= widget->count())
        throw std::logic_error("no such row");
    // Scrolling first keeps the row's rectangle inside the viewport, so the click lands on the row
    // itself.
    widget->scrollToItem(widget->item(row));
    QPoint const inView = widget->visualItemRect(widget->item(row)).center();
    // Item rectangles are in viewport coordinates; the mouse helpers take main window client
    // coordinates.
    QPoint const inWindow = widget->viewport()->mapTo(windowOrThrow(), inView);
    mouseDown(MouseButton::Left, {inWindow.x(), inWindow.y()});
    mouseUp(MouseButton::Left, {inWindow.x(), inWindow.y()});
}

void timer()
{
    // Calls the handler directly instead of waiting for the real timer interval. Without a window
    // only the event processing runs.
    if (MainWidget* window = liveWindow())
        window->timerFired();
    processEvents();
}

void closeRequest()
{
    // close() goes through the widget's close event, as the title bar's close button would.
    windowOrThrow()->close();
    processEvents();
}

} // namespace ombrel::platform::testing
