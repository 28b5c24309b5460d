// main of the front-end tests: one toolkit for the whole program, always on
// the off-screen platform, so no test needs a display or opens a window on
// the desktop.

#include "app/platform/application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The toolkit wants a private runtime folder; root's session has none.
    std::string runtime;
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        runtime = (std::filesystem::temp_directory_path() / "ombrel-runtime-XXXXXX").string();
        if (::mkdtemp(runtime.data()) != nullptr)
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        else
            runtime.clear();
    }
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        ombrel::platform::Application application(argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (!runtime.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
    return result;
}
