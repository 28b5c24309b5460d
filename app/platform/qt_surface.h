#pragma once

// Inside the layer only: a surface's image and its painter.

#include "app/platform/surface.h"

#include <QImage>
#include <QPainter>

#include <memory>

namespace ombrel::platform {

struct Surface::Impl {
    QImage image;
    std::unique_ptr<QPainter> painter;

    // The painter stays open between calls: opening one per primitive would
    // cost more than the primitive.
    QPainter& paint();
    void close();
};

// Pixels of an image as the layer's record (0x00RRGGBB, rows top-down).
Pixels pixelsOf(QImage const& image);

} // namespace ombrel::platform
