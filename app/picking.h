#pragma once

#include "physics/vec3.h"

namespace ombrel {

// Unit direction of the ray through the client pixel (x, y), with the
// projection of the frame last drawn; the zero vector when it has no length.
vesk::Vec3 pickDirection(int x, int y);

// Selects the nearest live block (bones included) under the client pixel
// (x, y), or none.
void pick(int x, int y);

} // namespace ombrel
