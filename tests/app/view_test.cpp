/*
 * Checks the camera helpers: habitatView builds an orthonormal frame from an eye, yaw and pitch,
 * and projection and viewport derive a focal length and centre from a window size. project maps
 * camera-space points to pixels through the clamping pixelCoordinate, and toCamera and
 * setView/viewOf move points and views through camera space and State.
 */
#include "app/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "app/state.h"

namespace {

using ombrel::Projection;
using ombrel::View;
using vesk::Vec3;

void expectNear(Vec3 a, Vec3 b)
{
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);
}

TEST(View, HabitatAxesFollowYawAndPitch)
{
    View const ahead = ombrel::habitatView({1, 2, 3}, 0.0, 0.0);
    EXPECT_EQ(ahead.eye, (Vec3{1, 2, 3}));
    expectNear(ahead.right, {1, 0, 0});
    expectNear(ahead.up, {0, 1, 0});
    expectNear(ahead.forward, {0, 0, 1});

    // A quarter turn looks along +x; looking up tilts the up axis back.
    View const turned = ombrel::habitatView({}, std::numbers::pi / 2, 0.0);
    expectNear(turned.forward, {1, 0, 0});
    expectNear(turned.right, {0, 0, -1});
    double const yaw = -0.64, pitch = -0.48;
    View const start = ombrel::habitatView({}, yaw, pitch);
    expectNear(start.up, {-std::sin(pitch) * std::sin(yaw), std::cos(pitch), -std::sin(pitch) * std::cos(yaw)});
    EXPECT_NEAR(vesk::dot(start.up, start.forward), 0.0, 1e-15);
    EXPECT_NEAR(vesk::dot(start.right, start.forward), 0.0, 1e-15);
}

TEST(View, ProjectionOfTheStartWindow)
{
    // The centre is the middle of the viewport rectangle, (362+1440)/2 = 901 and (112+746)/2 =
    // 429, and the focal length is 0.9 times its height, 746-112 = 634.
    Projection const p = ombrel::projection(1440, 746);
    EXPECT_DOUBLE_EQ(p.focal, 0.9 * 634);
    EXPECT_EQ(p.cx, 901.0);
    EXPECT_EQ(p.cy, 429.0);
    EXPECT_EQ(ombrel::viewport(1440, 746), (ombrel::platform::Rect{362, 112, 1440, 746}));
    // Width bound: a narrow tall window.
    EXPECT_DOUBLE_EQ(ombrel::projection(1000, 1200).focal, 0.9 * 638);

    // Truncation towards zero on both sides of the centre.
    EXPECT_EQ(ombrel::project(p, {0, 0, 5}), (ombrel::platform::Point{901, 429}));
    // Focal 570.6 over depth 9 gives 63.4 pixels. x is 901+63.4 = 964.4, kept as 964; y grows
    // downward, so 429-63.4 = 365.6 becomes 365.
    EXPECT_EQ(ombrel::project(p, {1, 1, 9}), (ombrel::platform::Point{964, 365}));
    EXPECT_EQ(ombrel::project(p, {-1, -1, 9}), (ombrel::platform::Point{837, 492}));
}

TEST(View, PixelCoordinatesAreClampedBeforeConversion)
{
    double const inf = std::numeric_limits<double>::infinity();
    // Anything beyond ±2^30 (1073741824), infinities included, stops at that bound, NaN becomes 0,
    // and other values drop their fraction.
    struct Case {
        double value;
        int pixel;
    } const cases[] = {
        {2.9, 2}, {-2.9, -2}, {1073741824.0, 1073741824}, {5e9, 1073741824}, {-5e9, -1073741824},
        {inf, 1073741824}, {-inf, -1073741824}, {std::nan(""), 0}, {1e300, 1073741824},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ombrel::pixelCoordinate(c.value), c.pixel);
    }
    // A point just in front of the near plane far to the side.
    Projection const p = ombrel::projection(1440, 746);
    // Over depth 0.15 both offsets lie far beyond 2^30 pixels. Camera y of -1e12 points downward
    // on screen, so both coordinates clamp to the positive bound.
    EXPECT_EQ(ombrel::project(p, {1e12, -1e12, 0.15}), (ombrel::platform::Point{1073741824, 1073741824}));
}

TEST(View, CameraSpaceAndTheStateRoundTrip)
{
    View const view = ombrel::habitatView({0, 24, -10}, 0.0, 0.0);
    // With the default axes, camera space is the offset from the eye: {2,25,0} minus {0,24,-10} is
    // {2,1,10}.
    EXPECT_EQ(ombrel::toCamera(view, {2, 25, 0}), (Vec3{2, 1, 10}));
    ombrel::State state;
    ombrel::setView(state, view);
    View const back = ombrel::viewOf(state);
    EXPECT_EQ(back.eye, view.eye);
    EXPECT_EQ(back.right, view.right);
    EXPECT_EQ(back.up, view.up);
    EXPECT_EQ(back.forward, view.forward);
}

} // namespace
