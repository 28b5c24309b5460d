/*
 * Tests the software drawing surface: sizing, rectangle fills, filled and outlined polygons,
 * lines, clipping, text placement and pixel readback. Small helpers find the bounding box of ink
 * against a background, check that mismatched pixels lie on colour borders, and build random
 * convex polygons. Two randomized tests compare the surface against the testing painter and
 * against a larger unclipped surface. Pixels read back as packed 0xRRGGBB values in rows from the
 * top.
 */
#include "app/platform/surface.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "app/platform/testing/painter.h"

namespace {

namespace platform = ombrel::platform;
using platform::Color;
using platform::Point;
using platform::rgb;
using platform::Surface;

constexpr Color black = rgb(0, 0, 0);
constexpr Color white = rgb(255, 255, 255);

// Starts inverted, with left at INT_MAX and right at INT_MIN, so a box no pixel has widened
// reports empty. Unlike fill's rectangles, right and bottom here are inclusive.
struct Box {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN; // inclusive
    bool empty() const { return right < left; }
};

// The pixels that differ from the background.
Box inked(Surface const& surface, Color background)
{
    Box box;
    platform::Pixels const pixels = surface.pixels();
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.at(x, y) != background) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

TEST(Surface, StartsBlackAtLeastOnePixel)
{
    // Non-positive dimensions are raised to one pixel each, giving 1 by 1 for 0 by -3.
    Surface surface(0, -3);
    EXPECT_EQ(surface.size(), (platform::Size{1, 1}));
    surface.resize(40, 30);
    EXPECT_EQ(surface.size(), (platform::Size{40, 30}));
    // Growing the surface leaves every pixel black, including the new area.
    EXPECT_TRUE(inked(surface, black).empty());
}

TEST(Surface, FillExcludesRightAndBottomEdges)
{
    Surface surface(20, 20);
    // Rectangles are {left, top, right, bottom} with right and bottom exclusive: {5, 6, 10, 12}
    // covers x 5 to 9 and y 6 to 11.
    surface.fill({5, 6, 10, 12}, rgb(12, 23, 29));
    EXPECT_EQ(surface.pixel(5, 6), rgb(12, 23, 29));
    EXPECT_EQ(surface.pixel(9, 11), rgb(12, 23, 29));
    EXPECT_EQ(surface.pixel(10, 11), black);
    EXPECT_EQ(surface.pixel(9, 12), black);
    EXPECT_EQ(surface.pixel(4, 6), black);
    Box const box = inked(surface, black);
    EXPECT_EQ(std::tie(box.left, box.top, box.right, box.bottom), std::make_tuple(5, 6, 9, 11));
    // Empty and inverted rectangles draw nothing.
    surface.fill({8, 8, 8, 15}, white);
    surface.fill({15, 15, 10, 10}, white);
    EXPECT_EQ(inked(surface, black).right, 9);
}

TEST(Surface, FilledPolygonIsNotAntialiased)
{
    Surface surface(120, 120);
    Color const face = rgb(17, 51, 140);
    std::array<Point, 3> const triangle{{{10, 10}, {110, 30}, {40, 100}}};
    // With the outline in the fill colour only one new colour can appear.
    surface.polygon(triangle, face, face);
    EXPECT_EQ(surface.pixel(50, 40), face);
    EXPECT_EQ(surface.pixel(100, 100), black);
    std::set<std::uint32_t> colours;
    for (std::uint32_t pixel : surface.pixels().rgb)
        colours.insert(pixel);
    // Exactly two distinct values may remain: black and 0x11338c, which is rgb(17, 51, 140)
    // packed.
    EXPECT_EQ(colours, (std::set<std::uint32_t>{0x000000u, 0x11338cu})) << "no blended edge pixels";
}

TEST(Surface, OutlineStraddlesTheEdgesWithItsWidth)
{
    Color const face = rgb(70, 120, 200);
    Color const selection = rgb(174, 223, 132);
    std::array<Point, 4> const square{{{20, 20}, {80, 20}, {80, 80}, {20, 80}}};

    Surface thin(100, 100);
    // A 1-pixel outline lies on the edge pixels themselves (x 20 and 80, y 20). The face starts at
    // x 21, and nothing is drawn outside.
    thin.polygon(square, face, selection, 1);
    EXPECT_EQ(thin.pixel(50, 50), face);
    EXPECT_EQ(thin.pixel(20, 50), selection);
    EXPECT_EQ(thin.pixel(80, 50), selection);
    EXPECT_EQ(thin.pixel(50, 20), selection);
    EXPECT_EQ(thin.pixel(21, 50), face);
    EXPECT_EQ(thin.pixel(19, 50), black);
    EXPECT_EQ(thin.pixel(81, 50), black);

    Surface thick(100, 100);
    // A 2-pixel outline straddles the left edge at x 20, so exactly two selection-coloured columns
    // appear between x 15 and 25.
    thick.polygon(square, face, selection, 2);
    EXPECT_EQ(thick.pixel(50, 50), face);
    int outlineColumns = 0;
    for (int x = 15; x < 26; ++x)
        outlineColumns += thick.pixel(x, 50) == selection;
    EXPECT_EQ(outlineColumns, 2);

    Surface hollow(100, 100);
    // polygonOutline draws only the edges, so the interior stays black.
    hollow.polygonOutline(square, selection, 1);
    EXPECT_EQ(hollow.pixel(50, 50), black);
    EXPECT_EQ(hollow.pixel(20, 50), selection);
}

// A pixel on the border of a colour: one of its eight neighbours differs.
bool edgePixel(platform::Pixels const& pixels, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int const nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < pixels.width && ny < pixels.height && pixels.at(nx, ny) != pixels.at(x, y))
                return true;
        }
    return false;
}

// Pixels that differ between two pictures of the same drawing; each must lie
// on a border in one of them.
int differences(platform::Pixels const& ours, platform::Pixels const& painter)
{
    // Any mismatch away from a border in both pictures fails the test at that pixel; the count
    // feeds the overall ratio check.
    int count = 0;
    for (int y = 0; y < ours.height; ++y)
        for (int x = 0; x < ours.width; ++x)
            if (ours.at(x, y) != painter.at(x, y)) {
                ++count;
                EXPECT_TRUE(edgePixel(ours, x, y) || edgePixel(painter, x, y)) << "interior pixel " << x << ", " << y;
            }
    return count;
}

int inkedCount(platform::Pixels const& pixels, Color background)
{
    int count = 0;
    for (std::uint32_t const p : pixels.rgb)
        count += p != (std::uint32_t{background.r} << 16 | std::uint32_t{background.g} << 8 | background.b);
    return count;
}

// Convex polygons from a pixel to a few dozen across, as the renderer's
// faces are: corners on an ellipse in angle order, truncated to pixels.
std::vector<Point> convexPolygon(std::mt19937& random, int size, Point centre)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // random() % 6 gives 0 to 5, so the polygon has 3 to 8 corners.
    int const corners = 3 + static_cast<int>(random() % 6);
    std::vector<double> angles;
    for (int i = 0; i < corners; ++i)
        angles.push_back(unit(random) * 2 * std::numbers::pi);
    // Sorting the angles puts the corners in order around the ellipse.
    std::sort(angles.begin(), angles.end());
    // Each radius is between 0.2 and 1.0 times size. The ellipse is then rotated by an angle in
    // [0, π).
    double const rx = size * (0.2 + 0.8 * unit(random)), ry = size * (0.2 + 0.8 * unit(random));
    double const turn = unit(random) * std::numbers::pi;
    std::vector<Point> points;
    for (double a : angles) {
        double const x = rx * std::cos(a), y = ry * std::sin(a);
        // static_cast truncates toward zero, so corners left or above the origin round toward it,
        // unlike those on the other side.
        points.push_back({static_cast<int>(centre.x + x * std::cos(turn) - y * std::sin(turn)),
                          static_cast<int>(centre.y + x * std::sin(turn) + y * std::cos(turn))});
    }
    return points;
}

// The renderer's faces (outline in the fill's colour) and its selection
// outline (2 pixels in another colour), against the painter: the same
// interior, differences only along the edges, and few of them.
TEST(Surface, PolygonsMatchThePainterButAlongTheirEdges)
{
    Color const background = rgb(16, 32, 39), face = rgb(17, 51, 140), selection = rgb(174, 223, 132);
    // A fixed seed makes the 3000 random polygons the same on every run.
    std::mt19937 random(2024);
    for (int outlineWidth : {1, 2}) {
        SCOPED_TRACE(outlineWidth);
        // Width 1 uses the face colour, like the renderer's faces. Width 2 uses the selection
        // colour, like its selection outline.
        Color const outline = outlineWidth == 1 ? face : selection;
        Surface ours(64, 64), painter(64, 64);
        long differing = 0, inked = 0;
        for (int trial = 0; trial < 3000; ++trial) {
            // Every third trial makes a tiny polygon of size 1 to 4; the others range from 2 to
            // 29.
            int const size = trial % 3 == 0 ? 1 + static_cast<int>(random() % 4) : 2 + static_cast<int>(random() % 28);
            std::vector<Point> const points = convexPolygon(random, size, {32, 32});
            // Both surfaces are cleared each trial, while the differing and inked totals build up
            // across trials.
            ours.fill({0, 0, 64, 64}, background);
            painter.fill({0, 0, 64, 64}, background);
            ours.polygon(points, face, outline, outlineWidth);
            platform::testing::painterPolygon(painter, points, face, outline, outlineWidth);
            platform::Pixels const a = ours.pixels(), b = painter.pixels();
            differing += differences(a, b);
            inked += inkedCount(b, background);
            // Ends at the first failed check instead of repeating failures for the remaining
            // trials.
            if (HasFailure())
                return;
        }
        // Fewer than one in forty of the painter's inked pixels may differ; for example, 40000
        // inked pixels allow at most 999 differences.
        EXPECT_LT(differing, inked / 40) << differing << " of " << inked << " pixels differ";
    }
}

// Shapes crossing the clip rectangle and the surface's border are those
// drawn whole on a larger surface, cut.
TEST(Surface, ClipAndBorderCutWithoutChangingThePicture)
{
    Color const background = rgb(0, 0, 0), ink = rgb(200, 120, 40), edge = rgb(90, 200, 250);
    platform::Rect const clip{10, 8, 50, 40};
    // Centres from -30 to 110 with radii up to 64, plus up to 2 pixels of outline, reach from
    // about -96 to 176. Shifted by 100, that is 4 to 276, inside the 300 by 300 surface, so the
    // whole picture is never cut.
    int const offset = 100;
    std::mt19937 random(77);
    std::uniform_int_distribution<int> place(-30, 110);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<Point> const shape =
            convexPolygon(random, 5 + static_cast<int>(random() % 60), {place(random), place(random)});
        std::vector<Point> moved;
        for (Point p : shape)
            moved.push_back({p.x + offset, p.y + offset});
        // Odd and even trials alternate between widths 1 and 2.
        int const width = 1 + trial % 2;
        Surface cut(80, 60), whole(300, 300);
        cut.setClip(clip);
        cut.polygon(shape, ink, edge, width);
        // Draws a line over the first edge as well, so line clipping is checked alongside
        // polygons.
        cut.line(shape[0], shape[1], edge, width);
        whole.polygon(moved, ink, edge, width);
        whole.line(moved[0], moved[1], edge, width);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                // The clip's right and bottom are exclusive, as with fill.
                bool const inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                ASSERT_EQ(cut.pixel(x, y), inside ? whole.pixel(x + offset, y + offset) : background) << x << ", " << y;
            }
    }
}

TEST(Surface, LinesCoverBothEndsWithoutBlending)
{
    Surface surface(100, 100);
    Color const grid = rgb(55, 77, 72);
    // A horizontal line covers both end columns, 10 and 60, and only row 10.
    surface.line({10, 10}, {60, 10}, grid);
    for (int x = 10; x <= 60; ++x)
        ASSERT_EQ(surface.pixel(x, 10), grid) << x;
    EXPECT_EQ(surface.pixel(9, 10), black);
    EXPECT_EQ(surface.pixel(61, 10), black);
    EXPECT_EQ(surface.pixel(30, 11), black);
    EXPECT_EQ(surface.pixel(30, 9), black);

    surface.line({10, 20}, {90, 90}, grid);
    std::set<std::uint32_t> colours;
    for (std::uint32_t pixel : surface.pixels().rgb)
        colours.insert(pixel);
    // A diagonal line adds just its own colour to the black, so no blended pixels appear.
    EXPECT_EQ(colours.size(), 2u);
    EXPECT_EQ(surface.pixel(10, 20), grid);
    EXPECT_EQ(surface.pixel(90, 90), grid);
}

TEST(Surface, ClipKeepsDrawingInsideUntilCleared)
{
    Surface surface(200, 200);
    // After setClip, a full-surface fill only reaches x 50 to 149 and y 60 to 159, and the line at
    // y 100 is cut at the same columns.
    surface.setClip({50, 60, 150, 160});
    surface.fill({0, 0, 200, 200}, white);
    surface.line({0, 100}, {199, 100}, rgb(255, 0, 0));
    Box const box = inked(surface, black);
    EXPECT_EQ(std::tie(box.left, box.top, box.right, box.bottom), std::make_tuple(50, 60, 149, 159));
    EXPECT_EQ(surface.pixel(49, 100), black);
    EXPECT_EQ(surface.pixel(150, 100), black);
    EXPECT_EQ(surface.pixel(100, 100), rgb(255, 0, 0));

    // clearClip restores drawing over the whole surface, including the corner outside the old
    // clip.
    surface.clearClip();
    surface.fill({0, 0, 10, 10}, white);
    EXPECT_EQ(surface.pixel(0, 0), white);
}

TEST(Surface, TextIsPlacedByItsTopLeftCorner)
{
    platform::Font const font{16, 400};
    for (std::u16string_view text : {std::u16string_view(u"HABITAT 01"), std::u16string_view(u"演化试验场")}) {
        Surface surface(300, 100);
        // text's x and y give the top-left of the line box, not the baseline.
        surface.text(40, 30, text, white, font);
        platform::Size const size = surface.measure(text, font);
        Box const box = inked(surface, black);
        ASSERT_FALSE(box.empty()) << "the glyphs were drawn";
        // The ink lies inside the line box that starts at (40, 30). Placing
        // the baseline at y = 30 would put most of it above.
        EXPECT_GE(box.top, 30);
        EXPECT_LE(box.top, 30 + size.height / 2);
        EXPECT_LT(box.bottom, 30 + size.height);
        EXPECT_GE(box.left, 40);
        // The first ink may start up to three pixels right of x, allowing for the glyph's side
        // bearing.
        EXPECT_LE(box.left, 43);
        EXPECT_LE(box.right, 40 + size.width);
        // Both strings, ten Latin or five CJK characters, must measure more than four times the
        // 16-pixel size.
        EXPECT_GT(size.width, 16 * 4);
        EXPECT_GE(size.height, 16);
    }
}

TEST(Surface, TextBackgroundIsTransparent)
{
    Surface surface(200, 60);
    Color const panel = rgb(21, 37, 44);
    surface.fill({0, 0, 200, 60}, panel);
    surface.text(10, 10, u"成功复制图鉴", rgb(224, 237, 231), {16, 400});
    // The start pixel and its diagonal neighbour keep the panel colour, so text paints no
    // background box.
    EXPECT_EQ(surface.pixel(10, 10), panel);
    EXPECT_EQ(surface.pixel(11, 11), panel);
    Box const box = inked(surface, panel);
    EXPECT_FALSE(box.empty());
    // Larger and bolder text is larger.
    EXPECT_GT(surface.measure(u"VESK / OMBREL", {28, 600}).width, surface.measure(u"VESK / OMBREL", {16, 400}).width);
    // An empty string measures zero width.
    EXPECT_EQ(surface.measure(u"", {16, 400}).width, 0);
}

TEST(Surface, PixelsReadBackRowsTopDown)
{
    Surface surface(3, 2);
    // Fills only pixel (2, 1). In a 3-wide surface read row by row from the top, that is index 1 ×
    // 3 + 2 = 5.
    surface.fill({2, 1, 3, 2}, rgb(1, 2, 3));
    platform::Pixels const pixels = surface.pixels();
    ASSERT_EQ(pixels.rgb.size(), 6u);
    EXPECT_EQ(pixels.rgb[5], 0x00010203u);
    EXPECT_EQ(pixels.at(2, 1), rgb(1, 2, 3));
    EXPECT_EQ(pixels.rgb[0], 0u);
    // Reads outside the surface return black instead of failing.
    EXPECT_EQ(surface.pixel(-1, 0), black);
    EXPECT_EQ(surface.pixel(3, 0), black);
}

} // namespace
