#pragma once

// The one main window of the program. Sizes are client-area sizes in
// physical pixels (the toolkit's high-DPI scaling is off). The window never
// erases its background: every Paint message draws the whole client area on
// an off-screen surface, which is then copied in one piece, and the child
// controls are drawn over it.
//
// The window closes only through destroyWindow: a close request from the
// user or the desktop arrives as a Close message and changes nothing by
// itself. destroyWindow stops the timer, sends Destroy and removes the
// window and its controls; the message loop goes on until quit().

#include "app/platform/message.h"
#include "app/platform/records.h"

#include <string>

namespace ombrel::platform {

struct WindowSpec {
    std::u16string title;
    Size client{1440, 900};
    Size minimumClient{1180, 840};
};

// Creates the (hidden) main window and sends it Create. Raises
// std::runtime_error "Cannot create window" when no Application runs or a
// main window exists already.
void createWindow(WindowSpec const& spec, Procedure procedure);
// Shows the window and paints it at once.
void showWindow();
void destroyWindow();
bool windowExists();

Size clientSize();

// Requests a repaint of the client area outside the controls (coalesced).
void invalidate();
// Paints now, before returning.
void paintNow();

// The window timer: a Timer message every interval, measured precisely.
// Starting it again restarts it with the new interval.
void startTimer(int milliseconds);
void stopTimer();
bool timerRunning();

// Keyboard focus on the main window itself (not on a child control).
void focusWindow();
bool windowHasFocus();
// The main window has the keyboard focus and is the foreground window.
bool windowFocusedAndForeground();

// Mouse capture: the window keeps receiving mouse messages while a button
// pressed inside it is held, wherever the pointer goes. releaseMouse and
// losing the foreground end the capture with a CaptureLost message.
void captureMouse();
void releaseMouse();
bool mouseCaptured();

// The client area as shown: the app's drawing with the child controls over
// it (paints first).
Pixels captureWindow();

} // namespace ombrel::platform
