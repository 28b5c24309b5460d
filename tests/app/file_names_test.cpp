/*
 * Tests two pure file-name helpers. dialogPattern turns the any-name pattern "*.*" into "*" and
 * leaves other patterns as they are. withDefaultExtension appends the default extension only when
 * the name does not already end in it, and the check ignores case.
 */
#include "app/platform/file_names.h"

#include <gtest/gtest.h>

namespace {

namespace platform = ombrel::platform;

TEST(FileNames, AnyNamePatternMeansEveryFile)
{
    EXPECT_EQ(platform::dialogPattern(u"*.*"), u"*");
    EXPECT_EQ(platform::dialogPattern(u"*.veskeco"), u"*.veskeco");
    EXPECT_EQ(platform::dialogPattern(u"*.veskparams"), u"*.veskparams");
}

TEST(FileNames, DefaultExtensionAddedWhenMissing)
{
    struct Case {
        char const* name;
        std::u16string_view extension;
        char const* result;
    };
    // Existing extensions are kept: "run.v2" and "preset.veskeco" gain the default after them, and
    // "run." gets no doubled dot. An empty extension or an empty path is returned unchanged.
    Case const cases[] = {
        {"/home/u/run", u"veskeco", "/home/u/run.veskeco"},
        {"/home/u/run.veskeco", u"veskeco", "/home/u/run.veskeco"},
        {"/home/u/run.VESKECO", u"veskeco", "/home/u/run.VESKECO"},
        {"/home/u/run.", u"veskeco", "/home/u/run.veskeco"},
        {"/home/u/run.v2", u"veskeco", "/home/u/run.v2.veskeco"},
        {"/home/u/preset.veskeco", u"veskparams", "/home/u/preset.veskeco.veskparams"},
        {"/home/u/图鉴", u"veskeco", "/home/u/图鉴.veskeco"},
        {"/home/u/gallery", u"", "/home/u/gallery"},
        {"", u"veskeco", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(platform::withDefaultExtension(std::filesystem::path(c.name), c.extension),
                  std::filesystem::path(c.result))
            << c.name;
}

} // namespace
