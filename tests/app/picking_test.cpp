#include "app/picking.h"

#include <gtest/gtest.h>

#include <cmath>

#include "front_end.h"

namespace {

using ombrel::state;
using vesk::LifeKind;
using vesk::Organism;
using vesk::Vec3;

// The camera at the origin looking along +z; the viewport's centre pixel
// looks straight ahead.
class Picking : public ombrel::testing::FrontEnd {
protected:
    void SetUp() override
    {
        FrontEnd::SetUp();
        state().camera = {0.0, 0.0, 0.0};
        state().viewRight = {1.0, 0.0, 0.0};
        state().viewUp = {0.0, 1.0, 0.0};
        state().viewForward = {0.0, 0.0, 1.0};
        state().sceneBottom = 760; // a paint at start-up left 746
        lab().ecology.organisms.clear();
    }

    static Organism& add(std::uint32_t id, Vec3 centre, LifeKind kind = LifeKind::Block, bool alive = true)
    {
        Organism o;
        o.id = id;
        o.kind = kind;
        o.alive = alive;
        o.center = centre;
        o.halfExtents = {0.5, 0.5, 0.5};
        return lab().ecology.organisms.emplace_back(o);
    }

    // The centre of the viewport at the default client size.
    static constexpr int cx = (1440 + 362) / 2;
    static constexpr int cy = (760 + 112) / 2;
};

TEST_F(Picking, RayGoesThroughThePixelWithTheViewportsProjection)
{
    Vec3 const ahead = ombrel::pickDirection(cx, cy);
    EXPECT_EQ(ahead, (Vec3{0.0, 0.0, 1.0}));
    // f = 0.9 x min(1440 - 362, 760 - 112) = 583.2 pixels per unit.
    Vec3 const d = ombrel::pickDirection(cx + 583, cy);
    EXPECT_NEAR(d.x / d.z, (cx + 583 - 901.0) / 583.2, 1e-12);
    EXPECT_GT(d.x, 0.0);
    Vec3 const up = ombrel::pickDirection(cx, cy - 100);
    EXPECT_GT(up.y, 0.0) << "pixels upwards look up";
    EXPECT_NEAR(std::hypot(d.x, d.y, d.z), 1.0, 1e-15);
}

TEST_F(Picking, DegenerateAxesGiveNoDirection)
{
    state().viewForward = {};
    state().viewRight = {};
    state().viewUp = {};
    EXPECT_EQ(ombrel::pickDirection(cx + 10, cy + 10), (Vec3{}));
    add(5, {0.0, 0.0, 0.0}); // around the camera: a zero ray still starts inside
    ombrel::pick(cx, cy);
    EXPECT_EQ(state().selectedBlock, 5u);
}

TEST_F(Picking, NearestLiveBlockWinsAndBonesCount)
{
    add(1, {0.0, 0.0, 20.0});
    add(2, {0.0, 0.0, 10.0}, LifeKind::Block, false); // dead
    add(3, {0.0, 0.0, 8.0}, LifeKind::Tree);          // food plant
    Organism& bone = add(4, {0.0, 0.0, 12.0});
    bone.bone = true;
    bone.energy = 0.0;
    ombrel::pick(cx, cy);
    EXPECT_EQ(state().selectedBlock, 4u);
}

TEST_F(Picking, EqualDistancesKeepTheEarlierOrganism)
{
    add(7, {0.2, 0.0, 10.0});
    add(6, {-0.2, 0.0, 10.0});
    ombrel::pick(cx, cy);
    EXPECT_EQ(state().selectedBlock, 7u);
}

TEST_F(Picking, MissOrFarBlockClearsTheSelection)
{
    state().selectedBlock = 9;
    add(1, {0.0, 0.0, 1200.0}); // beyond 1000 m
    add(2, {30.0, 0.0, 10.0});  // off the ray
    ombrel::pick(cx, cy);
    EXPECT_EQ(state().selectedBlock, 0u);
}

} // namespace
