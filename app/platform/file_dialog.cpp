/*
 * Runs open and save dialogs as a loop until the user either cancels or chooses an acceptable
 * path. pick asks the test hook first, then cancels when there is no session or screen, and
 * otherwise shows the real QFileDialog. fileDialog resolves the raw choice against the prompt
 * folder and normalises it. For saving, it adds the default extension, checks that the folder
 * exists and asks before replacing a file. For opening, it demands a regular file. Each refusal
 * reopens the dialog with the prompt adjusted. The remembered folder lives in a function-local
 * static, is updated only on success, and is used by startFolder while it is still a directory.
 */
#include "app/platform/file_dialog.h"

#include "app/platform/application.h"
#include "app/platform/file_names.h"
#include "app/platform/message_box.h"
#include "app/platform/qt_main_widget.h"
#include "app/platform/qt_session.h"
#include "app/platform/qt_text.h"
#include "app/platform/text.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

#include <iostream>
#include <system_error>
#include <utility>

namespace ombrel::platform {

namespace fs = std::filesystem;

namespace {

FileDialogHook& hook()
{
    static FileDialogHook value;
    return value;
}

fs::path& remembered()
{
    static fs::path folder;
    return folder;
}

fs::path startFolder()
{
    std::error_code error;
    // The error_code overload keeps a vanished or unreadable folder from throwing. It falls back
    // to the home folder.
    if (!remembered().empty() && fs::is_directory(remembered(), error))
        return remembered();
    return fs::path(QDir::homePath().toStdU16String());
}

fs::path pick(FileDialogPrompt const& prompt)
{
    // The hook is copied before the call, so a hook that replaces itself still finishes its own
    // run.
    if (FileDialogHook const current = hook())
        return current(prompt);
    // An empty path here reads as Cancel in fileDialog.
    if (session() == nullptr || offscreen()) {
        std::cerr << "file dialog cancelled: no screen\n";
        return {};
    }
    return showFileDialog(prompt);
}

std::u16string shown(fs::path const& path) { return path.u16string(); }

} // namespace

fs::path lastFolder() { return remembered(); }

void setLastFolder(fs::path const& folder) { remembered() = folder; }

void setFileDialogHook(FileDialogHook value) { hook() = std::move(value); }

fs::path showFileDialog(FileDialogPrompt const& prompt)
{
    FileDialogRequest const& request = prompt.request;
    QFileDialog dialog(liveWindow());
    dialog.setWindowTitle(toQString(request.save ? u"另存为" : u"打开"));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The overwrite question is asked for the final name, after the extension.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    QStringList filters;
    for (FileFilter const& filter : request.filters)
        filters << toQString(filter.label) + QStringLiteral(" (") + toQString(dialogPattern(filter.pattern)) +
                       QStringLiteral(")");
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    dialog.setDirectory(toQString(prompt.folder.u16string()));
    if (!prompt.name.empty())
        dialog.selectFile(toQString(prompt.name.u16string()));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList const chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return {};
    return fs::path(fromQString(chosen.front()));
}

fs::path fileDialog(FileDialogRequest const& request)
{
    FileDialogPrompt prompt{request, startFolder(), {}};
    for (;;) {
        fs::path const raw = pick(prompt);
        if (raw.empty())
            return {};
        // Example: with folder /home/a, the choice "x/../b.txt" becomes /home/a/b.txt.
        fs::path chosen = (raw.is_absolute() ? raw : prompt.folder / raw).lexically_normal();
        std::error_code error;
        if (request.save) {
            chosen = withDefaultExtension(chosen, request.defaultExtension);
            fs::path const folder = chosen.parent_path();
            // On a missing folder the name is kept but the prompt folder is not, so the dialog
            // reopens where it was.
            if (!fs::is_directory(folder, error)) {
                messageBox(u"文件夹不存在：\n" + shown(folder), u"另存为", Buttons::Ok, Icon::Warning);
                prompt.name = chosen.filename();
                continue;
            }
            // symlink_status, unlike exists on the path itself, also counts a dangling symbolic
            // link as existing.
            if (fs::exists(fs::symlink_status(chosen, error))) {
                std::u16string const question = u"“" + shown(chosen.filename()) + u"”已存在。\n要替换它吗？";
                if (messageBox(question, u"确认另存为", Buttons::YesNo, Icon::Warning) != Answer::Yes) {
                    // After a No, the dialog reopens in the chosen folder with the final name
                    // filled in.
                    prompt.folder = folder;
                    prompt.name = chosen.filename();
                    continue;
                }
            }
        } else if (!fs::is_regular_file(chosen, error)) {
            messageBox(u"找不到文件：\n" + shown(chosen), u"打开", Buttons::Ok, Icon::Warning);
            continue;
        }
        // Only an accepted choice updates the folder the next dialog opens in.
        remembered() = chosen.parent_path();
        return chosen;
    }
}

} // namespace ombrel::platform
