#pragma once

// Inside the layer only: a surface's image and its painter.

#include "app/platform/raster.h"
#include "app/platform/surface.h"

#include <QImage>
#include <QPainter>

#include <memory>

namespace ombrel::platform {

struct Surface::Impl {
    QImage image;
    std::unique_ptr<QPainter> painter;
    // The image's pixels and the painter's clip (within the image) for the
    // rasteriser, kept at hand: polygons come by the thousand.
    Raster raster;

    // The painter stays open between calls: opening one per primitive would
    // cost more than the primitive.
    QPainter& paint();
    void close();
    // A new black image, without a clip.
    void blank(int width, int height);
};

// Pixels of an image as the layer's record (0x00RRGGBB, rows top-down).
Pixels pixelsOf(QImage const& image);

} // namespace ombrel::platform
