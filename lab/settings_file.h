#pragma once

#include <filesystem>

#include "lab/settings.h"

namespace ombrel {

// Parameter presets (".veskparams"): the header line "VESK_OMBREL_SETTINGS 5"
// and then the 31 parameters in table order, one per line.

// Validates settings, writes them to path + ".tmp", flushes it to disk and
// moves it over path. Raises std::runtime_error: the validation message,
// "Cannot write settings" or "Cannot replace destination file". A temporary
// file left by a failure stays next to the destination.
void saveSettings(std::filesystem::path const& path, Settings const& settings);

// Reads a parameter file of version 1 to 5; parameters that an older version
// does not carry keep their defaults. Returns a validated record or raises
// std::runtime_error: "Invalid settings file", "Incomplete settings",
// "Unexpected settings data" or the validation message.
Settings loadSettings(std::filesystem::path const& path);

} // namespace ombrel
