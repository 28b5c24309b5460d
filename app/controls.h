#pragma once

namespace ombrel {

// Creates the child controls of the main window in their table order and
// collects their handles into the state.
void createControls();
// Shows the atlas page (true) or the parameter page (false).
void mode(bool atlas);
// Writes the controller's settings into the parameter rows.
void syncSettings();
// Rebuilds the species list from the catalogue and sets selectedSpecies.
void refreshList();

} // namespace ombrel
