#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/face.h"
#include "app/platform/controls.h"
#include "app/platform/font.h"
#include "app/platform/records.h"
#include "physics/vec3.h"

namespace ombrel {

class Lab;

// The front end's state: one instance for the program, reached through
// state(). Tests reset it with resetState().
struct State {
    std::unique_ptr<Lab> lab; // the experiment controller
    bool window = false;      // the main window exists
    int width = 1440;         // client size in pixels
    int height = 900;
    int sceneBottom = 760; // bottom edge of the 3D viewport
    vesk::Vec3 camera{65.0, 60.0, -80.0};
    double yaw = -0.64;   // 0 looks along +z, positive turns towards +x
    double pitch = -0.48; // positive looks up
    vesk::Vec3 eye;       // eye and unit axes of the frame last drawn
    vesk::Vec3 viewRight;
    vesk::Vec3 viewUp;
    vesk::Vec3 viewForward;
    std::vector<Face> faces;        // polygons of the frame being drawn, in collection order
    std::vector<FaceKey> drawOrder; // the faces to draw, in drawing order
    std::uint32_t frames = 0;       // timer messages handled
    std::int64_t lastTime = 0;      // monotonic nanoseconds of the previous timer message
    double accumulator = 0.0;       // simulated seconds owed, at most 1
    double achieved = 0.0;          // smoothed simulated seconds per real second
    bool paused = false;
    bool atlasMode = false;
    int parameterPage = 0;
    std::uint32_t selectedBlock = 0; // organism id; 0 = none
    int selectedSpecies = -1;        // catalogue index; -1 = none
    bool smoke = false;
    bool dragging = false;
    platform::Point previousMouse;
    std::u16string status = u"演化进行中。右键拖动转向，WASD 移动，Q / E 升降。";
    platform::Control pauseButton;
    platform::Control listBox;
    std::vector<platform::Control> labels; // parameter rows: label and input of row j at j
    std::vector<platform::Control> edits;
    std::vector<platform::Control> parametersOnly;
    std::vector<platform::Control> atlasOnly;
    platform::Font font{16, 400};
    platform::Font titleFont{28, 600};
    platform::Font smallFont{12, 400};
    platform::Color panelBrush{21, 37, 44};

    State();
    State(State&&) noexcept;
    State& operator=(State&&) noexcept;
    ~State();
};

State& state();
// Back to the initial values, the controller dropped.
void resetState();

} // namespace ombrel
