/*
 * Checks how organisms are coloured and which boxes the ecology hands out for drawing.
 * Ecology::color picks a colour from kind, state, age in dawns and volume. Ecology::boxes splits
 * live organisms into airborne water and everything else. It shades each block body by its energy
 * fill and adds thin face markers, placed by the block's ability, face mask, direction and
 * orientation.
 */
#include <gtest/gtest.h>

#include "ecology/ecology.h"
#include "tests/ecology/eco_world.h"

namespace vesk {
namespace {

using testing::block;
using testing::ofKind;

// At the origin a birth at -n + 0.3 lies n dawns back (clock 0).
Organism treeAged(double born, double brightness = 1.0)
{
    // At the origin the dawn count follows born alone: -2.7 crosses the dawns at -2.25, -1.25 and
    // -0.25, which makes three.
    Organism o = ofKind(LifeKind::Tree, 1, {0.0, 0.0, 0.0}, {0.5, 0.5, 0.5});
    o.born = born;
    o.brightness = brightness;
    return o;
}

void expectColor(Vec3 got, Vec3 want, char const* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-12) << what;
    EXPECT_NEAR(got.y, want.y, 1e-12) << what;
    EXPECT_NEAR(got.z, want.z, 1e-12) << what;
}

TEST(OrganismColor, TreesYellowAndDryOverNineDawns)
{
    // The expected colours step from young, to mature at three dawns, to yellow at six, to dry at
    // nine and after.
    expectColor(Ecology::color(treeAged(0.0), 0.0), {0.48, 0.85, 0.22}, "young");
    expectColor(Ecology::color(treeAged(-2.7), 0.0), {0.10, 0.40, 0.13}, "mature after three dawns");
    expectColor(Ecology::color(treeAged(-5.7), 0.0), {0.86, 0.72, 0.12}, "yellowing after six");
    expectColor(Ecology::color(treeAged(-8.7), 0.0), {0.36, 0.20, 0.09}, "dry after nine");
    expectColor(Ecology::color(treeAged(-50.0), 0.0), {0.36, 0.20, 0.09}, "past nine stays dry");
    // One dawn in: a third of the way from young to mature, then the brightness.
    double const f = 3.0 * (1.0 / 9.0);
    expectColor(Ecology::color(treeAged(-0.7, 2.0), 0.0),
                (Vec3{0.48, 0.85, 0.22} * (1.0 - f) + Vec3{0.10, 0.40, 0.13} * f) * 2.0, "one dawn in");
}

TEST(OrganismColor, LandedWaterByVolumeAndEverythingElseAsStored)
{
    Organism pool = ofKind(LifeKind::Water, 1, {}, {1.0, 1.0, 1.0});
    pool.state = OrganismState::Settled;
    Vec3 const small = Ecology::color(pool, 0.0);
    // These exact values equal the shallow-to-deep blend used below, taken at t = 1/3.
    EXPECT_EQ(small.x, 0.41333333333333333);
    EXPECT_EQ(small.y, 0.5900000000000001);
    EXPECT_EQ(small.z, 0.9166666666666667);
    pool.halfExtents = {50.0, 10.0, 50.0}; // 200000 m³: t = log10(2e5) / 6
    double const t = std::log10(200000.0) / 6.0;
    expectColor(Ecology::color(pool, 0.0), Vec3{0.6, 0.77, 0.92} * (1.0 - t) + Vec3{0.04, 0.23, 0.91} * t, "deep");

    Organism cloud = pool;
    // Airborne water and blocks keep their stored colour scaled by brightness, so 0.1, 0.2, 0.3
    // times 0.5 gives 0.05, 0.1, 0.15.
    cloud.state = OrganismState::Rising;
    cloud.color = {0.1, 0.2, 0.3};
    cloud.brightness = 0.5;
    expectColor(Ecology::color(cloud, 0.0), {0.05, 0.1, 0.15}, "cloud");
    Organism b = block(1, {});
    b.color = {0.2, 0.4, 0.6};
    expectColor(Ecology::color(b, 0.0), {0.2, 0.4, 0.6}, "block");
}

TEST(DrawingBoxes, AirborneWaterApartFromEverythingOnTheGround)
{
    Ecology ecology;
    auto addWater = [&](OrganismState state) {
        Organism o = ofKind(LifeKind::Water, 1, {}, {5.0, 1.0, 5.0});
        o.state = state;
        ecology.organisms.push_back(o);
    };
    addWater(OrganismState::Rising);
    addWater(OrganismState::Drifting);
    addWater(OrganismState::Falling);
    addWater(OrganismState::Settled);
    ecology.organisms.push_back(ofKind(LifeKind::Tree, 2, {}, {0.5, 0.5, 0.5}));
    Organism bone = block(3, {});
    bone.bone = true;
    ecology.organisms.push_back(bone);
    Organism dead = block(4, {});
    dead.alive = false;
    ecology.organisms.push_back(dead);

    // Only the rising, drifting and falling waters are airborne. The dead block appears in neither
    // list.
    EXPECT_EQ(ecology.boxes(true).size(), 3u);
    std::vector<BioBox> const ground = ecology.boxes(false);
    ASSERT_EQ(ground.size(), 3u); // the pool, the tree, the bone without markers
    // The bone is drawn grey and gets no face marker, though it is a propulsion block.
    EXPECT_EQ(ground[2].color, (Vec3{0.72, 0.73, 0.70}));
}

TEST(DrawingBoxes, LiveBlocksShowTheirActiveFaces)
{
    struct Case {
        Ability ability;
        std::uint32_t mask;
        Vec3 direction;
        std::size_t boxes;
        int face; // of the first marker
    };
    Case const cases[]{
        {Ability::Adhesion, 63, {0, 0, 1}, 7, 0},
        {Ability::Adhesion, 0b101000, {0, 0, 1}, 3, 3},
        {Ability::Adhesion, 0, {0, 0, 1}, 1, -1},
        {Ability::Propulsion, 63, {0.2, -0.9, 0.1}, 2, 3},
        {Ability::Feeding, 63, {-1.0, 0.5, 1.0}, 2, 1},  // x wins its tie with z
        {Ability::Feeding, 63, {1.0, -1.0, 0.0}, 2, 3},  // y wins its tie with x
        {Ability::Propulsion, 63, {0.0, 0.0, 0.0}, 2, 2}, // no direction: +y
        {Ability::Propulsion, 63, {0.0, 0.3, -0.7}, 2, 5},
    };
    // Face i is bit i of the mask, in the order +x, -x, +y, -y, +z, -z.
    Vec3 const normals[6]{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (Case const& c : cases) {
        Ecology ecology;
        Organism o = block(1, {1.0, 2.0, 3.0}, {0.5, 1.0, 2.0}, c.ability);
        o.faceMask = c.mask;
        o.direction = c.direction;
        o.orientation = testing::turn({0.0, 1.0, 0.0}, 0.5);
        // The energy is half the volume 8 × 0.5 × 1 × 2, so the fill is 0.5 and the body shade is
        // 0.35 + 0.65 × 0.5 = 0.675.
        o.energy = 8.0 * 0.5 * 1.0 * 2.0 * 0.5; // half full
        ecology.organisms.push_back(o);
        std::vector<BioBox> const boxes = ecology.boxes(false);
        ASSERT_EQ(boxes.size(), c.boxes) << static_cast<int>(c.ability) << " " << c.mask;
        Vec3 const ability = Ecology::abilityColor(c.ability);
        expectColor(boxes[0].color, ability * (0.35 + 0.65 * 0.5), "shade");
        if (c.face < 0)
            continue;
        BioBox const& marker = boxes[1];
        Vec3 const e = normals[c.face];
        // The marker sits at the face centre: the unit normal scaled by the half extents, then
        // turned with the block.
        Vec3 const offset{e.x * 0.5, e.y * 1.0, e.z * 2.0};
        Vec3 const want = o.center + o.orientation.rotate(offset);
        expectColor(marker.center, want, "marker centre");
        // A marker spans 0.22 of the block's half extents across the face and is 0.012 thick along
        // the normal. face / 2 picks that normal axis.
        Vec3 half{0.11, 0.22, 0.44};
        (c.face / 2 == 0 ? half.x : c.face / 2 == 1 ? half.y : half.z) = 0.012;
        expectColor(marker.halfExtents, half, "marker size");
        expectColor(marker.color, Vec3{0.3, 0.3, 0.3} + ability * 0.7, "marker colour");
        EXPECT_EQ(marker.orientation, o.orientation);
    }
}

TEST(DrawingBoxes, ShadeClampsTheFill)
{
    struct Case {
        double energy, shade;
    };
    for (Case const c : {Case{-1.0, 0.35}, Case{0.0, 0.35}, Case{8.0, 1.0}, Case{80.0, 1.0},
                         Case{std::nan(""), 0.35}}) {
        Ecology ecology;
        Organism o = block(1, {}, {1.0, 1.0, 1.0}, Ability::Feeding);
        o.energy = c.energy;
        ecology.organisms.push_back(o);
        expectColor(ecology.boxes(false)[0].color, Ecology::abilityColor(Ability::Feeding) * c.shade, "shade");
    }
}

} // namespace
} // namespace vesk
