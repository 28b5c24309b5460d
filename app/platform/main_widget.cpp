/*
 * Implements the main window widget. Each toolkit event it receives becomes one Message, passed
 * through send to dispatch, and send skips dispatch once the window is marked closing. Painting
 * goes through a back buffer sized to the client area; the buffer is handed to the program in a
 * Paint message and then copied to the screen. Losing focus and deactivation also clear the
 * held-key table. Deactivation ends any mouse capture first, so the program sees CaptureLost
 * before Deactivate.
 */
#include "app/platform/qt_main_widget.h"

#include "app/platform/qt_keys.h"
#include "app/platform/qt_session.h"
#include "app/platform/qt_surface.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace ombrel::platform {

namespace {

MouseButton buttonFromQt(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return MouseButton::Left;
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    default: return MouseButton::None;
    }
}

Message mouseMessage(MessageKind kind, QMouseEvent const& event)
{
    Message message;
    message.kind = kind;
    // event.button() is the button that changed; for a move event it is none, which gives
    // MouseButton::None.
    message.button = buttonFromQt(event.button());
    QPoint const at = event.position().toPoint();
    message.x = at.x();
    message.y = at.y();
    return message;
}

} // namespace

MainWidget::MainWidget()
{
    // The widget paints every pixel itself, so the toolkit need not clear the background before
    // each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Not in the Tab cycle and not focused by clicks: the program focuses
    // the window itself where it wants the keys.
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { timerFired(); });
}

void MainWidget::timerFired()
{
    Message message;
    message.kind = MessageKind::Timer;
    // Timer id 1, since the widget has a single timer.
    message.timer = 1;
    send(message);
}

void MainWidget::send(Message const& message)
{
    // After markClosing no message reaches the program, even from events still queued.
    if (!closing_)
        dispatch(message);
}

void MainWidget::endCapture()
{
    if (!captured_)
        return;
    // Cleared before sending, so an endCapture nested in the handler sends no second CaptureLost.
    captured_ = false;
    Message message;
    message.kind = MessageKind::CaptureLost;
    send(message);
}

bool MainWidget::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate: {
        Message message;
        message.kind = MessageKind::Activate;
        send(message);
        break;
    }
    case QEvent::WindowDeactivate: {
        releaseHeldKeys();
        endCapture();
        Message message;
        message.kind = MessageKind::Deactivate;
        send(message);
        break;
    }
    default: break;
    }
    // Passes on to the base class so that the specialised handlers below still run.
    return QWidget::event(event);
}

void MainWidget::paintEvent(QPaintEvent*)
{
    // At least 1x1, so the image is never empty when the widget is collapsed.
    Size const wanted{std::max(1, width()), std::max(1, height())};
    if (backBuffer_.size() != wanted)
        backBuffer_.resize(wanted.width, wanted.height);
    Message message;
    message.kind = MessageKind::Paint;
    message.surface = &backBuffer_;
    send(message);
    // The clip is reset and the painter closed before the image is read, so the drawing is
    // finished and the next frame starts unclipped.
    backBuffer_.clearClip();
    backBuffer_.impl().close();
    // Copied in bands: the toolkit hands a taller copy to its thread pool,
    // whose wake-ups on every frame cost more than the copy itself.
    constexpr int band = 32;
    QImage const& image = backBuffer_.impl().image;
    QPainter painter(this);
    // For example, a height of 70 gives bands at 0, 32 and 64, of 32, 32 and 6 rows.
    for (int top = 0; top < image.height(); top += band)
        painter.drawImage(QPoint(0, top), image, QRect(0, top, image.width(), std::min(band, image.height() - top)));
}

void MainWidget::resizeEvent(QResizeEvent*)
{
    Message message;
    message.kind = MessageKind::Size;
    message.width = width();
    message.height = height();
    send(message);
}

void MainWidget::keyPressEvent(QKeyEvent* event)
{
    // Keys ignored by a focused control travel up to the window in the
    // toolkit; the program sees only keys sent to the window itself.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    Message message;
    message.kind = MessageKind::KeyDown;
    message.key = keyFromQt(event->key());
    // Auto-repeat presses reach the program with the repeat flag set; only repeated releases are
    // dropped below.
    message.repeat = event->isAutoRepeat();
    send(message);
}

void MainWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (!hasFocus() || event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    Message message;
    message.kind = MessageKind::KeyUp;
    message.key = keyFromQt(event->key());
    send(message);
}

void MainWidget::mousePressEvent(QMouseEvent* event) { send(mouseMessage(MessageKind::MouseDown, *event)); }

// A double click is reported as another MouseDown, so the program sees two downs in a row.
void MainWidget::mouseDoubleClickEvent(QMouseEvent* event) { send(mouseMessage(MessageKind::MouseDown, *event)); }

void MainWidget::mouseReleaseEvent(QMouseEvent* event) { send(mouseMessage(MessageKind::MouseUp, *event)); }

void MainWidget::mouseMoveEvent(QMouseEvent* event) { send(mouseMessage(MessageKind::MouseMove, *event)); }

void MainWidget::wheelEvent(QWheelEvent* event)
{
    Message message;
    message.kind = MessageKind::Wheel;
    // Only the vertical angle delta is reported; horizontal scrolling is not.
    message.wheel = event->angleDelta().y();
    QPoint const at = event->position().toPoint();
    message.x = at.x();
    message.y = at.y();
    send(message);
}

void MainWidget::focusInEvent(QFocusEvent*)
{
    Message message;
    message.kind = MessageKind::FocusIn;
    send(message);
}

void MainWidget::focusOutEvent(QFocusEvent*)
{
    releaseHeldKeys();
    Message message;
    message.kind = MessageKind::FocusOut;
    send(message);
}

void MainWidget::closeEvent(QCloseEvent* event)
{
    // Closing is the program's decision: it calls destroyWindow or not.
    event->ignore();
    Message message;
    message.kind = MessageKind::Close;
    send(message);
}

} // namespace ombrel::platform
