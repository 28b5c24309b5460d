#pragma once

// The toolkit's environment for a benchmark: the off-screen platform (or,
// when asked, the display the benchmark was started on, if any) and, when
// the machine gives none, a private runtime folder removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace ombrel::bench {

class OffscreenRuntime {
public:
    enum class Screen { Offscreen, DisplayIfAny };

    explicit OffscreenRuntime(Screen screen = Screen::Offscreen)
    {
        if (screen == Screen::DisplayIfAny && std::getenv("DISPLAY") != nullptr)
            ::unsetenv("QT_QPA_PLATFORM"); // the toolkit's own choice for the display
        else
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (std::getenv("XDG_RUNTIME_DIR") != nullptr)
            return;
        std::string folder = (std::filesystem::temp_directory_path() / "ombrel-bench-XXXXXX").string();
        if (::mkdtemp(folder.data()) != nullptr) {
            runtime_ = folder;
            ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        }
    }
    ~OffscreenRuntime()
    {
        if (runtime_.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(runtime_, ignored);
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    OffscreenRuntime(OffscreenRuntime const&) = delete;
    OffscreenRuntime& operator=(OffscreenRuntime const&) = delete;

private:
    std::filesystem::path runtime_;
};

} // namespace ombrel::bench
