/*
 * Turns each main window message into a change of the shared State or a call into the program.
 * Destroy stops the timer and ends the loop, Paint draws only once a lab exists, and Close asks
 * the user first. Right-button drags rotate the camera with the mouse captured, and drags end on
 * right release, Escape or capture loss.
 */
#include "app/proc.h"

#include <algorithm>

#include "app/close_question.h"
#include "app/commands.h"
#include "app/paint.h"
#include "app/picking.h"
#include "app/platform/application.h"
#include "app/platform/list_box.h"
#include "app/platform/window.h"
#include "app/state.h"
#include "app/tick.h"

namespace ombrel {

namespace {

// Clicks and drags left of this belong to the panel, not the 3D view.
constexpr int viewLeft = 363;
// The control identifier that command compares against to recognise the species list's
// notifications.
constexpr int speciesList = 40;

// Clears the flag and releases the capture, which answers with CaptureLost; that case only clears
// the flag again.
void endDrag(State& s)
{
    s.dragging = false;
    platform::releaseMouse();
}

void keyDown(State& s, platform::Key key)
{
    switch (key) {
    case platform::Key::Space: action(10); break;
    case platform::Key::Home: action(13); break;
    case platform::Key::Escape: endDrag(s); break;
    default: break;
    }
}

void mouseDown(State& s, platform::Message const& m)
{
    // Presses over the panel, or any press in atlas mode, are ignored.
    if (m.x < viewLeft || s.atlasMode)
        return;
    if (m.button == platform::MouseButton::Left) {
        platform::focusWindow();
        pick(m.x, m.y);
    } else if (m.button == platform::MouseButton::Right) {
        // The press point becomes the base for the first move's deltas.
        s.previousMouse = {m.x, m.y};
        s.dragging = true;
        platform::captureMouse();
        platform::focusWindow();
    }
}

void mouseMove(State& s, platform::Message const& m)
{
    if (!s.dragging)
        return;
    // A move of 100 pixels to the right adds 0.5 to yaw.
    s.yaw += (m.x - s.previousMouse.x) * 0.005;
    // Moving down lowers pitch, and the clamp keeps it within ±1.5: 100 pixels down from 0 gives
    // -0.5.
    s.pitch = std::clamp(s.pitch - (m.y - s.previousMouse.y) * 0.005, -1.5, 1.5);
    s.previousMouse = {m.x, m.y};
}

void command(State& s, platform::Message const& m)
{
    if (m.control == speciesList && m.notification == platform::Notification::SelectionChanged) {
        s.selectedSpecies = platform::selectedRow(s.listBox);
        // Gives the focus back to the window so later keys reach this procedure instead of the
        // list.
        platform::focusWindow();
    } else if (m.notification == platform::Notification::Clicked) {
        // Other controls' identifiers go straight to action as command numbers.
        action(m.control);
    }
}

} // namespace

void proc(platform::Message const& message)
{
    State& s = state();
    using platform::MessageKind;
    switch (message.kind) {
    case MessageKind::Destroy:
        s.window = false;
        platform::stopTimer();
        platform::quit(0);
        break;
    case MessageKind::Size:
        s.width = message.width;
        s.height = message.height;
        break;
    case MessageKind::Paint:
        // Before a lab exists there is nothing to draw, so the surface is left as it is.
        if (s.lab)
            paint(*message.surface);
        break;
    case MessageKind::Close: closeQuestion(); break;
    case MessageKind::KeyDown: keyDown(s, message.key); break;
    case MessageKind::Command: command(s, message); break;
    case MessageKind::Timer: tick(); break;
    case MessageKind::MouseMove: mouseMove(s, message); break;
    case MessageKind::MouseDown: mouseDown(s, message); break;
    case MessageKind::MouseUp:
        if (message.button == platform::MouseButton::Right)
            endDrag(s);
        break;
    // The capture is already gone, so only the flag is cleared and releaseMouse is not called
    // again.
    case MessageKind::CaptureLost: s.dragging = false; break;
    default: break;
    }
}

} // namespace ombrel
