#pragma once

#include <filesystem>
#include <functional>

#include "ecology/ecology.h"
#include "lab/settings.h"

namespace ombrel {

// Exports the catalogue as an offline gallery folder at `target`: the atlas,
// the parameters (when given), "index.html", "catalog.json" and one SVG
// picture per species. The folder is assembled under target + ".tmp" and
// renamed at the end; a failure removes what this call created. Raises
// std::runtime_error (or std::filesystem::filesystem_error) on failure.
void exportGallery(std::filesystem::path const& target, vesk::Ecology const& ecology, Settings const* settings);

// Draws one species, seen from the side, into an SVG file; raises
// std::runtime_error "Cannot write specimen image" when the file fails.
// Part of the export, declared here so that tests reach every scale.
void picture(vesk::BioAssembly const& species, std::filesystem::path const& file);

// Test seam: makes the output stream of a chosen gallery file fail.
enum class StreamFault { None, Write, Close };
using StreamFaultHook = std::function<StreamFault(std::filesystem::path const& file)>;
void setGalleryStreamFault(StreamFaultHook hook);

} // namespace ombrel
