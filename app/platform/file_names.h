#pragma once

// The naming rules of the file dialogs, apart from any dialog.

#include <filesystem>
#include <string>
#include <string_view>

namespace ombrel::platform {

// A filter pattern as the dialogs take it: "*.*" (every file, extension or
// not) becomes "*"; any other pattern is kept.
std::u16string dialogPattern(std::u16string_view pattern);

// The name with "." + extension appended unless it already ends with it
// (ASCII letters compared without case). An empty extension changes nothing,
// and a name ending in "." only gets the extension.
std::filesystem::path withDefaultExtension(std::filesystem::path const& name, std::u16string_view extension);

} // namespace ombrel::platform
