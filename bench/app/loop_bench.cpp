// The timer loop of the window over a full container, on the real clock and
// the real 16 ms timer (off-screen): real time spent in the timer handler
// per timer message, ticks per message, the speed achieved, and how long a
// key event posted while the loop runs waits until the window handles it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

#include "app/platform/application.h"
#include "app/platform/clock.h"
#include "app/platform/testing/simulate.h"
#include "app/platform/window.h"
#include "app/proc.h"
#include "app/state.h"
#include "app/tick.h"
#include "lab/lab.h"

namespace {

namespace platform = ombrel::platform;
using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Releases newborn blocks quickly until the entity budget is nearly used,
// then goes back to the default parameters.
void fillContainer(ombrel::Lab& lab)
{
    ombrel::Settings const defaults = lab.settings;
    lab.settings.releaseInterval = 0.1;
    lab.settings.releaseCount = 24;
    for (int k = 0; k < 3000 && lab.ecology.organisms.size() + 8 < static_cast<std::size_t>(defaults.maxEntities); ++k)
        lab.step();
    lab.settings = defaults;
}

struct Measure {
    std::vector<double> handlerMs; // real time in the timer handler, per message
    std::vector<std::uint64_t> ticks;
    std::vector<double> keyDelayMs;
    std::atomic<std::int64_t> posted{0}; // steady-clock nanoseconds of the pending key, 0: none
};

void runLoop(benchmark::State& state, double speed, double seconds)
{
    ombrel::resetState();
    ombrel::State& s = ombrel::state();
    s.lab = std::make_unique<ombrel::Lab>();
    fillContainer(*s.lab);
    s.lab->settings.evolutionSpeed = speed;
    std::size_t const population = s.lab->ecology.organisms.size();

    Measure m;
    Clock::time_point const start = Clock::now();
    auto const wrapper = [&](platform::Message const& message) {
        if (message.kind == platform::MessageKind::KeyDown && message.key == platform::Key::F5) {
            std::int64_t const posted = m.posted.exchange(0);
            if (posted != 0)
                m.keyDelayMs.push_back(static_cast<double>(Clock::now().time_since_epoch().count() - posted) / 1e6);
            return;
        }
        if (message.kind != platform::MessageKind::Timer) {
            ombrel::proc(message);
            return;
        }
        std::uint64_t const before = s.lab->steps;
        Clock::time_point const begin = Clock::now();
        ombrel::proc(message);
        m.handlerMs.push_back(millisecondsBetween(begin, Clock::now()));
        m.ticks.push_back(s.lab->steps - before);
        if (millisecondsBetween(start, Clock::now()) > seconds * 1000.0)
            platform::destroyWindow();
    };
    platform::createWindow({u"VESK OMBREL — 生物演化实验室"}, wrapper);
    s.window = true;
    platform::showWindow();
    platform::testing::activate();
    platform::focusWindow();
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            window = w;

    // Keys typed at random moments from another thread, as the desktop
    // would queue them. The first key event made here sets up the
    // toolkit's keyboard device on this thread.
    { QKeyEvent const warmUp(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier); }
    std::atomic<bool> stop{false};
    std::thread typist([&] {
        std::uint32_t seed = 12345;
        while (!stop.load()) {
            seed = seed * 1664525u + 1013904223u;
            std::this_thread::sleep_for(std::chrono::milliseconds(150 + (seed >> 8) % 100));
            if (stop.load() || m.posted.load() != 0)
                continue;
            m.posted.store(Clock::now().time_since_epoch().count());
            QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier));
        }
    });
    s.lastTime = platform::nanoseconds();
    std::uint64_t const firstStep = s.lab->steps;
    Clock::time_point const loopStart = Clock::now();
    platform::startTimer(16);
    platform::run();
    double const realSeconds = millisecondsBetween(loopStart, Clock::now()) / 1000.0;
    stop.store(true);
    typist.join();
    platform::processEvents();

    auto mean = [](auto const& v) {
        double sum = 0.0;
        for (auto x : v)
            sum += static_cast<double>(x);
        return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
    };
    auto maximum = [](auto const& v) {
        return v.empty() ? 0.0 : static_cast<double>(*std::max_element(v.begin(), v.end()));
    };
    state.counters["organisms"] = static_cast<double>(population);
    state.counters["messages"] = static_cast<double>(m.handlerMs.size());
    state.counters["handler_ms_mean"] = mean(m.handlerMs);
    state.counters["handler_ms_max"] = maximum(m.handlerMs);
    state.counters["ticks_per_msg"] = mean(m.ticks);
    state.counters["tick_ms"] = mean(m.handlerMs) / std::max(1e-9, mean(m.ticks));
    state.counters["achieved_shown"] = s.achieved;
    state.counters["achieved_real"] = static_cast<double>(s.lab->steps - firstStep) / 60.0 / realSeconds;
    state.counters["keys"] = static_cast<double>(m.keyDelayMs.size());
    state.counters["key_delay_ms_mean"] = mean(m.keyDelayMs);
    state.counters["key_delay_ms_max"] = maximum(m.keyDelayMs);
    ombrel::resetState();
}

void TimerLoopFullContainer(benchmark::State& state)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    {
        int argc = 1;
        char name[] = "loop_bench";
        char* argv[] = {name, nullptr};
        platform::Application application(argc, argv);
        for (auto _ : state)
            runLoop(state, static_cast<double>(state.range(0)), 10.0);
    }
}
BENCHMARK(TimerLoopFullContainer)->Arg(1)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
