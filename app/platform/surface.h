#pragma once

// A drawing surface over a 32-bit image: what the window hands its paint
// handler, and what tests draw on directly. Polygons and lines are not
// antialiased; text is, and it is placed by the top-left corner of its line
// box (not the baseline) on a transparent background. Drawing outside the
// surface or the clip rectangle is cut away.

#include "app/platform/font.h"
#include "app/platform/records.h"

#include <memory>
#include <span>
#include <string_view>

namespace ombrel::platform {

class Surface {
public:
    // A surface of at least 1 by 1 pixels, black.
    Surface(int width, int height);
    ~Surface();
    Surface(Surface&&) noexcept;
    Surface& operator=(Surface&&) noexcept;

    Size size() const;
    // New size (at least 1 by 1); the contents become black, the clip ends.
    void resize(int width, int height);

    void fill(Rect rect, Color color);
    // A filled polygon outlined with a solid pen of the given width (the
    // outline straddles the edges).
    void polygon(std::span<Point const> points, Color fill, Color outline, int outlineWidth = 1);
    // The outline only.
    void polygonOutline(std::span<Point const> points, Color outline, int outlineWidth = 1);
    // A solid line from one point to the other, both ends included.
    void line(Point from, Point to, Color color, int width = 1);

    // Later drawing stays inside the rectangle until clearClip.
    void setClip(Rect rect);
    void clearClip();

    // Draws the text with its top-left corner at (x, y).
    void text(int x, int y, std::u16string_view text, Color color, Font font);
    // Width of the text and height of its line box.
    Size measure(std::u16string_view text, Font font) const;

    Color pixel(int x, int y) const;
    Pixels pixels() const;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace ombrel::platform
