#pragma once

#include <array>
#include <cstdint>

#include "app/platform/records.h"
#include "physics/vec3.h"

namespace ombrel {

// One polygon of the frame being drawn, in camera space after near-plane
// clipping: a quad cut by one plane keeps at most five corners, so the
// corners live in the record and a frame allocates nothing once the face
// list has grown.
struct Face {
    std::array<vesk::Vec3, 5> points;
    std::uint8_t count = 0; // corners in use, at least three
    vesk::Vec3 color;       // channels nominally 0..1, shade applied
    double depth = 0.0;     // mean camera-space z of the corners: the sort key
    bool highlight = false; // outlined with the 2-pixel selection pen
    std::uint32_t order = 0; // position in collection order: breaks depth ties
    std::array<platform::Point, 5> pixels; // the corners projected, once the frame's order is made
};

// A face's place in the painter's order. The sort moves these keys, a tenth
// of a face's size, and the faces stay where collection put them.
struct FaceKey {
    double depth = 0.0;
    std::uint32_t order = 0; // the face's index in the frame's list
};

} // namespace ombrel
