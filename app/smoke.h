#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/platform/records.h"

namespace ombrel {

// The bytes of a 32-bit bottom-up bitmap file of the pixels: the 14-byte
// file header, the 40-byte information header, then the rows from the
// bottom up, each pixel blue, green, red and 0.
std::vector<std::uint8_t> bitmapFile(platform::Pixels const& pixels);

// Writes the bitmap file in place (created or truncated). Raises
// std::runtime_error "Cannot write screenshot" when it cannot be written
// whole.
void writeScreenshot(std::filesystem::path const& path, platform::Pixels const& pixels);

// The smoke run's end: selects the first live adhesion block, paints,
// writes "smoke.bmp" and "smoke.veskeco" in the working directory and
// destroys the window. Raises what the files raise; the window then stays.
void smokeCapture();

} // namespace ombrel
