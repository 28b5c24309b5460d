#pragma once

// Scripts for tests: each object replaces one of the layer's hooks while it
// lives (message boxes, file dialogs, the desktop shell, the clocks) and
// records what the program asked. Nothing modal ever appears.

#include "app/platform/file_dialog.h"
#include "app/platform/message_box.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <vector>

namespace ombrel::platform::testing {

// Answers boxes from a queue; a box met with an empty queue gets the answer
// Escape would give.
class ScriptedBoxes {
public:
    explicit ScriptedBoxes(std::initializer_list<Answer> answers = {});
    ~ScriptedBoxes();
    ScriptedBoxes(ScriptedBoxes const&) = delete;
    ScriptedBoxes& operator=(ScriptedBoxes const&) = delete;

    void answer(Answer next) { answers_.push_back(next); }
    std::vector<MessageBoxRequest> const& asked() const { return asked_; }
    std::size_t unused() const { return answers_.size(); }

private:
    std::deque<Answer> answers_;
    std::vector<MessageBoxRequest> asked_;
};

// Picks files from a queue; a dialog met with an empty queue is cancelled.
class ScriptedDialogs {
public:
    explicit ScriptedDialogs(std::initializer_list<std::filesystem::path> choices = {});
    ~ScriptedDialogs();
    ScriptedDialogs(ScriptedDialogs const&) = delete;
    ScriptedDialogs& operator=(ScriptedDialogs const&) = delete;

    void choose(std::filesystem::path next) { choices_.push_back(std::move(next)); }
    void cancel() { choices_.emplace_back(); }
    std::vector<FileDialogPrompt> const& shown() const { return shown_; }
    std::size_t unused() const { return choices_.size(); }

private:
    std::deque<std::filesystem::path> choices_;
    std::vector<FileDialogPrompt> shown_;
};

// Records the files given to the desktop and answers with `accepts`.
class ScriptedShell {
public:
    ScriptedShell();
    ~ScriptedShell();
    ScriptedShell(ScriptedShell const&) = delete;
    ScriptedShell& operator=(ScriptedShell const&) = delete;

    bool accepts = true;
    std::vector<std::filesystem::path> const& opened() const { return opened_; }

private:
    std::vector<std::filesystem::path> opened_;
};

// Both clocks on one scripted time in nanoseconds (the millisecond clock
// reads it divided by 1,000,000). Every read of the nanosecond clock
// returns the time and then moves it on by stepPerRead.
class ScriptedClock {
public:
    explicit ScriptedClock(std::int64_t start = 0);
    ~ScriptedClock();
    ScriptedClock(ScriptedClock const&) = delete;
    ScriptedClock& operator=(ScriptedClock const&) = delete;

    std::int64_t now = 0;
    std::int64_t stepPerRead = 0;
    void advance(std::int64_t nanoseconds) { now += nanoseconds; }
    int reads() const { return reads_; }

private:
    int reads_ = 0;
};

} // namespace ombrel::platform::testing
