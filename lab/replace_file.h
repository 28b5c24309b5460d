#pragma once

#include <filesystem>

namespace ombrel {

// Moves the finished file `from` over `to` in one step, replacing `to` if it
// exists, and returns only once the new file and the move are on disk.
// Raises std::runtime_error "Cannot replace destination file" on failure;
// when the move itself fails both files stay as they were.
void replaceFile(std::filesystem::path const& from, std::filesystem::path const& to);

} // namespace ombrel
