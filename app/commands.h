#pragma once

namespace ombrel {

// Runs one command, named by its control id (buttons, and the space and
// Home keys). Never lets an error escape.
void action(int id);

} // namespace ombrel
