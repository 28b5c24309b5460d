/*
 * Sends a file to the installed hook or, when none is set, to the desktop as an absolute
 * local-file URL.
 */
#include "app/platform/shell.h"

#include "app/platform/qt_text.h"

#include <QDesktopServices>
#include <QUrl>

#include <system_error>
#include <utility>

namespace ombrel::platform {

namespace {

ShellHook& hook()
{
    static ShellHook value;
    return value;
}

} // namespace

void setShellHook(ShellHook value) { hook() = std::move(value); }

bool openWithDefaultProgram(std::filesystem::path const& file)
{
    if (ShellHook const current = hook())
        return current(file);
    std::error_code error;
    std::filesystem::path const absolute = std::filesystem::absolute(file, error);
    // A path that cannot be made absolute counts as a refused request.
    if (error)
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(toQString(absolute.u16string())));
}

} // namespace ombrel::platform
