#include "app/platform/qt_session.h"

#include "app/platform/qt_main_widget.h"

#include <QCoreApplication>

namespace ombrel::platform {

namespace {

Session*& current()
{
    static Session* pointer = nullptr;
    return pointer;
}

} // namespace

Session* session() { return current(); }

void setSession(Session* value) { current() = value; }

MainWidget* liveWindow()
{
    Session* s = session();
    if (!s || !s->window || s->window->closing())
        return nullptr;
    return s->window.data();
}

ControlEntry const* entry(Control control)
{
    Session* s = session();
    if (!s || control.index < 0 || static_cast<std::size_t>(control.index) >= s->controls.size())
        return nullptr;
    ControlEntry const& e = s->controls[static_cast<std::size_t>(control.index)];
    return e.widget ? &e : nullptr;
}

void dispatch(Message const& message)
{
    Session* s = session();
    if (!s || !s->procedure)
        return;
    try {
        // A copy: the procedure may destroy the window and with it the stored one.
        Procedure const procedure = s->procedure;
        procedure(message);
    } catch (...) {
        // Nothing may unwind through the toolkit's event delivery.
        if (!s->failure)
            s->failure = std::current_exception();
        QCoreApplication::exit(1);
    }
}

} // namespace ombrel::platform
