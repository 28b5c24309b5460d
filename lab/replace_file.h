#pragma once

#include <filesystem>
#include <string_view>

namespace ombrel {

// Moves the finished file `from` over `to` in one step, replacing `to` if it
// exists, and returns only once the new file and the move are on disk.
// Raises std::runtime_error "Cannot replace destination file" on failure;
// when the move itself fails both files stay as they were.
void replaceFile(std::filesystem::path const& from, std::filesystem::path const& to);

// Writes the whole text to path (created or truncated) and flushes it to
// disk before closing, so that a later move can never publish a file whose
// data is not yet stored. False when any step fails.
bool writeDurably(std::filesystem::path const& path, std::string_view text);

} // namespace ombrel
