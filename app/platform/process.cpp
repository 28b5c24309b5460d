/*
 * Finds the running executable through the Linux /proc/self/exe link and makes its folder the
 * working directory. Filesystem errors from either step become std::runtime_error.
 */
#include "app/platform/process.h"

#include <stdexcept>
#include <system_error>

namespace ombrel::platform {

std::filesystem::path executablePath()
{
    std::error_code error;
    std::filesystem::path const path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || path.empty())
        throw std::runtime_error("Cannot find the program's path");
    return path;
}

void enterExecutableFolder()
{
    std::error_code error;
    std::filesystem::current_path(executablePath().parent_path(), error);
    if (error)
        throw std::runtime_error("Cannot enter the program's folder");
}

} // namespace ombrel::platform
