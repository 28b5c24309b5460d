// main of the front-end tests: one toolkit for the whole program, always on
// the off-screen platform, so no test needs a display or opens a window on
// the desktop.

#include "app/platform/application.h"

#include <gtest/gtest.h>

#include <stdlib.h>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Under the C locale, so the toolkit's Chinese texts are shown to come
    // whatever the user's locale.
    ::setenv("LANG", "C", 1);
    for (char const* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        ::unsetenv(name);
    ::testing::InitGoogleTest(&argc, argv);
    ombrel::platform::Application application(argc, argv);
    return RUN_ALL_TESTS();
}
