#include "app/paint.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <tuple>

#include "app/state.h"
#include "lab/lab.h"

namespace {

namespace platform = ombrel::platform;
using ombrel::state;
using platform::Color;
using platform::rgb;

class Paint : public ::testing::Test {
protected:
    void SetUp() override
    {
        ombrel::resetState();
        state().lab = std::make_unique<ombrel::Lab>();
    }
    void TearDown() override { ombrel::resetState(); }

    platform::Surface surface{1440, 900};
};

// The colour most of the 9 by 9 patch around (x, y) has, and how many.
std::pair<Color, int> majority(platform::Pixels const& pixels, int x, int y)
{
    std::map<std::tuple<int, int, int>, int> counts;
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            Color const c = pixels.at(x + dx, y + dy);
            ++counts[{c.r, c.g, c.b}];
        }
    auto best = counts.begin();
    for (auto i = counts.begin(); i != counts.end(); ++i)
        if (i->second > best->second)
            best = i;
    auto [r, g, b] = best->first;
    return {rgb(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)), best->second};
}

// A fresh laboratory from the start camera: the areas of the client and
// the floor in the middle of the view.
TEST_F(Paint, AreasOfTheStartWindow)
{
    ombrel::paint(surface);
    EXPECT_EQ(surface.pixel(5, 5), rgb(12, 23, 29));       // background
    EXPECT_EQ(surface.pixel(340, 500), rgb(21, 37, 44));   // left panel
    EXPECT_EQ(surface.pixel(1435, 895), rgb(27, 46, 48));  // status bar
    EXPECT_EQ(surface.pixel(355, 500), rgb(12, 23, 29));   // between panel and viewport
    EXPECT_EQ(surface.pixel(1435, 740), rgb(16, 32, 39));  // viewport, nothing drawn there
    EXPECT_EQ(surface.pixel(1435, 760), rgb(12, 23, 29));  // below the viewport
    auto const [floor, count] = majority(surface.pixels(), 893, 516);
    EXPECT_EQ(floor, rgb(29, 53, 51)); // the floor's top face, shade 0.88
    EXPECT_GT(count, 40);
}

// Texts land where they belong, in their colours.
TEST_F(Paint, TextsInTheirColours)
{
    auto inked = [&](platform::Rect r, Color color) {
        platform::Pixels const pixels = surface.pixels();
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += pixels.at(x, y) == color;
        return n;
    };
    ombrel::paint(surface);
    EXPECT_GT(inked({24, 19, 240, 60}, rgb(174, 223, 132)), 20);     // the program's name
    EXPECT_GT(inked({388, 134, 700, 170}, rgb(174, 223, 132)), 20);  // view title
    EXPECT_GT(inked({20, 170, 200, 195}, rgb(224, 237, 231)), 20);   // panel heading
    EXPECT_GT(inked({388, 792, 500, 835}, rgb(224, 237, 231)), 20);  // "0.0 s"
    EXPECT_GT(inked({812, 792, 950, 835}, rgb(174, 223, 132)), 20);  // "0 / 0"
    EXPECT_GT(inked({16, 875, 400, 895}, rgb(224, 237, 231)), 20);   // status line
    EXPECT_EQ(inked({402, 222, 900, 250}, rgb(145, 170, 163)), 0);   // no hint in the habitat

    // The atlas page with nothing selected: background, title and hint only.
    state().atlasMode = true;
    ombrel::paint(surface);
    EXPECT_GT(inked({402, 222, 900, 250}, rgb(145, 170, 163)), 20);
    EXPECT_EQ(surface.pixel(893, 516), rgb(16, 32, 39));
    EXPECT_TRUE(state().faces.empty());
}

TEST_F(Paint, FollowsTheClientSize)
{
    state().width = 1180;
    state().height = 880;
    surface.resize(1180, 880);
    ombrel::paint(surface);
    EXPECT_EQ(state().sceneBottom, 726);
    EXPECT_EQ(surface.pixel(1175, 875), rgb(27, 46, 48));
    EXPECT_EQ(surface.pixel(340, 845), rgb(21, 37, 44));
    EXPECT_EQ(surface.pixel(340, 846), rgb(12, 23, 29));
}

TEST(PaintWithoutController, DrawsNothing)
{
    ombrel::resetState();
    platform::Surface surface(40, 30);
    ombrel::paint(surface);
    EXPECT_EQ(surface.pixel(5, 5), rgb(0, 0, 0));
}

} // namespace
