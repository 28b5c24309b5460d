#pragma once

// Opening a file with the desktop's default program for it (the exported
// gallery page in the browser). Tests replace the desktop through a hook.

#include <filesystem>
#include <functional>

namespace ombrel::platform {

// Asks the desktop to open the file; returns whether it accepted the request.
bool openWithDefaultProgram(std::filesystem::path const& file);

using ShellHook = std::function<bool(std::filesystem::path const&)>;
// Every later request goes to the hook; empty: the desktop again.
void setShellHook(ShellHook hook);

} // namespace ombrel::platform
