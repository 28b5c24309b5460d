#include "app/platform/window.h"

#include "app/platform/application.h"
#include "app/platform/qt_main_widget.h"
#include "app/platform/qt_session.h"
#include "app/platform/qt_surface.h"
#include "app/platform/qt_text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QRegion>

#include <stdexcept>
#include <utility>

namespace ombrel::platform {

void createWindow(WindowSpec const& spec, Procedure procedure)
{
    Session* s = session();
    if (!s || liveWindow())
        throw std::runtime_error("Cannot create window");
    s->controls.clear();
    s->procedure = std::move(procedure);
    auto* window = new MainWidget;
    s->window = window;
    window->setWindowTitle(toQString(spec.title));
    window->setMinimumSize(spec.minimumClient.width, spec.minimumClient.height);
    window->resize(spec.client.width, spec.client.height);
    Message message;
    message.kind = MessageKind::Create;
    dispatch(message);
}

void showWindow()
{
    if (MainWidget* window = liveWindow()) {
        window->show();
        if (!offscreen())
            window->raise();
        window->activateWindow();
        // The first paint needs the window mapped: let the window system
        // answer the show before painting.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        window->repaint();
    }
}

void destroyWindow()
{
    MainWidget* window = liveWindow();
    if (!window)
        return;
    window->timer().stop();
    if (window->captured())
        window->endCapture();
    Message message;
    message.kind = MessageKind::Destroy;
    dispatch(message);
    // From here on the window sends nothing; it may be inside one of its own
    // event handlers, so it is deleted once control is back in the loop.
    window->markClosing();
    window->hide();
    window->deleteLater();
    if (Session* s = session())
        s->controls.clear();
}

bool windowExists() { return liveWindow() != nullptr; }

Size clientSize()
{
    MainWidget* window = liveWindow();
    return window ? Size{window->width(), window->height()} : Size{};
}

void invalidate()
{
    MainWidget* window = liveWindow();
    if (!window)
        return;
    // The controls keep their own pictures: like a window that clips its
    // children, the frame leaves them alone instead of having the toolkit
    // repaint every one of them on every frame.
    QRegion frame(window->rect());
    for (QWidget const* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            frame -= child->geometry();
    window->update(frame);
}

void paintNow()
{
    if (MainWidget* window = liveWindow())
        window->repaint();
}

void startTimer(int milliseconds)
{
    if (MainWidget* window = liveWindow())
        window->timer().start(milliseconds);
}

void stopTimer()
{
    if (MainWidget* window = liveWindow())
        window->timer().stop();
}

bool timerRunning()
{
    MainWidget* window = liveWindow();
    return window && window->timer().isActive();
}

void focusWindow()
{
    if (MainWidget* window = liveWindow())
        window->setFocus(Qt::OtherFocusReason);
}

bool windowHasFocus()
{
    MainWidget* window = liveWindow();
    return window && QApplication::focusWidget() == window;
}

bool windowFocusedAndForeground()
{
    MainWidget* window = liveWindow();
    return window && windowHasFocus() && window->isActiveWindow();
}

void captureMouse()
{
    if (MainWidget* window = liveWindow())
        window->setCaptured(true);
}

void releaseMouse()
{
    if (MainWidget* window = liveWindow())
        window->endCapture();
}

bool mouseCaptured()
{
    MainWidget* window = liveWindow();
    return window && window->captured();
}

Pixels captureWindow()
{
    MainWidget* window = liveWindow();
    if (!window)
        return {};
    return pixelsOf(window->grab().toImage());
}

} // namespace ombrel::platform
