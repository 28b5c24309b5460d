#pragma once

// The frame's polygons apart from any drawing: the corners of a box's faces,
// near-plane clipping, collection, the painter's sort and the conversion of
// colours to pixels. Tests call these without a surface.

#include <array>
#include <cstdint>
#include <vector>

#include "app/face.h"
#include "app/platform/records.h"
#include "app/view.h"
#include "physics/polyhedron.h"
#include "physics/vec3.h"

namespace ombrel {

// The six faces of a box as corner indices of vesk::Polyhedron::vertices
// (bit 0 for +x, bit 1 for +y, bit 2 for +z): -z, +z, -x, +x, +y, -y.
inline constexpr std::array<std::array<std::uint8_t, 4>, 6> corners{{
    {0, 1, 3, 2},
    {4, 6, 7, 5},
    {0, 2, 6, 4},
    {1, 5, 7, 3},
    {2, 3, 7, 6},
    {0, 4, 5, 1},
}};

// Shade of face k of `corners`.
double shade(int k);

// One Sutherland-Hodgman pass of a camera-space quad against the near plane.
// Returns the number of points written to `out`; a quad can only give more
// than five when it is degenerate (non-finite or edge-on within rounding).
int clipNear(std::array<vesk::Vec3, 4> const& quad, std::array<vesk::Vec3, 8>& out);

// Appends those faces of the box that keep three to five points after
// clipping, every point finite, in the order of `corners`. A face with a
// non-finite point never enters the list: its depth could be NaN, and NaN
// has no place in the sort's ordering.
void collectBox(std::vector<Face>& faces, View const& view, vesk::Polyhedron const& box, vesk::Vec3 color,
                bool highlight);

// Clips a camera-space segment to the near plane. False when nothing is
// left to draw: both ends behind, or an end not finite.
bool clipLine(vesk::Vec3& a, vesk::Vec3& b);

// Projects every face's corners to pixels and lists, in collection order,
// the keys of the faces that can reach the viewport. A face draws inside
// the bounds of its pixels grown by one pixel left and up (the selection
// outline's reach); a face whose grown bounds miss the viewport is left out.
void projectFaces(std::vector<FaceKey>& keys, std::vector<Face>& faces, Projection const& projection,
                  platform::Rect viewport);

// Farthest first; equal depths keep their collection order.
void sortFaces(std::vector<FaceKey>& keys);

// 0 below 0 or NaN, 255 above 1, else trunc(channel × 255).
std::uint8_t channel(double value);
platform::Color toColor(vesk::Vec3 color);

} // namespace ombrel
