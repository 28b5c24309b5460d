#pragma once

namespace ombrel {

// Shows the atlas page (true: species list and its buttons, the list
// rebuilt) or the parameter page (false: the rows of `parameterPage` and the
// form's buttons). The keyboard focus goes to the main window.
void mode(bool atlas);

} // namespace ombrel
