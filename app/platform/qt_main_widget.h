#pragma once

// Inside the layer only: the toolkit widget behind the main window. It turns
// the toolkit's events into the layer's messages.

#include "app/platform/message.h"
#include "app/platform/surface.h"

#include <QTimer>
#include <QWidget>

namespace ombrel::platform {

class MainWidget : public QWidget {
public:
    MainWidget();

    QTimer& timer() { return timer_; }
    bool closing() const { return closing_; }
    void markClosing() { closing_ = true; }
    bool captured() const { return captured_; }
    void setCaptured(bool captured) { captured_ = captured; }
    // Ends the capture and reports it, if there was one.
    void endCapture();
    // What the timer does each time it fires.
    void timerFired();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void send(Message const& message);

    Surface backBuffer_{1, 1};
    QTimer timer_;
    bool closing_ = false;
    bool captured_ = false;
};

} // namespace ombrel::platform
