#pragma once

#include "app/platform/message.h"

namespace ombrel {

// The main window's procedure: every message of the window comes here.
void proc(platform::Message const& message);

} // namespace ombrel
