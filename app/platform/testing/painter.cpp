/*
 * Draws a reference polygon through the surface's own painter, so the surface's clip applies. The
 * outline pen is at least 1 pixel wide, with mitred joins and square caps, and the fill is a solid
 * brush. Corners converts the points to QPoints and needs no heap allocation for up to eight
 * corners.
 */
#include "app/platform/testing/painter.h"

#include "app/platform/qt_surface.h"

#include <algorithm>
#include <array>
#include <vector>

namespace ombrel::platform::testing {

namespace {

// The corners as the painter takes them; small polygons (every face of the
// renderer) stay on the stack, so the timings compare drawing alone.
class Corners {
public:
    explicit Corners(std::span<Point const> points)
    {
        QPoint* out = small_.data();
        // More than eight corners go to the vector. data_ always points into this object's own
        // storage, so a copied Corners would point into its source.
        if (points.size() > small_.size()) {
            large_.resize(points.size());
            out = large_.data();
        }
        for (std::size_t i = 0; i < points.size(); ++i)
            out[i] = QPoint(points[i].x, points[i].y);
        data_ = out;
        count_ = static_cast<int>(points.size());
    }
    QPoint const* data() const { return data_; }
    int count() const { return count_; }

private:
    std::array<QPoint, 8> small_;
    std::vector<QPoint> large_;
    QPoint const* data_ = nullptr;
    int count_ = 0;
};

} // namespace

void painterPolygon(Surface& surface, std::span<Point const> points, Color fill, Color outline, int outlineWidth)
{
    if (points.empty())
        return;
    QPainter& painter = surface.impl().paint();
    QPen pen(QColor(outline.r, outline.g, outline.b));
    pen.setWidth(std::max(1, outlineWidth));
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    painter.setBrush(QColor(fill.r, fill.g, fill.b));
    Corners const corners(points);
    painter.drawPolygon(corners.data(), corners.count());
}

} // namespace ombrel::platform::testing
