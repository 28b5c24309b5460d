#include "app/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

#include "app/faces.h"
#include "app/platform/testing/script.h"
#include "app/state.h"
#include "lab/lab.h"

namespace {

namespace platform = ombrel::platform;
using ombrel::Face;
using ombrel::state;
using ombrel::View;
using platform::rgb;
using vesk::Ability;
using vesk::LifeKind;
using vesk::Organism;
using vesk::Vec3;

double const nan = std::numeric_limits<double>::quiet_NaN();

vesk::BioBond bond(std::uint32_t first, std::uint32_t second, bool active = true, bool toMatter = false)
{
    vesk::BioBond b;
    b.first = first;
    b.second = second;
    b.active = active;
    b.toMatter = toMatter;
    return b;
}

Organism block(std::uint32_t id, Vec3 center, Ability ability = Ability::Adhesion)
{
    Organism o;
    o.id = id;
    o.kind = LifeKind::Block;
    o.ability = ability;
    o.center = center;
    o.halfExtents = {1, 1, 1};
    return o;
}

// A freshly built controller with an empty ecology, the camera 10 m in
// front of the container's centre looking along +z.
class Scene : public ::testing::Test {
protected:
    void SetUp() override
    {
        ombrel::resetState();
        state().lab = std::make_unique<ombrel::Lab>();
        lab().ecology.organisms.clear();
        lab().ecology.bonds.clear();
        state().camera = {0, 24, -10};
        state().yaw = 0;
        state().pitch = 0;
    }
    void TearDown() override { ombrel::resetState(); }

    ombrel::Lab& lab() { return *state().lab; }
    std::vector<Organism>& organisms() { return lab().ecology.organisms; }

    platform::Surface const& render()
    {
        ombrel::scene(surface);
        return surface;
    }

    // Everything in front: the camera far back.
    std::vector<Face> collectFromAfar(std::uint32_t selected = 0)
    {
        std::vector<Face> faces;
        ombrel::collectHabitat(faces, ombrel::habitatView({0, 24, -400}, 0, 0), lab(), selected);
        return faces;
    }

    platform::Surface surface{1440, 900};
};

constexpr platform::Color viewportColor = rgb(16, 32, 39);
constexpr platform::Color selection = rgb(174, 223, 132);

TEST_F(Scene, AdhesionBlockFacingTheCamera)
{
    organisms().push_back(block(1, {0, 24, 0}));
    render();
    EXPECT_EQ(state().sceneBottom, 746);
    EXPECT_EQ(surface.pixel(901, 429), rgb(17, 51, 140)); // the -z face, shade 0.58
    EXPECT_EQ(surface.pixel(837, 429), rgb(17, 51, 140)); // its own outline
    EXPECT_EQ(surface.pixel(826, 429), viewportColor);
    // The camera of the frame is left for picking.
    EXPECT_EQ(state().eye, (Vec3{0, 24, -10}));
    EXPECT_EQ(state().viewForward, (Vec3{0, 0, 1}));
    // Faces of the frame: the floor's and the block's, drawn farthest first.
    std::vector<ombrel::FaceKey> const& order = state().drawOrder;
    ASSERT_FALSE(order.empty());
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_GE(order[i - 1].depth, order[i].depth);
}

TEST_F(Scene, SelectedBlockIsOutlinedInGreen)
{
    organisms().push_back(block(1, {0, 24, 0}));
    state().selectedBlock = 1;
    render();
    EXPECT_EQ(surface.pixel(901, 429), rgb(17, 51, 140));
    // The square runs from (837.6, 365.6) to (964.4, 492.4): its border.
    for (auto [x, y] : {std::pair{837, 429}, std::pair{964, 429}, std::pair{901, 365}, std::pair{901, 492}})
        EXPECT_EQ(surface.pixel(x, y), selection) << x << ", " << y;
}

TEST_F(Scene, SelectedBoneIsGreyWithTheOutline)
{
    Organism bone = block(1, {0, 24, 0});
    bone.bone = true;
    organisms().push_back(bone);
    state().selectedBlock = 1;
    render();
    EXPECT_EQ(surface.pixel(901, 429), ombrel::toColor(Vec3{0.42, 0.44, 0.44} * 0.58));
    EXPECT_EQ(surface.pixel(837, 429), selection);
}

TEST_F(Scene, CameraInsideTheBlockSeesTheClippedBackFace)
{
    organisms().push_back(block(1, {0, 24, 0}));
    state().camera = {0, 24, 0};
    render();
    EXPECT_EQ(surface.pixel(901, 429), ombrel::toColor(vesk::Ecology::abilityColor(Ability::Adhesion) * 0.655));
}

// A close camera among blocks on all sides, some cut by the near plane and
// some outside the view: leaving out the faces that miss the viewport and
// ordering keys instead of faces changes no pixel of the frame against the
// whole list sorted and drawn.
TEST_F(Scene, FrameIsTheWholeFaceListDrawnFarthestFirst)
{
    // A wall of turned blocks wider and taller than the view, and a few
    // blocks about the eye: around it, cut by the near plane, behind it.
    std::uint32_t id = 1;
    auto place = [&](Vec3 center, double size, double angle) {
        Organism o = block(id, center, static_cast<Ability>(id % 3));
        o.halfExtents = {size, size * 0.8, size * 0.6};
        double const half = 0.5 * angle; // about the axis (2, 1, 2) / 3
        o.orientation = {std::cos(half), 2.0 / 3.0 * std::sin(half), 1.0 / 3.0 * std::sin(half),
                         2.0 / 3.0 * std::sin(half)};
        organisms().push_back(o);
        ++id;
    };
    for (int i = 0; i < 36; ++i)
        for (int j = 0; j < 22; ++j)
            place({-23.0 + 1.3 * i, 10.0 + 1.3 * j, 10.0 + (i * j) % 3}, 0.3, 0.37 * i + 0.21 * j);
    for (int i = 0; i < 24; ++i)
        place({-3.0 + 0.25 * i, 22.0 + (i % 5), -10.5 + 0.3 * i}, 0.2 + 0.05 * (i % 4), 0.8 * i);
    for (std::uint32_t i = 1; i + 1 < id; i += 7)
        lab().ecology.bonds.push_back(bond(i, i + 1));
    state().selectedBlock = 300;
    render();
    EXPECT_LT(state().drawOrder.size(), state().faces.size()) << "some faces miss the viewport";
    platform::Pixels const frame = surface.pixels();

    // The same frame from the whole list, sorted as records, every face
    // drawn (texts aside).
    platform::Surface whole(1440, 900);
    platform::Rect const area = ombrel::viewport(1440, state().sceneBottom);
    whole.fill(area, viewportColor);
    whole.setClip(area);
    std::vector<Face> faces;
    ombrel::collectHabitat(faces, ombrel::habitatView(state().camera, state().yaw, state().pitch), lab(),
                           state().selectedBlock);
    std::stable_sort(faces.begin(), faces.end(), [](Face const& a, Face const& b) { return a.depth > b.depth; });
    ombrel::Projection const projection = ombrel::projection(1440, state().sceneBottom);
    for (Face& face : faces) {
        for (std::size_t i = 0; i < face.count; ++i)
            face.pixels[i] = ombrel::project(projection, face.points[i]);
        std::span<platform::Point const> const corners(face.pixels.data(), face.count);
        platform::Color const fill = ombrel::toColor(face.color);
        whole.polygon(corners, fill, face.highlight ? selection : fill, face.highlight ? 2 : 1);
    }
    std::vector<ombrel::Segment> lines;
    ombrel::IdMap ids;
    ombrel::habitatLines(lines, ids, lab());
    for (ombrel::Segment const& line : lines)
        ombrel::line3(whole, line.a, line.b, line.color);
    platform::Pixels const expected = whole.pixels();

    int compared = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        if ((y >= 130 && y < 175) || y >= area.bottom - 36) // the title and the legend
            continue;
        for (int x = area.left; x < area.right; ++x, ++compared)
            ASSERT_EQ(frame.at(x, y), expected.at(x, y)) << x << ", " << y;
    }
    EXPECT_GT(compared, 500000);
}

TEST_F(Scene, LinesAreDrawnOverANearerBlock)
{
    // A bond between two blocks far behind the block the camera faces.
    organisms().push_back(block(1, {0, 24, 0}));
    organisms().push_back(block(2, {-3, 24, 10}));
    organisms().push_back(block(3, {3, 24, 10}));
    lab().ecology.bonds.push_back(bond(2, 3));
    render();
    EXPECT_EQ(surface.pixel(901, 429), rgb(133, 194, 228));
    EXPECT_EQ(surface.pixel(901, 440), rgb(17, 51, 140));
}

TEST_F(Scene, WhatTheHabitatCollects)
{
    // Fresh: of the six anchored walls only the floor.
    EXPECT_EQ(collectFromAfar().size(), 6u);

    vesk::MatterPiece loose;
    loose.center = {0, 5, 0};
    loose.color = {0.5, 0.4, 0.3};
    loose.id = 7;
    lab().physics.pieces.push_back(loose);
    vesk::MatterPiece dead = loose;
    dead.id = 8;
    dead.alive = false;
    lab().physics.pieces.push_back(dead);
    vesk::MatterPiece anchored = loose;
    anchored.id = 9;
    anchored.anchored = true;
    lab().physics.pieces.push_back(anchored);

    organisms().push_back(block(4, {0, 10, 0}, Ability::Feeding));
    Organism tree = block(5, {5, 10, 0});
    tree.kind = LifeKind::Tree;
    organisms().push_back(tree);
    Organism water = tree;
    water.kind = LifeKind::Water;
    water.id = 6;
    organisms().push_back(water);
    Organism deadBlock = block(7, {-5, 10, 0});
    deadBlock.alive = false;
    organisms().push_back(deadBlock);
    Organism bone = block(8, {-5, 10, 5});
    bone.bone = true;
    organisms().push_back(bone);

    std::vector<Face> const faces = collectFromAfar(5);
    ASSERT_EQ(faces.size(), 6u * 6u); // floor, loose piece, block, tree, water, bone
    Vec3 const expected[] = {lab().physics.pieces[0].color, loose.color,
                             vesk::Ecology::abilityColor(Ability::Feeding), {0.28, 0.51, 0.30},
                             {0.28, 0.51, 0.30}, {0.42, 0.44, 0.44}};
    for (std::size_t b = 0; b < 6; ++b)
        for (std::size_t k = 0; k < 6; ++k) {
            Face const& f = faces[b * 6 + k];
            EXPECT_EQ(f.color, expected[b] * ombrel::shade(static_cast<int>(k))) << b << " " << k;
            EXPECT_FALSE(f.highlight); // id 5 is a tree: no highlight
            EXPECT_EQ(f.order, b * 6 + k);
        }

    for (Face const& f : collectFromAfar(8)) // the bone is still a selectable block
        EXPECT_EQ(f.highlight, f.order >= 30);
    for (Face const& f : collectFromAfar(4))
        EXPECT_EQ(f.highlight, f.order >= 12 && f.order < 18);
}

TEST_F(Scene, NonFiniteBodiesAndPiecesAreNeverDrawn)
{
    Organism broken = block(1, {nan, 24, 0});
    organisms().push_back(broken);
    Organism stretched = block(2, {0, 24, 0});
    stretched.halfExtents = {std::numeric_limits<double>::infinity(), 1, 1};
    organisms().push_back(stretched);
    Organism twisted = block(3, {0, 24, 5});
    twisted.orientation = {nan, 0, 0, 0};
    organisms().push_back(twisted);
    for (int i = 0; i < 200; ++i) // enough faces for the sort's larger algorithm
        organisms().push_back(block(10 + static_cast<std::uint32_t>(i), {i * 0.1 - 10, 24.0 + i % 7, 10.0 + i % 5}));
    // In front but not finite: an infinite depth with NaN beside it.
    organisms().push_back(block(5, {0, 24, std::numeric_limits<double>::infinity()}));
    Organism bonded = block(4, {0, nan, 0});
    organisms().push_back(bonded);
    lab().ecology.bonds.push_back(bond(4, 10));
    for (double yaw : {0.3, -2.0, 0.0}) { // turned, the infinite extent gives crossings of inf - inf
        SCOPED_TRACE(yaw);
        state().yaw = yaw;
        render(); // no sanitizer report
        for (Face const& f : state().faces)
            for (int i = 0; i < f.count; ++i) {
                Vec3 const p = f.points[static_cast<std::size_t>(i)];
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            }
    }
    EXPECT_GE(state().faces.size(), 100u);
}

TEST_F(Scene, BondLinesFollowLiveOrganismsById)
{
    organisms().push_back(block(1, {1, 0, 0}));
    organisms().push_back(block(2, {2, 0, 0}));
    Organism dead = block(3, {3, 0, 0});
    dead.alive = false;
    organisms().push_back(dead);
    organisms().push_back(block(2, {4, 0, 0})); // a second 2: the later one counts
    Organism deadTwo = block(2, {5, 0, 0});     // ... but not a dead one
    deadTwo.alive = false;
    organisms().push_back(deadTwo);

    auto& bonds = lab().ecology.bonds;
    bonds.push_back(bond(1, 2));
    bonds.push_back(bond(1, 2, false));
    bonds.push_back(bond(1, 2, true, true));
    bonds.push_back(bond(1, 3));
    bonds.push_back(bond(9, 1));
    bonds.push_back(bond(2, 1));

    std::vector<ombrel::Segment> lines;
    ombrel::IdMap ids;
    ombrel::habitatLines(lines, ids, lab());
    ASSERT_EQ(lines.size(), 26u + 12u + 2u);
    EXPECT_EQ(lines[38].a, (Vec3{1, 0, 0}));
    EXPECT_EQ(lines[38].b, (Vec3{4, 0, 0}));
    EXPECT_EQ(lines[39].a, (Vec3{4, 0, 0}));
    EXPECT_EQ(lines[39].b, (Vec3{1, 0, 0}));
    EXPECT_EQ(lines[38].color, rgb(133, 194, 228));
    EXPECT_EQ(ids.find(3), -1);
    EXPECT_EQ(ids.find(2), 3);
    EXPECT_EQ(ids.find(0), -1);
}

TEST_F(Scene, FloorGridAndContainerEdgesTurnWithTheContainer)
{
    std::vector<ombrel::Segment> lines;
    ombrel::IdMap ids;
    ombrel::habitatLines(lines, ids, lab());
    ASSERT_EQ(lines.size(), 38u);
    // Unturned: the first grid pair at i = -24, the last at 24.
    double const gridY = -23.985 + 24.0;
    EXPECT_EQ(lines[0].a, (Vec3{-24, gridY, -24}));
    EXPECT_EQ(lines[0].b, (Vec3{-24, gridY, 24}));
    EXPECT_EQ(lines[25].a, (Vec3{-24, gridY, 24}));
    EXPECT_EQ(lines[25].color, rgb(55, 77, 72));
    EXPECT_EQ(lines[26].a, (Vec3{-24, 0, -24}));
    EXPECT_EQ(lines[26].b, (Vec3{24, 0, -24}));
    EXPECT_EQ(lines[37].a, (Vec3{-24, 48, 24}));
    EXPECT_EQ(lines[37].b, (Vec3{24, 48, 24}));
    EXPECT_EQ(lines[37].color, rgb(120, 174, 188));

    lab().boxAngle = std::numbers::pi / 2; // a quarter turn about the vertical
    ombrel::habitatLines(lines, ids, lab());
    vesk::Vec3 const turned = lab().boxRotation().rotate({-24, -23.985, -24}) + Vec3{0, 24, 0};
    EXPECT_EQ(lines[0].a, turned);
    EXPECT_NEAR(std::abs(lines[0].a.x), 24, 1e-9);
}

TEST(SpecimenView, OrbitsFromTheMillisecondClock)
{
    vesk::BioAssembly species;
    species.blocks.resize(1); // one block of half extent 0.4 at the origin: r = 1
    struct Case {
        std::uint64_t ms;
        double angle;
    } const cases[] = {{0, 0}, {1000, 0.15}, {20000, 3}, {120000, 0}, {130000, 1.5}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.ms);
        View const v = ombrel::specimenView(species, c.ms);
        EXPECT_NEAR(v.eye.x, 3 * std::sin(c.angle), 1e-12);
        EXPECT_EQ(v.eye.y, 2.0);
        EXPECT_NEAR(v.eye.z, -3 * std::cos(c.angle), 1e-12);
        EXPECT_NEAR(vesk::length(v.eye), std::sqrt(13.0), 1e-12);
        EXPECT_NEAR(vesk::length(v.forward), 1, 1e-15);
        EXPECT_NEAR(vesk::length(v.right), 1, 1e-15);
        EXPECT_EQ(v.right.y, 0.0);
        EXPECT_NEAR(vesk::dot(v.up, v.forward), 0, 1e-15);
    }

    // Two blocks: centred on their mean, pulled back by their reach.
    species.blocks.resize(2);
    species.blocks[0].center = {0, 0, 0};
    species.blocks[1].center = {4, 0, 0};
    species.blocks[1].halfExtents = {1, 2, 2};
    View const v = ombrel::specimenView(species, 0);
    EXPECT_EQ(v.eye, (Vec3{2, 2 * 5, -3 * 5})); // r = |(1, 2, 2)| + 2
}

TEST_F(Scene, SpecimenViewOfAOneBlockSpecies)
{
    platform::testing::ScriptedClock clock(0);
    vesk::BioAssembly species;
    species.id = "species-a";
    species.blocks.resize(1);
    species.blocks[0].ability = Ability::Adhesion;
    lab().ecology.catalogue.push_back(species);
    organisms().push_back(block(1, {0, 24, 0}, Ability::Feeding)); // not shown on the atlas page
    state().atlasMode = true;
    state().selectedSpecies = 0;
    render();
    EXPECT_EQ(state().faces.size(), 6u);
    EXPECT_EQ(surface.pixel(901, 429), rgb(17, 51, 140)); // its -z face, in front of the top
    EXPECT_EQ(state().eye, (Vec3{0, 2, -3}));
    EXPECT_EQ(surface.pixel(1200, 300), viewportColor); // no floor, no lines

    // Out of range: only the background (and the title).
    state().selectedSpecies = 1;
    render();
    EXPECT_TRUE(state().faces.empty());
    EXPECT_EQ(surface.pixel(901, 429), viewportColor);
    EXPECT_EQ(state().eye, (Vec3{0, 24, -10})); // the habitat camera
}

TEST_F(Scene, BoxAppendsThroughTheCameraOfTheState)
{
    render();
    std::size_t const before = state().faces.size();
    vesk::Polyhedron cube;
    cube.center = {0, 24, 0};
    ombrel::box(cube, {1, 0, 0}, true);
    ASSERT_EQ(state().faces.size(), before + 6);
    Face const& near = state().faces[before];
    EXPECT_EQ(near.depth, 9.0); // the -z face, 9 m ahead of the eye
    EXPECT_EQ(near.order, before);
    EXPECT_TRUE(near.highlight);
    cube.center = {0, 24, -30}; // behind the eye
    ombrel::box(cube, {1, 0, 0}, false);
    EXPECT_EQ(state().faces.size(), before + 6);
}

TEST_F(Scene, LineEndsNearThePlaneAreClampedNotOverflowed)
{
    render();
    // A line passing just in front of the eye, far to both sides.
    ombrel::line3(surface, {-1e12, 24, -9.85}, {1e12, 24, 1e6}, rgb(255, 0, 0));
    ombrel::line3(surface, {0, 24, -9.85}, {0, 24 + 1e300, -9.84}, rgb(255, 0, 0));
    ombrel::line3(surface, {nan, 24, 0}, {0, 24, 0}, rgb(255, 0, 0));
    // The first line crosses the viewport on the centre row.
    EXPECT_EQ(surface.pixel(400, 429), rgb(255, 0, 0));
    EXPECT_EQ(surface.pixel(1400, 429), rgb(255, 0, 0));
}

} // namespace
