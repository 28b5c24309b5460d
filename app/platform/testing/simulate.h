#pragma once

// The user's input for tests, through the toolkit's real delivery (focus,
// Tab navigation, key and mouse routing to the control under the pointer),
// on a shown main window. Each call delivers its events before returning
// and raises an exception that escaped the program's procedure meanwhile.

#include "app/platform/controls.h"
#include "app/platform/keys.h"
#include "app/platform/message.h"
#include "app/platform/records.h"

#include <string_view>

namespace ombrel::platform::testing {

// The main window becomes, or stops being, the foreground window.
void activate();
void deactivate();

// A key pressed or released where the keyboard focus is, carrying the
// modifiers that are held.
void keyDown(Key key);
void keyUp(Key key);
// Press and release.
void keyStroke(Key key);
// Tab, or Shift+Tab.
void tab(bool backwards = false);
// Types the text into the focused control, character by character.
void type(std::u16string_view text);

// Mouse input at a client position of the main window (delivered to the
// control there, if any).
void mouseDown(MouseButton button, Point at);
void mouseUp(MouseButton button, Point at);
void mouseMove(Point at);
void wheel(int delta, Point at);
// A left click at the middle of a control, or of a row of a list.
void click(Control control);
void clickRow(Control list, int row);

// One window-timer message now, as the timer sends it.
void timer();
// The user clicks the window's close button.
void closeRequest();

} // namespace ombrel::platform::testing
