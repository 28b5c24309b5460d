#include "app/platform/application.h"

#include "app/platform/keys.h"
#include "app/platform/qt_keys.h"
#include "app/platform/qt_main_widget.h"
#include "app/platform/qt_session.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include <stdlib.h>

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

// The toolkit wants a private runtime folder and warns on every start
// without one (as for root, whose session has none). Returns the folder
// made, or an empty path when the user has one or none could be made.
std::filesystem::path makeRuntimeFolder()
{
    if (!empty(std::getenv("XDG_RUNTIME_DIR")))
        return {};
    std::error_code error;
    std::filesystem::path const temporary = std::filesystem::temp_directory_path(error);
    if (error)
        return {};
    std::string folder = (temporary / "ombrel-runtime-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) // mode 0700, as the toolkit demands
        return {};
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    return folder;
}

void removeRuntimeFolder(std::filesystem::path const& folder)
{
    if (folder.empty())
        return;
    ::unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// The interface is Chinese under every locale, so the toolkit's own texts
// (file dialogs, standard buttons) are too. Without the file they stay
// English.
std::unique_ptr<QTranslator> toolkitTranslation()
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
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
    s->runtimeFolder = makeRuntimeFolder();
    s->application = std::make_unique<QApplication>(s->argc, argv);
    s->translator = toolkitTranslation();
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
    s->translator.reset();
    s->application.reset();
    removeRuntimeFolder(s->runtimeFolder);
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
