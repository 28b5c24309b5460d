#pragma once

#include <filesystem>
#include <string_view>

#include "app/platform/file_dialog.h"

namespace ombrel {

// The open dialog (save false) or the save dialog (save true) with one
// filter; the chosen path, or the empty path when the user cancels.
std::filesystem::path dialog(bool save, std::u16string_view defaultExtension, platform::FileFilter const& filter);

} // namespace ombrel
