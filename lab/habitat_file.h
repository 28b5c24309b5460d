#pragma once

#include <filesystem>
#include <vector>

#include "ecology/species.h"

namespace ombrel {

// The habitat table file: whitespace-separated numbers, three per habitat
// cell (water, trees, creatures) in cell order; anything after them is
// ignored and values are not range-tested. Numbers follow the token rules
// of the parameter file.
//
// Fills every cell of `habitats`, which keeps its length. Returns false,
// leaving the table as it was, when the file cannot be opened; raises
// std::runtime_error "Invalid habitats file" when fewer numbers can be read,
// also leaving the table as it was.
bool readHabitats(std::filesystem::path const& path, std::vector<vesk::EcoProfile>& habitats);

} // namespace ombrel
