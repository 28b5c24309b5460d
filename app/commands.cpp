// Stand-in until the commands arrive: pause or continue, and the overview
// camera, which the keys of the window already reach.

#include "app/commands.h"

#include "app/controls.h"
#include "app/platform/controls.h"
#include "app/platform/window.h"
#include "app/state.h"

namespace ombrel {

void action(int id)
{
    State& s = state();
    switch (id) {
    case 10:
        s.accumulator = 0.0;
        s.paused = !s.paused;
        platform::setText(s.pauseButton, s.paused ? u"继续演化" : u"暂停演化");
        break;
    case 13:
        s.camera = {65.0, 60.0, -80.0};
        s.yaw = -0.64;
        s.pitch = -0.48;
        mode(false);
        break;
    default: return;
    }
    platform::focusWindow();
    platform::invalidate();
}

} // namespace ombrel
