#pragma once

// Child controls of the main window, addressed by handles. A handle is the
// control's position in creation order; the integer id is what Command
// messages report (several controls may share an id, labels use 0).
// Controls are created visible and go away with the window; calls on a
// handle of a destroyed window do nothing and read as empty.
//
// Focus: push buttons never take the keyboard focus (clicking one leaves
// the focus where it was, so Space still reaches the main window); inputs,
// check boxes and the list do. Tab and Shift+Tab move the focus among the
// shown, enabled inputs, check boxes and lists in creation order, wrapping
// around; the main window itself is not in that cycle.

#include "app/platform/font.h"
#include "app/platform/records.h"

#include <optional>
#include <string>
#include <string_view>

namespace ombrel::platform {

enum class ControlKind {
    Button,   // push button: Command(id, Clicked)
    CheckBox, // toggles on click, then Command(id, Clicked)
    Edit,     // single-line input with a sunken edge; scrolls horizontally
    List,     // single-selection list: Command(id, SelectionChanged) for the user's choice only
    Label,    // static text, left-aligned at the top
};

struct Control {
    int index = -1;
    friend bool operator==(Control, Control) = default;
};

Control createControl(ControlKind kind, std::u16string_view caption, Rect bounds, int id);

int controlId(Control control);
ControlKind controlKind(Control control);

void showControl(Control control, bool shown);
bool controlShown(Control control); // shown itself (the window may still be hidden)
void moveControl(Control control, Rect bounds);
Rect controlBounds(Control control);
void enableControl(Control control, bool enabled);
void setControlFont(Control control, Font font);

// Caption of buttons, check boxes and labels; text of an input.
void setText(Control control, std::u16string_view text);
std::u16string text(Control control);

// Inputs: the longest text the user can enter or paste, in UTF-16 units;
// longer text set by setText is cut to it.
void setMaxLength(Control control, int length);
// Inputs: select the whole text.
void selectAll(Control control);

void setChecked(Control control, bool checked);
bool checked(Control control);

// Keyboard focus. focusedControl is empty when the main window itself, or
// nothing of the program, has the focus.
void focusControl(Control control);
std::optional<Control> focusedControl();

// Text and background colours of labels, inputs, check boxes and lists, for
// the existing ones and those created later. Push buttons keep the
// desktop's look.
void setControlColors(Color text, Color background);

} // namespace ombrel::platform
