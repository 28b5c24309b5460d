#pragma once

// Modal message boxes. The user answers with a button; Escape answers
// Cancel where the box has a Cancel button, OK in a box with OK alone, and
// No in a Yes/No box. Button captions are Chinese (是, 否, 确定, 取消).
//
// Tests script the answers through a hook, so no modal window ever blocks a
// headless test. Without a hook on the off-screen platform the box is
// written to standard error and answered as by Escape.

#include <functional>
#include <string>
#include <string_view>

namespace ombrel::platform {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Icon { None, Information, Warning, Question, Error };
enum class Answer { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
    std::u16string text;
    std::u16string title;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
};

// Shows the box (modal to the main window when there is one) and returns
// the answer.
Answer messageBox(std::u16string_view text, std::u16string_view title, Buttons buttons, Icon icon);

// The answer Escape gives, also the answer of a box nobody can see.
Answer escapeAnswer(Buttons buttons);

using MessageBoxHook = std::function<Answer(MessageBoxRequest const&)>;
// Every later box goes to the hook instead of the screen; empty: the screen again.
void setMessageBoxHook(MessageBoxHook hook);

// Always the real modal box, past hook and off-screen fallback.
Answer showMessageBox(MessageBoxRequest const& request);

} // namespace ombrel::platform
