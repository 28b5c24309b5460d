/*
 * Shows modal message boxes or routes them elsewhere. messageBox tries an installed hook first.
 * With no session, or off-screen, it prints the title and text to standard error and returns the
 * Escape answer. Otherwise showMessageBox builds a toolkit box and records each button alongside
 * the Answer it stands for.
 */
#include "app/platform/message_box.h"

#include "app/platform/application.h"
#include "app/platform/qt_main_widget.h"
#include "app/platform/qt_session.h"
#include "app/platform/qt_text.h"
#include "app/platform/text.h"

#include <QMessageBox>
#include <QPushButton>

#include <iostream>
#include <utility>

namespace ombrel::platform {

namespace {

MessageBoxHook& hook()
{
    // A function-local static, empty until setMessageBoxHook stores one; an empty function tests
    // false in messageBox.
    static MessageBoxHook value;
    return value;
}

QMessageBox::Icon iconOf(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

Answer escapeAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo: return Answer::No;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel: break;
    }
    return Answer::Cancel;
}

void setMessageBoxHook(MessageBoxHook value) { hook() = std::move(value); }

Answer showMessageBox(MessageBoxRequest const& request)
{
    QMessageBox box(liveWindow());
    box.setIcon(iconOf(request.icon));
    box.setWindowTitle(toQString(request.title));
    box.setText(toQString(request.text));
    box.setTextFormat(Qt::PlainText);

    struct Choice {
        QPushButton* button;
        Answer answer;
    };
    // Pairs each added button with its answer, so the clicked button maps back without comparing
    // captions.
    std::vector<Choice> choices;
    auto add = [&](char16_t const* caption, QMessageBox::ButtonRole role, Answer answer) {
        choices.push_back({box.addButton(toQString(caption), role), answer});
        return choices.back().button;
    };
    // In each layout the last button added becomes the escape button, so Escape picks it.
    switch (request.buttons) {
    case Buttons::Ok: box.setEscapeButton(add(u"确定", QMessageBox::AcceptRole, Answer::Ok)); break;
    case Buttons::OkCancel:
        add(u"确定", QMessageBox::AcceptRole, Answer::Ok);
        box.setEscapeButton(add(u"取消", QMessageBox::RejectRole, Answer::Cancel));
        break;
    case Buttons::YesNo:
        add(u"是", QMessageBox::YesRole, Answer::Yes);
        box.setEscapeButton(add(u"否", QMessageBox::NoRole, Answer::No));
        break;
    case Buttons::YesNoCancel:
        add(u"是", QMessageBox::YesRole, Answer::Yes);
        add(u"否", QMessageBox::NoRole, Answer::No);
        box.setEscapeButton(add(u"取消", QMessageBox::RejectRole, Answer::Cancel));
        break;
    }
    // The first button added is the default, for example Yes in a Yes/No/Cancel box.
    box.setDefaultButton(choices.front().button);
    box.exec();
    for (Choice const& choice : choices)
        if (box.clickedButton() == choice.button)
            return choice.answer;
    // When no recorded button was clicked, the Escape answer is returned.
    return escapeAnswer(request.buttons);
}

Answer messageBox(std::u16string_view text, std::u16string_view title, Buttons buttons, Icon icon)
{
    MessageBoxRequest const request{std::u16string(text), std::u16string(title), buttons, icon};
    // The hook is copied before the call, so a hook that replaces itself keeps running to its end.
    if (MessageBoxHook const current = hook())
        return current(request);
    if (session() == nullptr || offscreen()) {
        std::cerr << toUtf8(request.title) << ": " << toUtf8(request.text) << '\n';
        return escapeAnswer(buttons);
    }
    return showMessageBox(request);
}

} // namespace ombrel::platform
