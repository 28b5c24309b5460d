#pragma once

// Inside the layer only: toolkit key codes and events to the layer's keys.

#include "app/platform/keys.h"

class QKeyEvent;

namespace ombrel::platform {

Key keyFromQt(int qtKey);

// Updates the held-key state from one key press or release.
void trackKeyEvent(QKeyEvent const& event);

} // namespace ombrel::platform
