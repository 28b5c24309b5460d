#include "app/platform/application.h"

#include "app/platform/keys.h"
#include "app/platform/qt_keys.h"
#include "app/platform/qt_main_widget.h"
#include "app/platform/qt_session.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>

#include <cstdlib>
#include <stdexcept>

namespace ombrel::platform {

namespace {

// Sees every key event of the program, whichever widget it goes to.
class KeyWatcher : public QObject {
protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: trackKeyEvent(*static_cast<QKeyEvent*>(event)); break;
        case QEvent::ApplicationStateChange:
            if (QGuiApplication::applicationState() != Qt::ApplicationActive)
                releaseHeldKeys();
            break;
        default: break;
        }
        return QObject::eventFilter(target, event);
    }
};

bool empty(char const* value) { return value == nullptr || *value == '\0'; }

void rethrowFailure(Session& s)
{
    if (std::exception_ptr failure = std::exchange(s.failure, nullptr))
        std::rethrow_exception(failure);
}

} // namespace

Application::Application(int& argc, char** argv)
{
    if (session())
        throw std::runtime_error("The toolkit is running already");
    if (empty(std::getenv("QT_QPA_PLATFORM")) && empty(std::getenv("DISPLAY")) &&
        empty(std::getenv("WAYLAND_DISPLAY")))
        throw std::runtime_error("Cannot connect to a display");
    // Physical pixels: sizes, mouse positions and captures are in device pixels.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    auto s = std::make_unique<Session>();
    s->argc = argc;
    s->application = std::make_unique<QApplication>(s->argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    s->keyWatcher = std::make_unique<KeyWatcher>();
    s->application->installEventFilter(s->keyWatcher.get());
    releaseHeldKeys();
    setSession(s.release());
}

Application::~Application()
{
    Session* s = session();
    if (!s)
        return;
    if (s->window) {
        s->window->markClosing();
        delete s->window.data();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    s->controls.clear();
    s->procedure = nullptr;
    s->application->removeEventFilter(s->keyWatcher.get());
    s->keyWatcher.reset();
    s->application.reset();
    releaseHeldKeys();
    setSession(nullptr);
    delete s;
}

int run()
{
    Session* current = session();
    if (!current)
        throw std::logic_error("No toolkit is running");
    Session& s = *current;
    if (!s.quitCode && !s.failure)
        QCoreApplication::exec();
    rethrowFailure(s);
    int const code = s.quitCode.value_or(0);
    s.quitCode.reset();
    return code;
}

void quit(int code)
{
    Session* s = session();
    if (!s)
        return;
    s->quitCode = code;
    QCoreApplication::exit(code);
}

void processEvents()
{
    Session* s = session();
    if (!s)
        return;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rethrowFailure(*s);
}

bool offscreen()
{
    QString const name = QGuiApplication::platformName();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

} // namespace ombrel::platform
