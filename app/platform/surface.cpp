/*
 * Implements Surface on an RGB32 QImage that two writers share. A Qt painter, created only when
 * first needed, draws text and applies the clip. The raster functions fill and stroke straight
 * into the image's pixel buffer through Impl's Raster. blank() must end the painter before it
 * replaces the image, and setClip keeps both clips in step.
 */
#include "app/platform/qt_surface.h"

#include "app/platform/qt_font.h"
#include "app/platform/qt_text.h"

#include <QFontMetrics>

#include <algorithm>
#include <cstdint>

namespace ombrel::platform {

namespace {

QColor toQColor(Color color) { return QColor(color.r, color.g, color.b); }

std::uint32_t toPixel(Color color)
{
    // Raster pixels carry 0xff in the top byte, as RGB32 stores them; for example, rgb(1, 2, 3)
    // becomes 0xff010203.
    return 0xff000000u | std::uint32_t{color.r} << 16 | std::uint32_t{color.g} << 8 | color.b;
}

Rect whole(QImage const& image) { return {0, 0, image.width(), image.height()}; }

} // namespace

QPainter& Surface::Impl::paint()
{
    if (!painter) {
        painter = std::make_unique<QPainter>(&image);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setRenderHint(QPainter::TextAntialiasing, true);
        painter->setBackgroundMode(Qt::TransparentMode);
        // The painter writes where the image's pixels are now.
        raster.pixels = reinterpret_cast<std::uint32_t*>(image.bits());
    }
    return *painter;
}

void Surface::Impl::close() { painter.reset(); }

void Surface::Impl::blank(int width, int height)
{
    // The painter must end before the image it paints on is replaced.
    close();
    // Sizes below 1 become 1, so a request for 0 by -5 gives a 1 by 1 image.
    image = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    image.fill(Qt::black);
    // The stride is bytesPerLine / 4, counted in 32-bit pixels, and the clip goes back to the
    // whole image.
    raster = {reinterpret_cast<std::uint32_t*>(image.bits()), image.bytesPerLine() / 4, whole(image)};
}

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
        // Dropping the top byte leaves 0x00RRGGBB, the layout Pixels uses.
        for (int x = 0; x < result.width; ++x)
            out[x] = row[x] & 0x00ffffffu;
    }
    return result;
}

Surface::Surface(int width, int height) : impl_(std::make_unique<Impl>()) { impl_->blank(width, height); }

Surface::~Surface() = default;
Surface::Surface(Surface&&) noexcept = default;
Surface& Surface::operator=(Surface&&) noexcept = default;

Size Surface::size() const { return {impl_->image.width(), impl_->image.height()}; }

void Surface::resize(int width, int height) { impl_->blank(width, height); }

void Surface::fill(Rect rect, Color color) { fillRect(impl_->raster, rect, toPixel(color)); }

void Surface::polygon(std::span<Point const> points, Color fill, Color outline, int outlineWidth)
{
    drawPolygon(impl_->raster, points, toPixel(fill), toPixel(outline), outlineWidth);
}

void Surface::polygonOutline(std::span<Point const> points, Color outline, int outlineWidth)
{
    strokePolygon(impl_->raster, points, toPixel(outline), outlineWidth);
}

void Surface::line(Point from, Point to, Color color, int width)
{
    strokeLine(impl_->raster, from, to, toPixel(color), width);
}

void Surface::setClip(Rect rect)
{
    // Width and height are clamped at 0, so an inverted rectangle gives an empty Qt clip rather
    // than a negative size.
    QRect const clip(rect.left, rect.top, std::max(0, rect.right - rect.left), std::max(0, rect.bottom - rect.top));
    impl_->paint().setClipRect(clip, Qt::ReplaceClip);
    Rect const image = whole(impl_->image);
    // The raster clip is the request intersected with the image: (-5, 2, 50, 40) on a 30 by 30
    // image gives (0, 2, 30, 30). The result may be empty.
    impl_->raster.clip = {std::max(rect.left, image.left), std::max(rect.top, image.top),
                          std::min(rect.right, image.right), std::min(rect.bottom, image.bottom)};
}

void Surface::clearClip()
{
    // Without a painter there is no Qt clip to lift.
    if (impl_->painter)
        impl_->painter->setClipping(false);
    impl_->raster.clip = whole(impl_->image);
}

void Surface::text(int x, int y, std::u16string_view text, Color color, Font font)
{
    if (text.empty())
        return;
    QPainter& painter = impl_->paint();
    painter.setFont(toQFont(font));
    painter.setPen(toQColor(color));
    // Qt places text by its baseline, so adding the ascent puts the top of the line box at y.
    painter.drawText(x, y + painter.fontMetrics().ascent(), toQString(text));
}

Size Surface::measure(std::u16string_view text, Font font) const
{
    // Measured from the font alone, so measuring works on a const surface and never creates the
    // painter.
    QFontMetrics const metrics(toQFont(font));
    return {metrics.horizontalAdvance(toQString(text)), metrics.height()};
}

Color Surface::pixel(int x, int y) const
{
    QImage const& image = impl_->image;
    // Coordinates outside the image read as black, the default Color.
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return {};
    QRgb const value = reinterpret_cast<QRgb const*>(image.constScanLine(y))[x];
    return {static_cast<std::uint8_t>(qRed(value)), static_cast<std::uint8_t>(qGreen(value)),
            static_cast<std::uint8_t>(qBlue(value))};
}

Pixels Surface::pixels() const { return pixelsOf(impl_->image); }

} // namespace ombrel::platform
