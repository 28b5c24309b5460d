#pragma once

// Open and save dialogs. A dialog opens in the folder of the last file
// chosen in this process, else in the home folder; it never changes the
// working directory. Open dialogs return an existing file only. Save dialogs
// add the default extension when it is missing, and ask before replacing an
// existing file under the final name (the name with its extension); a No
// there, or a folder that does not exist, returns to the dialog.
//
// Tests script the user's choices through a hook, which answers in place of
// the dialog window: everything after the choice (extension, overwrite
// question through the message-box hook, remembered folder) still runs.
// Without a hook on the off-screen platform a dialog is cancelled at once.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ombrel::platform {

struct FileFilter {
    std::u16string label;   // e.g. u"演化参数"
    std::u16string pattern; // e.g. u"*.veskparams"; u"*.*" means any name
};

struct FileDialogRequest {
    bool save = false;
    std::u16string defaultExtension; // without the dot; empty: none
    std::vector<FileFilter> filters;
};

// One showing of the dialog, as the hook sees it.
struct FileDialogPrompt {
    FileDialogRequest request;
    std::filesystem::path folder; // where the dialog opens
    std::filesystem::path name;   // name filled in (after a refused overwrite), else empty
};

// Runs the dialog; returns the absolute chosen path, or the empty path when
// the user cancels.
std::filesystem::path fileDialog(FileDialogRequest const& request);

// The hook returns what the user picked: a path (relative ones are taken
// inside the prompt's folder) or the empty path for Cancel.
using FileDialogHook = std::function<std::filesystem::path(FileDialogPrompt const&)>;
void setFileDialogHook(FileDialogHook hook);

// The folder the next dialog opens in is remembered here.
std::filesystem::path lastFolder();
void setLastFolder(std::filesystem::path const& folder);

// Always the real dialog window, past hook and off-screen fallback: returns
// the raw choice (no extension added, no overwrite question).
std::filesystem::path showFileDialog(FileDialogPrompt const& prompt);

} // namespace ombrel::platform
