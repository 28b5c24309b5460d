/*
 * Each script installs a lambda capturing this into a global hook and clears that hook on
 * destruction, so the object must outlive every use of the hook. Destroying either of two
 * overlapping objects of one kind clears the hook for both.
 */
#include "app/platform/testing/script.h"

#include "app/platform/clock.h"
#include "app/platform/shell.h"

namespace ombrel::platform::testing {

ScriptedBoxes::ScriptedBoxes(std::initializer_list<Answer> answers) : answers_(answers)
{
    setMessageBoxHook([this](MessageBoxRequest const& request) {
        asked_.push_back(request);
        // An empty queue gets the Escape answer for this box's buttons instead of failing the
        // test.
        if (answers_.empty())
            return escapeAnswer(request.buttons);
        Answer const next = answers_.front();
        answers_.pop_front();
        return next;
    });
}

ScriptedBoxes::~ScriptedBoxes() { setMessageBoxHook(nullptr); }

ScriptedDialogs::ScriptedDialogs(std::initializer_list<std::filesystem::path> choices) : choices_(choices)
{
    setFileDialogHook([this](FileDialogPrompt const& prompt) {
        shown_.push_back(prompt);
        // An empty path means a cancelled dialog, which is also what cancel() queues.
        if (choices_.empty())
            return std::filesystem::path();
        std::filesystem::path next = choices_.front();
        choices_.pop_front();
        return next;
    });
}

ScriptedDialogs::~ScriptedDialogs() { setFileDialogHook(nullptr); }

ScriptedShell::ScriptedShell()
{
    setShellHook([this](std::filesystem::path const& file) {
        opened_.push_back(file);
        return accepts;
    });
}

ScriptedShell::~ScriptedShell() { setShellHook(nullptr); }

ScriptedClock::ScriptedClock(std::int64_t start) : now(start)
{
    setNanosecondClock([this] {
        // Only the nanosecond clock counts reads and steps. The millisecond clock reads now
        // without moving it, so 2,500,000 ns reads as 2 ms.
        ++reads_;
        std::int64_t const value = now;
        now += stepPerRead;
        return value;
    });
    setMillisecondClock([this] { return static_cast<std::uint64_t>(now / 1000000); });
}

ScriptedClock::~ScriptedClock()
{
    setNanosecondClock(nullptr);
    setMillisecondClock(nullptr);
}

} // namespace ombrel::platform::testing
