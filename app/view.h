#pragma once

// The camera and the projection of the 3D viewport. The renderer draws with
// them and picking casts its rays through the same projection.

#include "app/platform/records.h"
#include "physics/vec3.h"

namespace ombrel {

struct State;

// Eye and unit axes of a camera.
struct View {
    vesk::Vec3 eye;
    vesk::Vec3 right;
    vesk::Vec3 up;
    vesk::Vec3 forward;
};

// Focal length and centre of the viewport in pixels.
struct Projection {
    double focal = 0.0;
    double cx = 0.0;
    double cy = 0.0;
};

// Camera-space points with z at or beyond this are in front.
inline constexpr double nearPlane = 0.15;
inline constexpr int viewportLeft = 362;
inline constexpr int viewportTop = 112;

// The free camera of the habitat: yaw 0 looks along +z, positive yaw turns
// towards +x, positive pitch looks up.
View habitatView(vesk::Vec3 camera, double yaw, double pitch);

// The bottom edge of the viewport in a window of the given height.
inline constexpr int sceneBottomOf(int height) { return height - 154; }
// The viewport rectangle, right and bottom edges excluded.
platform::Rect viewport(int width, int sceneBottom);
Projection projection(int width, int sceneBottom);

vesk::Vec3 toCamera(View const& view, vesk::Vec3 world);

// One pixel coordinate: truncated towards zero after clamping to ±2^30,
// so a point very close to the near plane cannot overflow the conversion.
int pixelCoordinate(double value);

// The pixel of a camera-space point in front of the near plane.
platform::Point project(Projection const& projection, vesk::Vec3 cameraPoint);

// The camera of the frame last drawn, as the state keeps it, and back.
View viewOf(State const& state);
void setView(State& state, View const& view);

} // namespace ombrel
