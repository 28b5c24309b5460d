#pragma once

// A drawing surface over a 32-bit image: what the window hands its paint
// handler, and what tests draw on directly. Drawing outside the surface or
// the clip rectangle is cut away. Text is antialiased and placed by the
// top-left corner of its line box (not the baseline) on a transparent
// background. Polygons and lines are not antialiased and follow one rule,
// on a grid where pixel (x, y) is the unit square from (x, y) to
// (x + 1, y + 1) and every corner lies on whole coordinates:
// - Fill: a pixel is filled when its centre lies inside the polygon, by the
//   even-odd rule (concave and self-crossing polygons alike). A centre
//   exactly on an edge counts when the inside lies to its left (right edges
//   take it, left edges do not) or, on a horizontal edge, below it; with
//   whole-number corners no centre lies on a horizontal edge. A polygon of
//   fewer than three corners fills nothing.
// - Line, 1 pixel: along its longer axis (x when |dx| >= |dy|, else y), at
//   every whole x from one end to the other, the pixel whose left side the
//   line crosses there: (x, floor(y(x))) with y(x) the line's exact height
//   at x; steeper lines swap the roles of x and y. Both ends are covered,
//   the result does not depend on the direction, and a line from a point to
//   itself covers that pixel.
// - Line, w pixels (w >= 2): the fill of the rectangle w wide centred on the
//   line and reaching w / 2 past either end, its corners taken to the
//   nearest 1/256 of a pixel; a point gives the w by w square around it.
//   At width 2 a horizontal line covers its own row and the row above, from
//   one pixel left of its left end to its right end; vertical lines alike.
// - Outline: the lines from each corner to the next and from the last to
//   the first. polygon() fills, then outlines over the fill.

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
    // A filled polygon outlined at the given width.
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
