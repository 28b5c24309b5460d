#include "app/platform/surface.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <set>
#include <tuple>

namespace {

namespace platform = ombrel::platform;
using platform::Color;
using platform::Point;
using platform::rgb;
using platform::Surface;

constexpr Color black = rgb(0, 0, 0);
constexpr Color white = rgb(255, 255, 255);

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
    Surface surface(0, -3);
    EXPECT_EQ(surface.size(), (platform::Size{1, 1}));
    surface.resize(40, 30);
    EXPECT_EQ(surface.size(), (platform::Size{40, 30}));
    EXPECT_TRUE(inked(surface, black).empty());
}

TEST(Surface, FillExcludesRightAndBottomEdges)
{
    Surface surface(20, 20);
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
    surface.polygon(triangle, face, face);
    EXPECT_EQ(surface.pixel(50, 40), face);
    EXPECT_EQ(surface.pixel(100, 100), black);
    std::set<std::uint32_t> colours;
    for (std::uint32_t pixel : surface.pixels().rgb)
        colours.insert(pixel);
    EXPECT_EQ(colours, (std::set<std::uint32_t>{0x000000u, 0x11338cu})) << "no blended edge pixels";
}

TEST(Surface, OutlineStraddlesTheEdgesWithItsWidth)
{
    Color const face = rgb(70, 120, 200);
    Color const selection = rgb(174, 223, 132);
    std::array<Point, 4> const square{{{20, 20}, {80, 20}, {80, 80}, {20, 80}}};

    Surface thin(100, 100);
    thin.polygon(square, face, selection, 1);
    EXPECT_EQ(thin.pixel(50, 50), face);
    EXPECT_EQ(thin.pixel(20, 50), selection);
    EXPECT_EQ(thin.pixel(80, 50), selection);
    EXPECT_EQ(thin.pixel(50, 20), selection);
    EXPECT_EQ(thin.pixel(21, 50), face);
    EXPECT_EQ(thin.pixel(19, 50), black);
    EXPECT_EQ(thin.pixel(81, 50), black);

    Surface thick(100, 100);
    thick.polygon(square, face, selection, 2);
    EXPECT_EQ(thick.pixel(50, 50), face);
    int outlineColumns = 0;
    for (int x = 15; x < 26; ++x)
        outlineColumns += thick.pixel(x, 50) == selection;
    EXPECT_EQ(outlineColumns, 2);

    Surface hollow(100, 100);
    hollow.polygonOutline(square, selection, 1);
    EXPECT_EQ(hollow.pixel(50, 50), black);
    EXPECT_EQ(hollow.pixel(20, 50), selection);
}

TEST(Surface, LinesCoverBothEndsWithoutBlending)
{
    Surface surface(100, 100);
    Color const grid = rgb(55, 77, 72);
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
    EXPECT_EQ(colours.size(), 2u);
    EXPECT_EQ(surface.pixel(10, 20), grid);
    EXPECT_EQ(surface.pixel(90, 90), grid);
}

TEST(Surface, ClipKeepsDrawingInsideUntilCleared)
{
    Surface surface(200, 200);
    surface.setClip({50, 60, 150, 160});
    surface.fill({0, 0, 200, 200}, white);
    surface.line({0, 100}, {199, 100}, rgb(255, 0, 0));
    Box const box = inked(surface, black);
    EXPECT_EQ(std::tie(box.left, box.top, box.right, box.bottom), std::make_tuple(50, 60, 149, 159));
    EXPECT_EQ(surface.pixel(49, 100), black);
    EXPECT_EQ(surface.pixel(150, 100), black);
    EXPECT_EQ(surface.pixel(100, 100), rgb(255, 0, 0));

    surface.clearClip();
    surface.fill({0, 0, 10, 10}, white);
    EXPECT_EQ(surface.pixel(0, 0), white);
}

TEST(Surface, TextIsPlacedByItsTopLeftCorner)
{
    platform::Font const font{16, 400};
    for (std::u16string_view text : {std::u16string_view(u"HABITAT 01"), std::u16string_view(u"演化试验场")}) {
        Surface surface(300, 100);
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
        EXPECT_LE(box.left, 43);
        EXPECT_LE(box.right, 40 + size.width);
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
    EXPECT_EQ(surface.pixel(10, 10), panel);
    EXPECT_EQ(surface.pixel(11, 11), panel);
    Box const box = inked(surface, panel);
    EXPECT_FALSE(box.empty());
    // Larger and bolder text is larger.
    EXPECT_GT(surface.measure(u"VESK / OMBREL", {28, 600}).width, surface.measure(u"VESK / OMBREL", {16, 400}).width);
    EXPECT_EQ(surface.measure(u"", {16, 400}).width, 0);
}

TEST(Surface, PixelsReadBackRowsTopDown)
{
    Surface surface(3, 2);
    surface.fill({2, 1, 3, 2}, rgb(1, 2, 3));
    platform::Pixels const pixels = surface.pixels();
    ASSERT_EQ(pixels.rgb.size(), 6u);
    EXPECT_EQ(pixels.rgb[5], 0x00010203u);
    EXPECT_EQ(pixels.at(2, 1), rgb(1, 2, 3));
    EXPECT_EQ(pixels.rgb[0], 0u);
    EXPECT_EQ(surface.pixel(-1, 0), black);
    EXPECT_EQ(surface.pixel(3, 0), black);
}

} // namespace
