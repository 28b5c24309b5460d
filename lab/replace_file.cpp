#include "lab/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace ombrel {

namespace {

[[noreturn]] void fail() { throw std::runtime_error("Cannot replace destination file"); }

int syncDescriptor(int fd)
{
    int result = 0;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    return result;
}

// Flushes the file at path; a folder is opened as one.
bool syncPath(std::filesystem::path const& path, int extraFlags, bool unsupportedIsFine)
{
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | extraFlags);
    if (fd < 0)
        return false;
    bool ok = syncDescriptor(fd) == 0;
    // Some file systems cannot flush a folder at all; they have nothing to
    // wait for either.
    if (!ok && unsupportedIsFine && (errno == EINVAL || errno == ENOTSUP))
        ok = true;
    ::close(fd);
    return ok;
}

} // namespace

void replaceFile(std::filesystem::path const& from, std::filesystem::path const& to)
{
    // The data goes to disk before the rename: otherwise a power loss could
    // leave the new name pointing at an empty or truncated file.
    if (!syncPath(from, 0, false))
        fail();
    if (std::rename(from.c_str(), to.c_str()) != 0)
        fail();
    // The rename is durable only once the folder holding `to` is flushed. A
    // failure here is still reported: the move happened but is not yet known
    // to be on disk.
    std::filesystem::path folder = to.parent_path();
    if (folder.empty())
        folder = ".";
    if (!syncPath(folder, O_DIRECTORY, true))
        fail();
}

namespace {

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t const written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

bool writeDurably(std::filesystem::path const& path, std::string_view text)
{
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, text) && syncDescriptor(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

} // namespace ombrel
