#pragma once

#include "app/platform/surface.h"

namespace ombrel {

// Draws the whole client area: backgrounds, title, viewport, panel texts,
// figures, the information line and the status bar. The child controls are
// drawn over it by the platform. Needs the controller; without one it draws
// nothing.
void paint(platform::Surface& surface);

} // namespace ombrel
