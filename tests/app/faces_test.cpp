/*
 * Tests the steps that turn boxes into drawable faces. collectBox emits up to six shaded faces in
 * camera space, and clipNear and clipLine cut polygons and lines at the near plane z = 0.15.
 * projectFaces keeps sort keys only for faces that can reach the viewport, sortFaces orders those
 * keys farthest first, and channel and toColor turn colour components into bytes. The helpers
 * build axis-aligned or turned boxes and collect them through an identity view, so expected points
 * can be written in world coordinates. The cases cover table order, clip counts, non-finite input
 * and two thousand random boxes.
 */
#include "app/faces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using ombrel::Face;
using ombrel::View;
using vesk::Polyhedron;
using vesk::Quaternion;
using vesk::Vec3;

double const nan = std::numeric_limits<double>::quiet_NaN();
double const inf = std::numeric_limits<double>::infinity();

// Camera at the origin looking along +z: camera space is world space.
View const identity{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// With the default orientation the box is axis-aligned, as the expected corners below show,
// spanning center ± half on each axis.
Polyhedron cube(Vec3 center, Vec3 half = {1, 1, 1}, Quaternion orientation = {})
{
    Polyhedron box;
    box.center = center;
    box.halfExtents = half;
    box.orientation = orientation;
    return box;
}

// Builds the unit quaternion (w, x, y, z) for a turn by angle about axis. Normalising the axis
// first lets callers pass any non-zero direction.
Quaternion turn(Vec3 axis, double angle)
{
    axis = axis / vesk::length(axis);
    double const s = std::sin(angle / 2);
    return {std::cos(angle / 2), axis.x * s, axis.y * s, axis.z * s};
}

std::vector<Face> collect(Polyhedron const& box, Vec3 color = {0.5, 0.5, 0.5}, bool highlight = false)
{
    std::vector<Face> faces;
    // The box is collected through the identity view, so face points come out in the same
    // coordinates as the box.
    ombrel::collectBox(faces, identity, box, color, highlight);
    return faces;
}

TEST(Faces, CornerTableNamesEachSideOnce)
{
    // Every face's corners share the bit of its side, and the other bit of
    // that axis is the same for all four.
    int const axis[6] = {2, 2, 0, 0, 1, 1};
    int const side[6] = {0, 1, 0, 1, 1, 0};
    for (int k = 0; k < 6; ++k)
        for (std::uint8_t c : ombrel::corners[static_cast<std::size_t>(k)])
            EXPECT_EQ((c >> axis[k]) & 1, side[k]) << "face " << k;
    // These are the shade multipliers of the first and last faces.
    EXPECT_DOUBLE_EQ(ombrel::shade(0), 0.58);
    EXPECT_DOUBLE_EQ(ombrel::shade(5), 0.955);
}

TEST(Faces, BoxInFrontGivesSixShadedQuadsInTableOrder)
{
    std::vector<Face> const faces = collect(cube({0, 0, 10}), {0.12, 0.35, 0.95}, true);
    ASSERT_EQ(faces.size(), 6u);
    // A face's depth is the mean z of its points. The unit box at z = 10 puts -z at 9, +z at 11
    // and every side at (9 + 9 + 11 + 11) / 4 = 10.
    double const depths[6] = {9, 11, 10, 10, 10, 10};
    for (std::size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(faces[k].count, 4);
        EXPECT_EQ(faces[k].depth, depths[k]);
        EXPECT_EQ(faces[k].order, k);
        EXPECT_TRUE(faces[k].highlight);
        // The colour is the box colour times its face's shade, and the highlight flag is passed
        // through unchanged.
        EXPECT_EQ(faces[k].color, (Vec3{0.12, 0.35, 0.95} * ombrel::shade(static_cast<int>(k))));
    }
    // The -z face walks corners 0, 1, 3, 2.
    EXPECT_EQ(faces[0].points[0], (Vec3{-1, -1, 9}));
    EXPECT_EQ(faces[0].points[1], (Vec3{1, -1, 9}));
    EXPECT_EQ(faces[0].points[2], (Vec3{1, 1, 9}));
    EXPECT_EQ(faces[0].points[3], (Vec3{-1, 1, 9}));
}

TEST(Faces, NearPlaneClipTable)
{
    struct Case {
        char const* name;
        std::array<Vec3, 4> quad;
        int count;
    } const cases[] = {
        {"all in front", {{{0, 0, 1}, {1, 0, 1}, {1, 1, 2}, {0, 1, 2}}}, 4},
        {"all behind", {{{0, 0, -1}, {1, 0, -1}, {1, 1, 0.1}, {0, 1, 0.1}}}, 0},
        {"two behind", {{{0, 0, -1}, {1, 0, -1}, {1, 1, 2}, {0, 1, 2}}}, 4},
        {"one behind", {{{0, 0, -1}, {1, 0, 1}, {1, 1, 2}, {0, 1, 1}}}, 5},
        {"three behind", {{{0, 0, -1}, {1, 0, -1}, {1, 1, 2}, {0, 1, -1}}}, 3},
        {"on the plane counts as in front", {{{0, 0, 0.15}, {1, 0, 0.15}, {1, 1, 0.15}, {0, 1, 0.15}}}, 4},
        // Alternating: only a degenerate quad does this; the working list
        // holds it and collection drops it.
        {"alternating", {{{0, 0, 1}, {1, 0, -1}, {1, 1, 1}, {0, 1, -1}}}, 6},
        {"non-finite corners", {{{0, 0, 1}, {nan, 0, nan}, {1, 1, 1}, {0, inf, -inf}}}, 6},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<Vec3, 8> out;
        int const count = ombrel::clipNear(c.quad, out);
        EXPECT_EQ(count, c.count);
        // Six-point results are only compared by count, since collection discards them.
        if (c.count > 5)
            continue;
        for (int i = 0; i < count; ++i)
            EXPECT_GE(out[static_cast<std::size_t>(i)].z, 0.15 - 1e-15);
    }
}

TEST(Faces, BoxesAgainstTheNearPlane)
{
    // Wholly behind: nothing. Just behind the plane: nothing either.
    EXPECT_TRUE(collect(cube({0, 0, -5})).empty());
    // At z = -0.86 the far face lies at 0.14, just short of the plane, so every corner is behind.
    EXPECT_TRUE(collect(cube({0, 0, -0.86})).empty());

    // Cut through its middle: the near face goes, the far face stays whole,
    // the four sides keep two corners and two crossings.
    std::vector<Face> const cut = collect(cube({0, 0, 0.5}));
    ASSERT_EQ(cut.size(), 5u);
    // The far face sits at z = 1.5, and each side keeps two corners at 1.5 plus two crossings at
    // 0.15, giving a mean of 0.825.
    EXPECT_EQ(cut[0].count, 4);
    EXPECT_EQ(cut[0].depth, 1.5);
    for (std::size_t k = 1; k < 5; ++k) {
        EXPECT_EQ(cut[k].count, 4);
        EXPECT_NEAR(cut[k].depth, (1.5 + 1.5 + 0.15 + 0.15) / 4, 1e-12);
    }
    // order numbers the faces actually emitted, so it stays consecutive after the near face is
    // dropped.
    for (std::size_t k = 0; k < cut.size(); ++k)
        EXPECT_EQ(cut[k].order, k);

    // With a body diagonal along z, the corner nearest the camera poking
    // behind the plane leaves three pentagons; only the farthest corner in
    // front leaves three triangles.
    Quaternion const q = turn({1, -1, 0}, 0.9553166181245093);
    struct Case {
        double z;
        int pentagons, triangles, quads;
    } const cases[] = {{1.5, 3, 0, 3}, {-1.4, 0, 3, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.z);
        std::vector<Face> const faces = collect(cube({0, 0, c.z}, {1, 1, 1}, q));
        int counts[6] = {};
        for (Face const& f : faces) {
            // Indexing counts by f.count relies on every face having at most five points.
            ++counts[f.count];
            for (int i = 0; i < f.count; ++i)
                EXPECT_GE(f.points[static_cast<std::size_t>(i)].z, 0.15 - 1e-12);
        }
        EXPECT_EQ(counts[5], c.pentagons);
        EXPECT_EQ(counts[3], c.triangles);
        EXPECT_EQ(counts[4], c.quads);
    }
}

TEST(Faces, ClippedFacesKeepThreeToFivePointsOverRandomBoxes)
{
    // The fixed seed makes the random boxes the same on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(-3, 3), size(0.05, 2), angle(-3.2, 3.2);
    std::size_t seen = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        Polyhedron const box = cube({place(random), place(random), place(random)},
                                    {size(random), size(random), size(random)},
                                    turn({place(random), place(random), place(random) + 0.01}, angle(random)));
        for (Face const& f : collect(box)) {
            ++seen;
            ASSERT_GE(f.count, 3);
            ASSERT_LE(f.count, 5);
            double sum = 0;
            for (int i = 0; i < f.count; ++i) {
                ASSERT_GE(f.points[static_cast<std::size_t>(i)].z, 0.15 - 1e-12);
                sum += f.points[static_cast<std::size_t>(i)].z;
            }
            // Exact equality holds because the sum is taken in point order, just as the depth is
            // computed.
            ASSERT_EQ(f.depth, sum / f.count);
        }
    }
    // More than 1000 faces shows that enough of the random boxes reached the front of the plane.
    EXPECT_GT(seen, 1000u);
}

TEST(Faces, NonFiniteBoxesGiveNoFace)
{
    struct Case {
        char const* name;
        Polyhedron box;
    } const cases[] = {
        {"NaN centre", cube({nan, 0, 5})},
        {"infinite centre", cube({0, 0, inf})},
        {"NaN extent", cube({0, 0, 5}, {1, nan, 1})},
        {"infinite extent", cube({0, 0, 5}, {inf, 1, 1})},
        {"NaN orientation", cube({0, 0, 5}, {1, 1, 1}, {nan, 0, 0, 0})},
        {"infinite orientation", cube({0, 0, 5}, {1, 1, 1}, {1, inf, 0, 0})},
        {"straddling with a NaN extent", cube({0, 0, 0.2}, {1, 1, nan})},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Any non-finite centre, extent or orientation yields no face, even for a box that
        // straddles the plane.
        EXPECT_TRUE(collect(c.box).empty());
    }
    // A NaN colour still draws (it converts to 0).
    EXPECT_EQ(collect(cube({0, 0, 5}), {nan, 0, 0}).size(), 6u);
}

TEST(Faces, LineClipTable)
{
    struct Case {
        char const* name;
        Vec3 a, b;
        bool drawn;
        Vec3 a2, b2; // expected ends when drawn
    } const cases[] = {
        {"both in front", {0, 0, 1}, {1, 1, 2}, true, {0, 0, 1}, {1, 1, 2}},
        {"both behind", {0, 0, -1}, {1, 1, 0.1}, false, {}, {}},
        {"first behind", {0, 0, -1.85}, {4, 8, 2.15}, true, {2, 4, 0.15}, {4, 8, 2.15}},
        {"second behind", {4, 8, 2.15}, {0, 0, -1.85}, true, {4, 8, 2.15}, {2, 4, 0.15}},
        {"first on the plane", {0, 0, 0.15}, {0, 0, -1}, true, {0, 0, 0.15}, {0, 0, 0.15}},
        {"NaN end", {nan, 0, 1}, {0, 0, 1}, false, {}, {}},
        {"infinite end", {0, 0, 1}, {0, 0, inf}, false, {}, {}},
        {"infinite end behind", {0, 0, 1}, {inf, 0, -inf}, false, {}, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 a = c.a, b = c.b;
        ASSERT_EQ(ombrel::clipLine(a, b), c.drawn);
        if (!c.drawn)
            continue;
        for (auto [got, want] : {std::pair{a, c.a2}, std::pair{b, c.b2}}) {
            EXPECT_NEAR(got.x, want.x, 1e-12);
            EXPECT_NEAR(got.y, want.y, 1e-12);
            EXPECT_NEAR(got.z, want.z, 1e-15);
        }
    }
}

TEST(Faces, SortIsFarthestFirstTiesInCollectionOrder)
{
    // Each key's order is its index, and the depths repeat so that ties can be checked.
    std::vector<ombrel::FaceKey> keys;
    double const depths[] = {1, 3, 1, 2, 3, 2, 1};
    for (double d : depths)
        keys.push_back({d, static_cast<std::uint32_t>(keys.size())});
    ombrel::sortFaces(keys);
    // Depth 3 comes first (1, 4), then depth 2 (3, 5), then depth 1 (0, 2, 6), with each tie kept
    // in index order.
    std::uint32_t const expected[] = {1, 4, 3, 5, 0, 2, 6};
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(keys[i].order, expected[i]) << i;

    // Many equal depths (the sort's larger algorithm): the same order as a
    // stable sort on depth alone.
    std::mt19937 random(3);
    keys.clear();
    for (std::uint32_t i = 0; i < 5000; ++i)
        keys.push_back({static_cast<double>(random() % 17), i});
    std::vector<ombrel::FaceKey> stable = keys;
    std::stable_sort(stable.begin(), stable.end(), [](auto const& a, auto const& b) { return a.depth > b.depth; });
    ombrel::sortFaces(keys);
    for (std::size_t i = 0; i < keys.size(); ++i)
        ASSERT_EQ(keys[i].order, stable[i].order) << i;
}

// Which faces reach the viewport (10, 10) to (50, 40): a face draws within
// its corners' pixel bounds and one pixel left and up of them.
TEST(Faces, KeysLeaveOutFacesThatCannotReachTheViewport)
{
    // Camera-space corners at z = 1 that project to whole pixels.
    ombrel::Projection const projection{64.0, 0.0, 0.0};
    // Dividing by 64 and negating y places each corner on the given pixel under this projection.
    auto quad = [](int left, int top, int right, int bottom) {
        Face f;
        f.count = 4;
        int const xs[] = {left, right, right, left}, ys[] = {top, top, bottom, bottom};
        for (std::size_t i = 0; i < 4; ++i)
            f.points[i] = {xs[i] / 64.0, -ys[i] / 64.0, 1.0};
        return f;
    };
    struct Case {
        char const* name;
        Face face;
        bool kept;
    } const cases[] = {
        {"inside", quad(20, 20, 30, 30), true},
        {"around the whole viewport", quad(-500, -500, 900, 900), true},
        {"across the left side", quad(0, 20, 15, 30), true},
        {"ending on the left column", quad(0, 20, 10, 30), true},
        {"ending left of it", quad(0, 20, 9, 30), false},
        {"starting on the column after the right side: its outline reaches in", quad(50, 20, 60, 30), true},
        {"starting one further", quad(51, 20, 60, 30), false},
        {"ending on the top row", quad(20, 0, 30, 10), true},
        {"ending above it", quad(20, 0, 30, 9), false},
        {"starting on the row below the bottom", quad(20, 40, 30, 45), true},
        {"starting one further down", quad(20, 41, 30, 45), false},
    };
    std::vector<Face> faces;
    for (Case const& c : cases) {
        faces.push_back(c.face);
        faces.back().order = static_cast<std::uint32_t>(faces.size() - 1);
        // Distinct depths show that each kept key carries its own face's depth.
        faces.back().depth = static_cast<double>(faces.size());
    }
    std::vector<ombrel::FaceKey> keys;
    ombrel::projectFaces(keys, faces, projection, {10, 10, 50, 40});
    std::size_t next = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The walk assumes kept keys come out in face order, so one cursor matches them against
        // the cases.
        bool const kept = next < keys.size() && keys[next].order == i;
        EXPECT_EQ(kept, cases[i].kept);
        if (kept) {
            EXPECT_EQ(keys[next].depth, faces[i].depth);
            ++next;
        }
    }
}

TEST(Faces, ColourChannels)
{
    struct Case {
        double value;
        int channel;
    } const cases[] = {{-0.1, 0}, {nan, 0}, {1.5, 255}, {0.5, 127}, {0.0, 0}, {1.0, 255}, {inf, 255}, {-inf, 0},
                       {0.0696, 17}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ombrel::channel(c.value), c.channel);
    }
    // 0.203 × 255 = 51.765 gives 51 and 0.551 × 255 = 140.505 gives 140, while the first component
    // matches the 0.0696 case.
    EXPECT_EQ(ombrel::toColor({0.12 * 0.58, 0.35 * 0.58, 0.95 * 0.58}), (ombrel::platform::rgb(17, 51, 140)));
}

} // namespace
