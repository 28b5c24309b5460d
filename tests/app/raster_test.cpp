/*
 * Checks the polygon and line rasteriser against its pixel rule in three ways: a table of small
 * shapes drawn as pictures, 3000 random shapes compared pixel by pixel with an exact reference,
 * and shapes whose corners sit at the ends of the int range. drawn turns a pixel buffer into rows
 * of '#' and '.', so each table entry reads as its expected picture. The reference functions
 * filled and onLine compute in 128-bit integers, so they stay exact where 64-bit products would
 * overflow.
 */
#include "app/platform/raster.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

namespace platform = ombrel::platform;
using platform::Point;
using platform::Rect;

// Chooses whether drawn calls fillPolygon, strokePolygon or strokeLine.
enum class Draw { Fill, Outline, Line };

struct Case {
    char const* name;
    Draw draw;
    std::vector<Point> points; // a line's two ends
    // Line width in pixels, used by Outline and Line only.
    int width;
    // Only pixels inside the clip may change.
    Rect clip;
    // The picture also fixes the buffer's size in drawn.
    std::vector<std::string> picture; // '#' drawn, '.' untouched
};

// The whole 12 by 10 surface, used as a clip.
constexpr Rect whole{0, 0, 12, 10};

std::vector<std::string> drawn(Case const& c)
{
    // Width and height come from the expected picture, so every row of it must have the same
    // length.
    int const w = static_cast<int>(c.picture[0].size()), h = static_cast<int>(c.picture.size());
    // Zero means untouched; every draw call paints colour 1.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h), 0);
    // The row stride is w, so pixel (x, y) sits at index y * w + x.
    platform::Raster const raster{pixels.data(), w, c.clip};
    switch (c.draw) {
    case Draw::Fill: platform::fillPolygon(raster, c.points, 1); break;
    case Draw::Outline: platform::strokePolygon(raster, c.points, 1, c.width); break;
    case Draw::Line: platform::strokeLine(raster, c.points[0], c.points[1], 1, c.width); break;
    }
    std::vector<std::string> picture(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '.'));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pixels[static_cast<std::size_t>(y * w + x)] != 0)
                picture[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
    return picture;
}

// With corners (2, 2) to (8, 6), the fill covers x 2..7 and y 2..5, and the outline adds column 8
// and row 6.
std::vector<Point> const rectangle{{2, 2}, {8, 2}, {8, 6}, {2, 6}};
// Two triangles that meet only at (5, 5), where the two slanted edges cross.
std::vector<Point> const bowTie{{1, 1}, {5, 5}, {9, 1}, {9, 9}, {5, 5}, {1, 9}}; // touches itself at (5, 5)

// The rule of surface.h, case by case.
TEST(Raster, EdgeRuleTable)
{
    Case const cases[] = {
        {"rectangle: fill takes the left and top edges, not the right and bottom", Draw::Fill, rectangle, 1, whole,
         {"............",
          "............",
          "..######....",
          "..######....",
          "..######....",
          "..######....",
          "............",
          "............",
          "............",
          "............"}},
        {"rectangle: the outline covers both ends of every side", Draw::Outline, rectangle, 1, whole,
         {"............",
          "............",
          "..#######...",
          "..#.....#...",
          "..#.....#...",
          "..#.....#...",
          "..#######...",
          "............",
          "............",
          "............"}},
        {"rectangle: a 2-pixel outline reaches one pixel left and up", Draw::Outline, rectangle, 2, whole,
         {"............",
          ".########...",
          ".########...",
          ".##....##...",
          ".##....##...",
          ".########...",
          ".########...",
          "............",
          "............",
          "............"}},
        {"one-pixel-wide sliver", Draw::Fill, {{3, 1}, {4, 1}, {4, 8}, {3, 8}}, 1, whole,
         {"............",
          "...#........",
          "...#........",
          "...#........",
          "...#........",
          "...#........",
          "...#........",
          "...#........",
          "............",
          "............"}},
        {"a centre exactly on a right edge is filled", Draw::Fill, {{1, 3}, {10, 3}, {1, 4}}, 1, whole,
         {"............",
          "............",
          "............",
          ".#####......",
          "............",
          "............",
          "............",
          "............",
          "............",
          "............"}},
        {"a centre exactly on a left edge is not", Draw::Fill, {{10, 3}, {1, 3}, {10, 4}}, 1, whole,
         {"............",
          "............",
          "............",
          "......####..",
          "............",
          "............",
          "............",
          "............",
          "............",
          "............"}},
        {"shallow line: the row of the line's height at each whole x, rounded down", Draw::Line, {{1, 1}, {9, 4}},
         1, whole,
         {"............",
          ".###........",
          "....###.....",
          ".......##...",
          ".........#..",
          "............",
          "............",
          "............",
          "............",
          "............"}},
        {"the same line drawn the other way", Draw::Line, {{9, 4}, {1, 1}}, 1, whole,
         {"............",
          ".###........",
          "....###.....",
          ".......##...",
          ".........#..",
          "............",
          "............",
          "............",
          "............",
          "............"}},
        {"steep line: x and y swap roles", Draw::Line, {{2, 1}, {5, 8}}, 1, whole,
         {"............",
          "..#.........",
          "..#.........",
          "..#.........",
          "...#........",
          "...#........",
          "....#.......",
          "....#.......",
          ".....#......",
          "............"}},
        {"a 2-pixel line", Draw::Line, {{2, 3}, {8, 3}}, 2, whole,
         {"............",
          "............",
          ".########...",
          ".########...",
          "............",
          "............",
          "............",
          "............",
          "............",
          "............"}},
        {"repeated points: the outline is the point", Draw::Outline, {{4, 4}, {4, 4}, {4, 4}}, 1, whole,
         {"............",
          "............",
          "............",
          "............",
          "....#.......",
          "............",
          "............",
          "............",
          "............",
          "............"}},
        {"repeated points, 2 pixels: the square around the point", Draw::Outline, {{4, 4}, {4, 4}, {4, 4}}, 2, whole,
         {"............",
          "............",
          "............",
          "...##.......",
          "...##.......",
          "............",
          "............",
          "............",
          "............",
          "............"}},
        {"repeated points: nothing to fill", Draw::Fill, {{4, 4}, {4, 4}, {4, 4}}, 1, whole,
         {"............",
          "............",
          "............",
          "............",
          "............",
          "............",
          "............",
          "............",
          "............",
          "............"}},
        {"self-touching outline", Draw::Outline, bowTie, 1, whole,
         {"............",
          ".#.......#..",
          ".##.....##..",
          ".#.#...#.#..",
          ".#..#.#..#..",
          ".#...#...#..",
          ".#..#.#..#..",
          ".#.#...#.#..",
          ".##.....##..",
          ".#.......#.."}},
        {"self-touching polygon: both halves filled, ties to the right edges", Draw::Fill, bowTie, 1, whole,
         {"............",
          ".#..........",
          ".##.....#...",
          ".###...##...",
          ".####.###...",
          ".####.###...",
          ".###...##...",
          ".##.....#...",
          ".#..........",
          "............"}},
        {"corners outside the clip", Draw::Fill, {{-5, -5}, {20, -5}, {20, 4}, {-5, 4}}, 1, {3, 1, 9, 7},
         {"............",
          "...######...",
          "...######...",
          "...######...",
          "............",
          "............",
          "............",
          "............",
          "............",
          "............"}},
        {"outline with corners beyond the surface", Draw::Outline, {{-3, 2}, {6, 2}, {6, 30}, {-3, 30}}, 1, whole,
         {"............",
          "............",
          "#######.....",
          "......#.....",
          "......#.....",
          "......#.....",
          "......#.....",
          "......#.....",
          "......#.....",
          "......#....."}},
        {"an empty clip draws nothing", Draw::Line, {{0, 5}, {11, 5}}, 1, {6, 0, 6, 10},
         {"............",
          "............",
          "............",
          "............",
          "............",
          "............",
          "............",
          "............",
          "............",
          "............"}},
    };
    // SCOPED_TRACE names the case in any failure message.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drawn(c), c.picture);
    }
}

// The rule of surface.h in its own words, one pixel at a time and exactly
// (in 128 bits): the centre (x + 1/2, y + 1/2) lies strictly right of an
// edge's crossing of its row when (2x + 1 - 2 a.x) dy > (2y + 1 - 2 a.y) dx,
// a.y < b.y; an odd count of such edges puts it inside.
bool filled(std::vector<Point> const& points, int x, int y)
{
    bool in = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Edges run from each point to the next, and the last one closes back to the first.
        Point a = points[i], b = points[(i + 1) % points.size()];
        // Horizontal edges cross no row centre and are skipped.
        if (a.y == b.y)
            continue;
        // Ordering the ends by y makes dy positive, so multiplying the inequality by 2 dy keeps
        // its direction.
        if (a.y > b.y)
            std::swap(a, b);
        // Corners can lie about 2^32 apart, and the product of two such differences passes 64
        // bits; __int128 holds it.
        __int128 const dx = __int128{b.x} - a.x, dy = __int128{b.y} - a.y;
        __int128 const across = 2 * __int128{x} + 1 - 2 * __int128{a.x}, down = 2 * __int128{y} + 1 - 2 * __int128{a.y};
        // Rows are taken half-open, from a.y up to but not including b.y, and a centre exactly on
        // the edge fails the strict test. For the rectangle, pixel (8, 3) gives across 13 > 0
        // against the left edge and 1 > 0 against the right edge: an even count, so it stays out.
        // Pixel (7, 3) gives -1 against the right edge, so it is in.
        if (y >= a.y && y < b.y && across * dy > down * dx)
            in = !in;
    }
    return in;
}

// At each whole x between the ends (y for steep lines), floor of the
// line's height there.
bool onLine(Point a, Point b, int x, int y)
{
    // Steep means |dy| > |dx|, so a 45° line steps in x. The 64-bit differences avoid int overflow
    // at the ends of the range.
    bool const steep = std::abs(std::int64_t{b.y} - a.y) > std::abs(std::int64_t{b.x} - a.x);
    // u is the axis that steps one pixel at a time, and v is computed from it.
    __int128 u = steep ? y : x, v = steep ? x : y;
    __int128 u0 = steep ? a.y : a.x, v0 = steep ? a.x : a.y, u1 = steep ? b.y : b.x, v1 = steep ? b.x : b.y;
    // Swapping the ends so that u0 <= u1 leaves the pixel set unchanged, which the table's
    // reversed line confirms.
    if (u1 < u0) {
        std::swap(u0, u1);
        std::swap(v0, v1);
    }
    // No pixel before the first end or after the last one along u lies on the line.
    if (u < u0 || u > u1)
        return false;
    // Equal u at both ends happens only when both ends are the same point, which gives one pixel.
    if (u0 == u1)
        return v == v0;
    // v - v0 == floor((u - u0)(v1 - v0) / (u1 - u0)), the denominator positive
    __int128 const n = (u - u0) * (v1 - v0), d = u1 - u0;
    // The two inequalities give floor division with a positive denominator, rounding down even
    // when n is negative. From (1, 1) to (9, 4), at x = 4 n = 3 × 3 = 9 and d = 8, so v - v0 = 1
    // and only y = 2 matches.
    return (v - v0) * d <= n && n < (v - v0 + 1) * d;
}

// Random polygons (concave and self-crossing ones among them) filled and
// outlined, and lines, across the image's border and a clip rectangle, some
// with corners far outside: every pixel as the rule says, none outside the
// clip.
TEST(Raster, RandomShapesFollowTheRuleToThePixel)
{
    // Near coordinates from -12 to 52 reach past every side of this 40 by 32 image.
    int const w = 40, h = 32;
    std::mt19937 random(11);
    // far reaches ±1.5e9, so differences approach 3e9, beyond the range of int.
    std::uniform_int_distribution<int> near(-12, 52), corners(1, 8), far(-1'500'000'000, 1'500'000'000);
    std::vector<std::uint32_t> pixels(w * h);
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<Point> points(static_cast<std::size_t>(corners(random)));
        for (Point& p : points)
            p = trial % 10 == 9 && random() % 2 ? Point{far(random), far(random)} : Point{near(random), near(random)};
        Rect clip{0, 0, w, h};
        // Odd trials use a random clip of at least one pixel that lies inside the image; even
        // trials clip to the whole image.
        if (trial % 2) {
            int const left = static_cast<int>(random() % 20), top = static_cast<int>(random() % 16);
            clip = {left, top, left + 1 + static_cast<int>(random() % 20), top + 1 + static_cast<int>(random() % 16)};
        }
        platform::Raster const raster{pixels.data(), w, clip};
        // The buffer is shared across trials and cleared before each one.
        std::fill(pixels.begin(), pixels.end(), 0);
        // The expected values below read 1 as the fill and 2 as the outline.
        platform::drawPolygon(raster, points, 1, 2, 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool const in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                // A pixel on any edge, including the closing edge, counts as outline.
                bool edge = false;
                for (std::size_t i = 0; i < points.size(); ++i)
                    edge = edge || onLine(points[i], points[(i + 1) % points.size()], x, y);
                // Nothing is drawn outside the clip, the outline wins over the fill, and fewer
                // than three points fill nothing.
                std::uint32_t const expected = !in ? 0 : edge ? 2 : points.size() >= 3 && filled(points, x, y) ? 1 : 0;
                // ASSERT stops at the first wrong pixel, which keeps a failure to a single
                // message.
                ASSERT_EQ(pixels[static_cast<std::size_t>(y * w + x)], expected)
                    << "trial " << trial << ", pixel " << x << ", " << y;
            }
    }
}

// Corners at the ends of the coordinate range: the products of the exact
// arithmetic pass 64 bits, and the picture stays exact.
TEST(Raster, CornersAtTheEndsOfTheCoordinateRange)
{
    int const w = 40, h = 30;
    std::vector<std::uint32_t> pixels(w * h, 0);
    platform::Raster const raster{pixels.data(), w, {0, 0, w, h}};
    // Left of the diagonal y = x: the diagonal is a right edge and keeps its
    // centres, so a pixel is filled exactly when x <= y.
    std::vector<Point> const half{{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}};
    // The edges span from INT_MIN to INT_MAX, so the exact products need more than 64 bits.
    platform::fillPolygon(raster, half, 1);
    // The diagonal as a line, and a line far above the surface.
    platform::strokeLine(raster, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, 2, 1);
    // From y -5 to -3 this line stays above row 0, so it must paint nothing; a single 3 in the
    // buffer would fail the check.
    platform::strokeLine(raster, {INT_MIN, -5}, {INT_MAX, -3}, 3, 1);
    // The check expects 2 on the diagonal, where the line overdraws the fill, 1 where x < y, and 0
    // elsewhere.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(pixels[static_cast<std::size_t>(y * w + x)], x == y ? 2u : x < y ? 1u : 0u) << x << ", " << y;
}

} // namespace
