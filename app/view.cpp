/*
 * Builds the habitat camera from position, yaw and pitch, maps world points into its frame and
 * projects them to viewport pixels; viewOf and setView copy the last frame's axes in and out of
 * State.
 */
#include "app/view.h"

#include <algorithm>
#include <cmath>

#include "app/state.h"

namespace ombrel {

using vesk::Vec3;

View habitatView(Vec3 camera, double yaw, double pitch)
{
    View view;
    view.eye = camera;
    view.right = {std::cos(yaw), 0.0, -std::sin(yaw)};
    view.forward = {std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
    // At yaw 0 and pitch 0, right is +x and forward is +z, so up = forward × right is +y.
    view.up = vesk::cross(view.forward, view.right);
    return view;
}

platform::Rect viewport(int width, int sceneBottom) { return {viewportLeft, viewportTop, width, sceneBottom}; }

Projection projection(int width, int sceneBottom)
{
    Projection p;
    // Focal is 0.9 of the viewport's shorter side: at 1440 by 760, min(1078, 648) gives 583.2.
    p.focal = 0.9 * std::min(width - viewportLeft, sceneBottom - viewportTop);
    p.cx = (width + viewportLeft) * 0.5;
    p.cy = (sceneBottom + viewportTop) * 0.5;
    return p;
}

Vec3 toCamera(View const& view, Vec3 world)
{
    Vec3 const d = world - view.eye;
    return {vesk::dot(d, view.right), vesk::dot(d, view.up), vesk::dot(d, view.forward)};
}

int pixelCoordinate(double value)
{
    constexpr double limit = 1073741824.0; // 2^30
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, -limit, limit));
}

platform::Point project(Projection const& projection, Vec3 cameraPoint)
{
    // Dividing by z needs a point in front; y is negated because pixel rows grow downwards.
    return {pixelCoordinate(projection.cx + cameraPoint.x * projection.focal / cameraPoint.z),
            pixelCoordinate(projection.cy - cameraPoint.y * projection.focal / cameraPoint.z)};
}

View viewOf(State const& state) { return {state.eye, state.viewRight, state.viewUp, state.viewForward}; }

void setView(State& state, View const& view)
{
    state.eye = view.eye;
    state.viewRight = view.right;
    state.viewUp = view.up;
    state.viewForward = view.forward;
}

} // namespace ombrel
