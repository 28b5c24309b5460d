#pragma once

// The messages of the main window, delivered one at a time on the GUI thread
// to the procedure the program gives createWindow (in the manner of a window
// procedure). Only the fields named beside each kind are meaningful.

#include "app/platform/keys.h"

#include <functional>

namespace ombrel::platform {

class Surface;

enum class MessageKind {
    Create,      // once, inside createWindow, before it returns
    Size,        // width, height: the client area's new size
    Paint,       // surface: draw the whole client area on it; copied in one piece
    Timer,       // timer: the window timer fired
    KeyDown,     // key, repeat: a key pressed while the main window itself has the focus
    KeyUp,       // key
    MouseDown,   // button, x, y (client pixels)
    MouseUp,     // button, x, y
    MouseMove,   // x, y
    Wheel,       // wheel (120 per notch, positive away from the user), x, y
    FocusIn,     // the main window itself got the keyboard focus
    FocusOut,    // it lost it (to a control or another window)
    Activate,    // the window became the foreground window
    Deactivate,  // it stopped being the foreground window
    CaptureLost, // the mouse capture ended (released or taken away)
    Command,     // control, notification: a child control reports the user's action
    Close,       // the user asks to close; the window stays until destroyWindow
    Destroy,     // the window is going away (destroyWindow); the timer is stopped already
};

enum class MouseButton { None, Left, Right, Middle };

// What a child control reports with a Command message.
enum class Notification {
    Clicked = 0,         // push button or check box clicked (the check box is toggled already)
    SelectionChanged = 1 // the user changed the list's selection
};

struct Message {
    MessageKind kind = MessageKind::Create;
    int width = 0;
    int height = 0;
    Surface* surface = nullptr;
    int timer = 0;
    Key key = Key::Other;
    bool repeat = false;
    MouseButton button = MouseButton::None;
    int x = 0;
    int y = 0;
    int wheel = 0;
    int control = 0; // the control's id
    Notification notification = Notification::Clicked;
};

using Procedure = std::function<void(Message const&)>;

} // namespace ombrel::platform
