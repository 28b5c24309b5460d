#pragma once

// Inside the layer only: the state of the running Application. It lives on
// the heap from the Application's construction to its destruction; the only
// static is the pointer to it.

#include "app/platform/controls.h"
#include "app/platform/message.h"

#include <QApplication>
#include <QPointer>
#include <QTranslator>
#include <QWidget>

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace ombrel::platform {

class MainWidget;

struct ControlEntry {
    QPointer<QWidget> widget;
    ControlKind kind = ControlKind::Label;
    int id = 0;
};

struct Session {
    int argc = 0;
    std::filesystem::path runtimeFolder; // made for the toolkit when the user has none; removed at the end
    std::unique_ptr<QApplication> application;
    std::unique_ptr<QTranslator> translator;
    std::unique_ptr<QObject> keyWatcher;
    QPointer<MainWidget> window;
    Procedure procedure;
    std::vector<ControlEntry> controls;
    std::optional<Color> controlText;
    std::optional<Color> controlBackground;
    std::exception_ptr failure;
    std::optional<int> quitCode;
};

// The running session, or nullptr.
Session* session();
void setSession(Session* current);

// The main window when it exists and is not being destroyed.
MainWidget* liveWindow();

// The control's entry when its widget still exists.
ControlEntry const* entry(Control control);

// Hands a message to the program's procedure. An exception from it is kept
// (the first one) and ends the running loops; run or processEvents raise it.
void dispatch(Message const& message);

} // namespace ombrel::platform
