#pragma once

namespace ombrel {

// Rebuilds the species list from the catalogue, one row per species
// ("<id without species->  / <blocks> 块 / <replications> 次"), keeps the
// selected row (clamped to the last; the first when none) and sets
// selectedSpecies; -1 for an empty catalogue. Runs every second on the atlas
// page, so an unchanged list is left alone (its scroll position too).
void refreshList();

} // namespace ombrel
