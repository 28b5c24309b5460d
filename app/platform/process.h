#pragma once

// The running program's place on disk.

#include <filesystem>

namespace ombrel::platform {

// Full path of the running executable. Raises std::runtime_error
// "Cannot find the program's path" when the system does not tell.
std::filesystem::path executablePath();

// Makes the executable's folder the working directory, so relative names
// (the habitat table, the smoke files) resolve next to the program. Raises
// std::runtime_error "Cannot enter the program's folder" on failure.
void enterExecutableFolder();

} // namespace ombrel::platform
