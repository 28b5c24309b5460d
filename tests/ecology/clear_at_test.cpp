/*
 * Checks Ecology::clearAt, which says whether an organism's box may stand where it is. It is
 * blocked by the floor, by live organisms other than the one at the skipped index (placed or not),
 * by live matter pieces with their turn taken into account, and by the avatar's box standing
 * against gravity. Overlaps up to 0.1 mm still count as clear.
 */
#include <gtest/gtest.h>

#include "eco_world.h"

namespace vesk {
namespace {

using testing::addWall;
using testing::block;
using testing::farAvatar;
using testing::floorWorld;

// Half extents of a 1 m cube.
constexpr Vec3 cube{0.5, 0.5, 0.5};

TEST(ClearAt, AllowsTouchingAndOverlapsUpToATenthOfAMillimetre)
{
    // The block stands at x = 0 on the floor (top y = 0); a second live
    // organism at `neighbour`, placed or not; the avatar at `avatar`.
    struct Case {
        char const* what;
        double y;
        Vec3 neighbour;
        bool neighbourAlive;
        bool neighbourPlaced;
        Vec3 avatar;
        bool free;
    };
    // With the block centred at 0.5 its base meets the floor's top at y = 0. The cases place the
    // limit between 0.1 mm of overlap (clear) and 0.2 mm (blocked). Going by the "touching" case,
    // the avatar's box reaches 0.32 m from its position along z. From feet at y = −1.4 it reaches
    // up into the block, which spans y 0 to 1.
    Case const cases[] = {
        {"resting on the floor", 0.5, {9.0, 0.5, 0.0}, true, true, farAvatar, true},
        {"2 mm into the floor", 0.498, {9.0, 0.5, 0.0}, true, true, farAvatar, false},
        {"0.05 mm into the floor", 0.49995, {9.0, 0.5, 0.0}, true, true, farAvatar, true},
        {"0.1 mm into the floor", 0.4999, {9.0, 0.5, 0.0}, true, true, farAvatar, true},
        {"0.2 mm into the floor", 0.4998, {9.0, 0.5, 0.0}, true, true, farAvatar, false},
        {"face to face with a block", 0.5, {1.0, 0.5, 0.0}, true, true, farAvatar, true},
        {"2 mm into a block", 0.5, {0.998, 0.5, 0.0}, true, true, farAvatar, false},
        {"2 mm into an unplaced block", 0.5, {0.998, 0.5, 0.0}, true, false, farAvatar, false},
        {"inside a dead block", 0.5, {0.0, 0.5, 0.0}, false, true, farAvatar, true},
        {"touching the avatar", 0.5, {9.0, 0.5, 0.0}, true, true, {0.0, 0.0, 0.82}, true},
        {"2 mm into the avatar", 0.5, {9.0, 0.5, 0.0}, true, true, {0.0, 0.0, 0.818}, false},
        {"in the avatar's head", 0.5, {9.0, 0.5, 0.0}, true, true, {0.0, -1.4, 0.0}, false},
    };
    Physics const physics = floorWorld();
    for (Case const& c : cases) {
        Ecology ecology;
        ecology.organisms = {block(2, c.neighbour, cube)};
        ecology.organisms[0].alive = c.neighbourAlive;
        ecology.organisms[0].needsPlacement = !c.neighbourPlaced;
        // Index 1 lies past the single neighbour at index 0, so no organism is skipped.
        EXPECT_EQ(ecology.clearAt(block(1, {0.0, c.y, 0.0}, cube), physics, 1, c.avatar), c.free) << c.what;
    }
}

TEST(ClearAt, SkipsItsOwnEntryOnly)
{
    Physics const physics = floorWorld();
    Ecology ecology;
    ecology.organisms = {block(1, {0.0, 0.5, 0.0}, cube), block(2, {5.0, 0.5, 0.0}, cube)};
    Organism const self = ecology.organisms[0];
    // Skipping index 0 skips the block's own entry, which would otherwise overlap it completely;
    // skipping index 1 leaves that entry in place, so it is blocked.
    EXPECT_TRUE(ecology.clearAt(self, physics, 0, farAvatar));
    EXPECT_FALSE(ecology.clearAt(self, physics, 1, farAvatar));
    EXPECT_FALSE(ecology.clearAt(self, physics, ecology.organisms.size(), farAvatar)); // skips nothing
}

TEST(ClearAt, SeesOnlyLivePiecesAndTurnedBoxes)
{
    Physics physics = floorWorld();
    // The wall spans x 2 to 4, so its near face is at x = 2.
    std::uint32_t const wall = addWall(physics, {3.0, 2.0, 0.0}, {1.0, 2.0, 1.0});
    Ecology const ecology;
    // A cube turned 45 degrees about y reaches 0.707 from its centre along x.
    Organism turned = block(1, {1.3, 1.0, 0.0}, cube);
    turned.orientation = testing::turn({0.0, 1.0, 0.0}, 0.7853981633974483);
    // The turned cube reaches 1.3 + 0.707 ≈ 2.007, about 7 mm into the wall; unturned it reaches
    // 1.8, and from 1.29 turned it reaches about 1.997.
    EXPECT_FALSE(ecology.clearAt(turned, physics, 0, farAvatar));
    EXPECT_TRUE(ecology.clearAt(block(1, {1.3, 1.0, 0.0}, cube), physics, 0, farAvatar));
    turned.center.x = 1.29;
    EXPECT_TRUE(ecology.clearAt(turned, physics, 0, farAvatar));

    // A dead piece no longer blocks, even with the block at its very centre.
    physics.pieces[wall - 1].alive = false;
    EXPECT_TRUE(ecology.clearAt(block(1, {3.0, 1.0, 0.0}, cube), physics, 0, farAvatar));
}

TEST(ClearAt, TheAvatarStandsAgainstTheWorldsGravity)
{
    // Gravity along -x: the avatar box lies along +x from its feet.
    Physics physics;
    physics.gravity = {-9.8, 0.0, 0.0};
    Ecology const ecology;
    Organism const o = block(1, {1.5, 0.0, 0.0}, {0.1, 0.1, 0.1});
    // A default Physics has no floor, so the avatar at the origin is the only thing the small
    // block at x = 1.5 can meet.
    EXPECT_FALSE(ecology.clearAt(o, physics, 0, {}));
    physics.gravity = {0.0, -9.8, 0.0};
    EXPECT_TRUE(ecology.clearAt(o, physics, 0, {}));
}

} // namespace
} // namespace vesk
