#pragma once

#include <string_view>

namespace ombrel {

// The timer handler: advances the experiment by whole ticks of 1/60 s
// against the real time since the previous timer message, moves the camera
// by the held keys and requests a repaint. Never lets an error escape: one
// pauses the run instead (pauseWith).
void tick();

// The timer work's failure path: pauses the run and shows the UTF-8
// message in the status line, without a box.
void pauseWith(std::string_view message);

// Seconds of simulated time in one tick.
inline constexpr double tickSeconds = 1.0 / 60.0;

} // namespace ombrel
