// The timer loop of the window over a full container, on the real clock and
// the real 16 ms timer (off-screen): real time spent in the timer handler
// per timer message, ticks per message, the speed achieved, and how long a
// key event posted while the loop runs waits until the window handles it.
// And the program's own window over the habitat after an hour, on the
// display the benchmark runs on if there is one: the processor time the
// process takes at speed 1 and while paused, and the speed reached at the
// highest speed.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "app/platform/application.h"
#include "app/platform/clock.h"
#include "app/platform/testing/simulate.h"
#include "app/platform/window.h"
#include "app/proc.h"
#include "app/start.h"
#include "app/state.h"
#include "app/tick.h"
#include "bench/app/hour_state.h"
#include "lab/lab.h"

namespace {

namespace platform = ombrel::platform;
using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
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
    // The entity budget nearly used.
    ombrel::bench::releaseUntil(*s.lab, static_cast<std::size_t>(s.lab->settings.maxEntities) - 8);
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

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Counts the window's paint events.
class Paints : public QObject {
public:
    std::uint64_t count = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return QObject::eventFilter(object, event);
    }
};

// The processor time of the process and of the window's thread (taken on
// it), the real clock, the ticks run and the paints so far.
struct Sample {
    double cpu = 0.0; // seconds
    double cpuWindow = 0.0;
    Clock::time_point real;
    std::uint64_t steps = 0;
    std::uint64_t paints = 0;
};

Sample sample(Paints const& paints)
{
    return {cpuSeconds(CLOCK_PROCESS_CPUTIME_ID), cpuSeconds(CLOCK_THREAD_CPUTIME_ID), Clock::now(),
            ombrel::state().lab->steps, paints.count};
}

// The program started as it starts itself, its controller then replaced by
// the habitat after an hour; the given seconds each at speed 1, paused, and
// at the highest speed (after a few seconds to settle). Processor time is
// in cores: the whole process's, and the window thread's alone (the rest is
// the toolkit's helper threads).
void WindowAfterAnHour(benchmark::State& state)
{
    // The display the benchmark runs on, if any.
    if (std::getenv("DISPLAY") != nullptr)
        ::unsetenv("QT_QPA_PLATFORM");
    else
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "loop_bench";
    char* argv[] = {name, nullptr};
    platform::Application application(argc, argv);
    struct Phase {
        char const* name;
        bool paused;
        double speed;
        double seconds;
    };
    double const seconds = static_cast<double>(state.range(0));
    Phase const phases[] = {
        {"settle", false, 1.0, 3.0}, {"speed1", false, 1.0, seconds}, {"paused", true, 1.0, seconds},
        {"fastest", false, 1000.0, seconds}};
    for (auto _ : state) {
        auto hour = std::make_unique<ombrel::Lab>();
        ombrel::bench::hourAtDefaults(*hour);
        ombrel::resetState();
        ombrel::startUp();
        ombrel::State& s = ombrel::state();
        s.lab = std::move(hour);
        s.lastTime = platform::nanoseconds();
        state.counters["organisms"] = static_cast<double>(s.lab->ecology.organisms.size());
        Paints paints;
        for (QWidget* w : QApplication::topLevelWidgets())
            w->installEventFilter(&paints);

        std::size_t current = 0;
        Sample begin;
        auto enter = [&] {
            s.paused = phases[current].paused;
            s.lab->settings.evolutionSpeed = phases[current].speed;
            begin = sample(paints);
        };
        std::function<void()> next = [&] {
            Sample const end = sample(paints);
            double const real = std::chrono::duration<double>(end.real - begin.real).count();
            std::string const phase = phases[current].name;
            if (phase != "settle") {
                state.counters["cpu_" + phase] = (end.cpu - begin.cpu) / real;
                state.counters["cpu_window_" + phase] = (end.cpuWindow - begin.cpuWindow) / real;
                state.counters["paints_per_s_" + phase] = static_cast<double>(end.paints - begin.paints) / real;
                state.counters["achieved_" + phase] = static_cast<double>(end.steps - begin.steps) / 60.0 / real;
            }
            if (++current == std::size(phases)) {
                platform::destroyWindow();
                return;
            }
            enter();
            QTimer::singleShot(static_cast<int>(phases[current].seconds * 1000.0), next);
        };
        enter();
        QTimer::singleShot(static_cast<int>(phases[current].seconds * 1000.0), next);
        platform::run();
        ombrel::resetState();
    }
}
BENCHMARK(WindowAfterAnHour)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
