/*
 * Tests the avatar helpers. upFrom gives the unit vector against gravity, or zero for a negligible
 * pull, and avatarBox gives a still 0.32 × 0.9 × 0.32 half-extent box standing on the feet, whose
 * orientation only ever turns about z.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ecology/avatar.h"

namespace vesk {
namespace {

TEST(Avatar, UpOpposesGravityAndIsZeroWithoutIt)
{
    EXPECT_EQ(upFrom({0.0, -9.80665, 0.0}), (Vec3{0.0, 1.0, 0.0}));
    EXPECT_EQ(upFrom({0.0, 0.0, 4.0}), (Vec3{0.0, 0.0, -1.0}));
    // A pull of 1e-10 counts as no gravity, so the up vector comes back as all zeros.
    EXPECT_EQ(upFrom({1e-10, 0.0, 0.0}), Vec3{});
}

TEST(Avatar, AnUprightBoxTurnedAboutZOnly)
{
    struct Case {
        Vec3 up;
        Vec3 top; // the box's +y face centre
    };
    Case const cases[] = {
        {{0.0, 1.0, 0.0}, {2.0, 4.8, 3.0}},
        {{1.0, 0.0, 0.0}, {3.8, 3.0, 3.0}},
        {{-0.6, 0.8, 0.0}, {2.0 - 1.08, 3.0 + 1.44, 3.0}},
        {{0.0, 0.0, 1.0}, {2.0, 3.9, 3.9}}, // z moves the box but does not tilt it
        {{}, {2.0, 3.9, 3.0}},              // no gravity: unturned, centred on the feet
    };
    Vec3 const feet{2.0, 3.0, 3.0};
    // For each up vector the top face centre should lie 1.8 along it from the feet. For example,
    // up (-0.6, 0.8, 0) gives feet + (-1.08, 1.44, 0).
    for (Case const& c : cases) {
        Polyhedron const box = avatarBox(feet, c.up);
        EXPECT_EQ(box.halfExtents, (Vec3{0.32, 0.9, 0.32}));
        EXPECT_EQ(box.velocity, Vec3{});
        // Zero x and y quaternion parts mean any turn is about z alone, so a z-pointing up can
        // only shift the box.
        EXPECT_EQ(box.orientation.x, 0.0);
        EXPECT_EQ(box.orientation.y, 0.0);
        Vec3 const top = box.center + box.orientation.rotate({0.0, 0.9, 0.0});
        EXPECT_NEAR(top.x, c.top.x, 1e-12) << c.up.x << " " << c.up.y << " " << c.up.z;
        EXPECT_NEAR(top.y, c.top.y, 1e-12);
        EXPECT_NEAR(top.z, c.top.z, 1e-12);
    }
}

} // namespace
} // namespace vesk
