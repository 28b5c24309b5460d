#pragma once

// Flat polygons and lines written straight into a 32-bit image, by the
// rule surface.h states. No toolkit here: a surface hands over its image's
// pixels and the rectangle drawing may touch.

#include "app/platform/records.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace ombrel::platform {

struct Raster {
    std::uint32_t* pixels = nullptr; // row 0, pixel 0
    std::ptrdiff_t stride = 0;       // pixels from one row to the next
    Rect clip;                       // inside the image; drawing stays in it
};

// The pixels of the rectangle (right and bottom edges excluded).
void fillRect(Raster const& raster, Rect rect, std::uint32_t color);
void fillPolygon(Raster const& raster, std::span<Point const> points, std::uint32_t color);
// The lines between successive corners, the last back to the first.
void strokePolygon(Raster const& raster, std::span<Point const> points, std::uint32_t color, int width);
// The fill, then the outline over it.
void drawPolygon(Raster const& raster, std::span<Point const> points, std::uint32_t fill, std::uint32_t outline,
                 int width);
void strokeLine(Raster const& raster, Point from, Point to, std::uint32_t color, int width);

} // namespace ombrel::platform
