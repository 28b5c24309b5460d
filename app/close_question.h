#pragma once

namespace ombrel {

// The user asks to close the window: offers to save a non-empty atlas
// first. The window is destroyed unless the user cancels or the save fails.
// Never lets an error escape.
void closeQuestion();

} // namespace ombrel
