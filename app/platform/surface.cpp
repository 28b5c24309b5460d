#include "app/platform/qt_surface.h"

#include "app/platform/qt_font.h"
#include "app/platform/qt_text.h"

#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <vector>

namespace ombrel::platform {

namespace {

QColor toQColor(Color color) { return QColor(color.r, color.g, color.b); }

QImage blankImage(int width, int height)
{
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// The corners as the painter takes them; small polygons (every face of the
// renderer) stay on the stack.
class Corners {
public:
    explicit Corners(std::span<Point const> points)
    {
        QPoint* out = small_.data();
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

QPen solidPen(Color color, int width)
{
    QPen pen(toQColor(color));
    pen.setWidth(std::max(1, width));
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

} // namespace

QPainter& Surface::Impl::paint()
{
    if (!painter) {
        painter = std::make_unique<QPainter>(&image);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setRenderHint(QPainter::TextAntialiasing, true);
        painter->setBackgroundMode(Qt::TransparentMode);
    }
    return *painter;
}

void Surface::Impl::close() { painter.reset(); }

Pixels pixelsOf(QImage const& source)
{
    QImage const image = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    Pixels result;
    result.width = image.width();
    result.height = image.height();
    result.rgb.resize(static_cast<std::size_t>(result.width) * static_cast<std::size_t>(result.height));
    for (int y = 0; y < result.height; ++y) {
        auto const* row = reinterpret_cast<QRgb const*>(image.constScanLine(y));
        std::uint32_t* out = result.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(result.width);
        for (int x = 0; x < result.width; ++x)
            out[x] = row[x] & 0x00ffffffu;
    }
    return result;
}

Surface::Surface(int width, int height) : impl_(std::make_unique<Impl>()) { impl_->image = blankImage(width, height); }

Surface::~Surface() = default;
Surface::Surface(Surface&&) noexcept = default;
Surface& Surface::operator=(Surface&&) noexcept = default;

Size Surface::size() const { return {impl_->image.width(), impl_->image.height()}; }

void Surface::resize(int width, int height)
{
    impl_->close();
    impl_->image = blankImage(width, height);
}

void Surface::fill(Rect rect, Color color)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    impl_->paint().fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                            toQColor(color));
}

void Surface::polygon(std::span<Point const> points, Color fill, Color outline, int outlineWidth)
{
    if (points.empty())
        return;
    QPainter& painter = impl_->paint();
    painter.setPen(solidPen(outline, outlineWidth));
    painter.setBrush(toQColor(fill));
    Corners const corners(points);
    painter.drawPolygon(corners.data(), corners.count());
}

void Surface::polygonOutline(std::span<Point const> points, Color outline, int outlineWidth)
{
    if (points.empty())
        return;
    QPainter& painter = impl_->paint();
    painter.setPen(solidPen(outline, outlineWidth));
    painter.setBrush(Qt::NoBrush);
    Corners const corners(points);
    painter.drawPolygon(corners.data(), corners.count());
}

void Surface::line(Point from, Point to, Color color, int width)
{
    QPainter& painter = impl_->paint();
    painter.setPen(solidPen(color, width));
    painter.drawLine(from.x, from.y, to.x, to.y);
}

void Surface::setClip(Rect rect)
{
    QRect const clip(rect.left, rect.top, std::max(0, rect.right - rect.left), std::max(0, rect.bottom - rect.top));
    impl_->paint().setClipRect(clip, Qt::ReplaceClip);
}

void Surface::clearClip()
{
    if (impl_->painter)
        impl_->painter->setClipping(false);
}

void Surface::text(int x, int y, std::u16string_view text, Color color, Font font)
{
    if (text.empty())
        return;
    QPainter& painter = impl_->paint();
    painter.setFont(toQFont(font));
    painter.setPen(toQColor(color));
    painter.drawText(x, y + painter.fontMetrics().ascent(), toQString(text));
}

Size Surface::measure(std::u16string_view text, Font font) const
{
    QFontMetrics const metrics(toQFont(font));
    return {metrics.horizontalAdvance(toQString(text)), metrics.height()};
}

Color Surface::pixel(int x, int y) const
{
    QImage const& image = impl_->image;
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return {};
    QRgb const value = reinterpret_cast<QRgb const*>(image.constScanLine(y))[x];
    return {static_cast<std::uint8_t>(qRed(value)), static_cast<std::uint8_t>(qGreen(value)),
            static_cast<std::uint8_t>(qBlue(value))};
}

Pixels Surface::pixels() const { return pixelsOf(impl_->image); }

} // namespace ombrel::platform
