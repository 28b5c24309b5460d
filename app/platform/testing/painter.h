#pragma once

// The toolkit's own painter drawing a filled, outlined polygon on a surface,
// as the surface drew its polygons before it had a rasteriser of its own:
// the reference the tests hold the rasteriser's pictures against and the
// benchmarks time it against. It keeps to the surface's clip rectangle.

#include "app/platform/records.h"
#include "app/platform/surface.h"

#include <span>

namespace ombrel::platform::testing {

void painterPolygon(Surface& surface, std::span<Point const> points, Color fill, Color outline, int outlineWidth = 1);

} // namespace ombrel::platform::testing
