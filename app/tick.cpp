#include "app/tick.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

#include "app/platform/clock.h"
#include "app/platform/controls.h"
#include "app/platform/keys.h"
#include "app/platform/window.h"
#include "app/smoke.h"
#include "app/species_list.h"
#include "app/state.h"
#include "app/wide.h"
#include "lab/lab.h"

namespace ombrel {

namespace {

// Real time one timer message may spend on ticks: a slow machine falls
// behind its target speed instead of freezing the window.
constexpr std::int64_t tickBudget = 10'000'000;

double held(platform::Key key) { return platform::keyHeld(key) ? 1.0 : 0.0; }

void moveCamera(State& s, double dt)
{
    if (s.atlasMode || !platform::windowFocusedAndForeground())
        return;
    double const speed = (platform::keyHeld(platform::Key::Shift) ? 24.0 : 9.0) * dt;
    double const forward = held(platform::Key::W) - held(platform::Key::S);
    double const right = held(platform::Key::D) - held(platform::Key::A);
    double const up = held(platform::Key::E) - held(platform::Key::Q);
    // Forward and right stay horizontal whatever the pitch.
    s.camera.z += std::cos(s.yaw) * forward * speed;
    s.camera.x += std::sin(s.yaw) * forward * speed;
    s.camera.z -= std::sin(s.yaw) * right * speed;
    s.camera.x += std::cos(s.yaw) * right * speed;
    s.camera.y = std::clamp(s.camera.y + up * speed, 0.3, 90.0);
    s.camera.x = std::clamp(s.camera.x, -120.0, 120.0);
    s.camera.z = std::clamp(s.camera.z, -120.0, 120.0);
}

void advance(State& s, std::int64_t now, double dt)
{
    double const owed = dt * s.lab->settings.evolutionSpeed + s.accumulator;
    s.accumulator = owed > 1.0 ? 1.0 : owed;
    // A negative speed must not pile up a debt that would keep the run
    // standing still long after the speed is positive again (a NaN too).
    if (!(s.accumulator >= 0.0))
        s.accumulator = 0.0;
    int n = 0;
    while (s.accumulator >= tickSeconds) {
        if (platform::nanoseconds() >= now + tickBudget)
            break; // the rest stays owed
        s.lab->step();
        ++n;
        s.accumulator -= tickSeconds;
    }
    s.achieved = (n / 60.0) / std::max(0.001, dt) * 0.05 + s.achieved * 0.95;
}

} // namespace

void pauseWith(std::string_view message)
{
    State& s = state();
    s.paused = true;
    platform::setText(s.pauseButton, u"继续演化");
    s.status = u"演化已暂停：" + wide(message);
}

void tick()
{
    State& s = state();
    try {
        std::int64_t const now = platform::nanoseconds();
        double const real = static_cast<double>(now - s.lastTime) / 1e9;
        s.lastTime = now;
        double const dt = std::min(0.1, real);
        if (!s.paused && s.lab)
            advance(s, now, dt);
        moveCamera(s, dt);
        s.frames += 1;
        if (s.frames % 60 == 0 && s.atlasMode)
            refreshList();
        platform::invalidate();
        if (s.smoke && s.frames == 180)
            smokeCapture();
    } catch (std::exception const& error) {
        pauseWith(error.what());
    }
}

} // namespace ombrel
