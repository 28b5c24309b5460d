/*
 * Creates the main window's child widgets and reaches them through handles. A handle is the
 * widget's index in the session's controls list. Each accessor finds the entry through entry() and
 * quietly does nothing, or returns a default, when there is none. User actions on buttons, check
 * boxes and lists become Command messages carrying the control's id through dispatch. Colours
 * stored in the session are applied to each control when it is created, and again to all controls
 * by setControlColors. createControl needs a live main window.
 */
#include "app/platform/controls.h"

#include "app/platform/qt_font.h"
#include "app/platform/qt_main_widget.h"
#include "app/platform/qt_session.h"
#include "app/platform/qt_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>

#include <stdexcept>

namespace ombrel::platform {

namespace {

// Null when entry() finds no entry for the handle, which makes every caller below a no-op.
QWidget* widgetOf(Control control)
{
    ControlEntry const* e = entry(control);
    return e ? e->widget.data() : nullptr;
}

void sendCommand(int id, Notification notification)
{
    Message message;
    message.kind = MessageKind::Command;
    message.control = id;
    message.notification = notification;
    dispatch(message);
}

// Stays inert until setControlColors has stored colours. Buttons are never recoloured.
void applyColors(QWidget& widget, ControlKind kind)
{
    Session* s = session();
    if (!s || !s->controlText || kind == ControlKind::Button)
        return;
    QColor const text(s->controlText->r, s->controlText->g, s->controlText->b);
    // controlBackground is read unchecked because setControlColors stores it together with
    // controlText.
    QColor const background(s->controlBackground->r, s->controlBackground->g, s->controlBackground->b);
    QPalette palette = widget.palette();
    // Only the Active and Inactive groups are set, so disabled controls keep the style's colours.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Window, background);
        // A check box fills its background with the button colour.
        palette.setColor(group, QPalette::Button, background);
        // The box of a check box keeps the desktop's light face and dark
        // mark; inputs and lists take the panel's colours.
        if (kind != ControlKind::CheckBox) {
            palette.setColor(group, QPalette::Text, text);
            palette.setColor(group, QPalette::Base, background);
        }
    }
    widget.setPalette(palette);
    // Without auto-fill, the parent would show through instead of the Window colour.
    widget.setAutoFillBackground(true);
}

// A click anywhere on a check box toggles it, not only on its box and caption.
class CheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Any point inside the widget's rectangle counts as a press on the box.
    bool hitButton(QPoint const& at) const override { return rect().contains(at); }
};

QWidget* makeWidget(ControlKind kind, QString const& caption, int id, QWidget* parent)
{
    switch (kind) {
    case ControlKind::Button: {
        auto* button = new QPushButton(caption, parent);
        button->setFocusPolicy(Qt::NoFocus);
        // Keeps the button from becoming a default button that Enter would press.
        button->setAutoDefault(false);
        // The button is the connection's context, so the connection ends with the button. Only the
        // id is captured.
        QObject::connect(button, &QPushButton::clicked, button, [id] { sendCommand(id, Notification::Clicked); });
        return button;
    }
    case ControlKind::CheckBox: {
        auto* box = new CheckBox(caption, parent);
        box->setFocusPolicy(Qt::StrongFocus);
        // clicked comes from the user only, never from setChecked.
        QObject::connect(box, &QCheckBox::clicked, box, [id] { sendCommand(id, Notification::Clicked); });
        return box;
    }
    case ControlKind::Edit: {
        // For an input, the caption is its initial text.
        auto* edit = new QLineEdit(caption, parent);
        edit->setFocusPolicy(Qt::StrongFocus);
        edit->setFrame(true);
        return edit;
    }
    case ControlKind::List: {
        auto* list = new QListWidget(parent);
        list->setFocusPolicy(Qt::StrongFocus);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        // The vertical scroll bar is always shown, so the usable width does not change as rows are
        // added or removed.
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Rows are one line of text each: the view need not measure every
        // row of a long list whenever it is rebuilt.
        list->setUniformItemSizes(true);
        // The layer's own changes block the list's signals, so this runs
        // for the user's choice only.
        // After the selection has moved, so the handler reads the new row.
        QObject::connect(list, &QListWidget::itemSelectionChanged, list,
                         [id] { sendCommand(id, Notification::SelectionChanged); });
        return list;
    }
    case ControlKind::Label: {
        auto* label = new QLabel(caption, parent);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextFormat(Qt::PlainText);
        label->setFocusPolicy(Qt::NoFocus);
        return label;
    }
    }
    return nullptr;
}

} // namespace

// Entries are only appended here, so the handle, which is the index at push time, keeps naming the
// same control. The first control created gets index 0.
Control createControl(ControlKind kind, std::u16string_view caption, Rect bounds, int id)
{
    MainWidget* window = liveWindow();
    if (!window)
        throw std::runtime_error("Cannot create control");
    Session& s = *session();
    QWidget* widget = makeWidget(kind, toQString(caption), id, window);
    // Rect holds edges, not a size: {10, 20, 110, 45} becomes a 100 by 25 widget at (10, 20).
    widget->setGeometry(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    applyColors(*widget, kind);
    // Children added to a parent that is already visible stay hidden until shown.
    widget->show();
    s.controls.push_back({widget, kind, id});
    return Control{static_cast<int>(s.controls.size()) - 1};
}

int controlId(Control control)
{
    ControlEntry const* e = entry(control);
    // An unknown handle reads as id 0, the same id labels use.
    return e ? e->id : 0;
}

ControlKind controlKind(Control control)
{
    ControlEntry const* e = entry(control);
    return e ? e->kind : ControlKind::Label;
}

void showControl(Control control, bool shown)
{
    if (QWidget* widget = widgetOf(control))
        widget->setVisible(shown);
}

bool controlShown(Control control)
{
    QWidget* widget = widgetOf(control);
    return widget && !widget->isHidden();
}

void moveControl(Control control, Rect bounds)
{
    if (QWidget* widget = widgetOf(control))
        widget->setGeometry(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
}

Rect controlBounds(Control control)
{
    QWidget* widget = widgetOf(control);
    if (!widget)
        return {};
    // Converts the geometry back to edge form, the inverse of the conversion in moveControl.
    QRect const r = widget->geometry();
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

void enableControl(Control control, bool enabled)
{
    if (QWidget* widget = widgetOf(control))
        widget->setEnabled(enabled);
}

void setControlFont(Control control, Font font)
{
    if (QWidget* widget = widgetOf(control))
        widget->setFont(toQFont(font));
}

void setText(Control control, std::u16string_view text)
{
    QWidget* widget = widgetOf(control);
    if (!widget)
        return;
    QString const value = toQString(text);
    // QAbstractButton covers both push buttons and check boxes. A list matches none of the casts,
    // so its text is left alone.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(value);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(value);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(value);
}

std::u16string text(Control control)
{
    QWidget* widget = widgetOf(control);
    // qobject_cast of a null pointer yields null, so an unknown handle reads as empty text.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return fromQString(button->text());
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return fromQString(edit->text());
    if (auto* label = qobject_cast<QLabel*>(widget))
        return fromQString(label->text());
    return {};
}

void setMaxLength(Control control, int length)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widgetOf(control)))
        edit->setMaxLength(length);
}

void selectAll(Control control)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widgetOf(control)))
        edit->selectAll();
}

void setChecked(Control control, bool value)
{
    if (auto* box = qobject_cast<QCheckBox*>(widgetOf(control)))
        box->setChecked(value);
}

bool checked(Control control)
{
    auto* box = qobject_cast<QCheckBox*>(widgetOf(control));
    return box && box->isChecked();
}

void focusControl(Control control)
{
    if (QWidget* widget = widgetOf(control))
        widget->setFocus(Qt::OtherFocusReason);
}

std::optional<Control> focusedControl()
{
    Session* s = session();
    QWidget* focus = QApplication::focusWidget();
    if (!s || !focus)
        return std::nullopt;
    // A linear search through the controls. A focus widget that is not a control, such as the main
    // window, gives nullopt.
    for (std::size_t i = 0; i < s->controls.size(); ++i)
        if (s->controls[i].widget == focus)
            return Control{static_cast<int>(i)};
    return std::nullopt;
}

void setControlColors(Color textColor, Color background)
{
    Session* s = session();
    if (!s)
        return;
    // Stored first, so controls created later pick up the colours in createControl.
    s->controlText = textColor;
    s->controlBackground = background;
    for (ControlEntry const& e : s->controls)
        if (e.widget)
            applyColors(*e.widget, e.kind);
}

} // namespace ombrel::platform
