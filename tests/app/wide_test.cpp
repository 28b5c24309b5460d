/*
 * Checks that wide turns UTF-8 into UTF-16, keeping CJK and four-byte characters (as a surrogate
 * pair) and replacing an invalid byte with U+FFFD.
 */
#include "app/wide.h"

#include <gtest/gtest.h>

namespace {

TEST(Wide, EngineTextsBecomeUtf16AndBadBytesReplacementCharacters)
{
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    // The split literal keeps \xFF from taking b as another hex digit.
    Case const cases[] = {
        {"", u""},
        {"Cannot write atlas", u"Cannot write atlas"},
        {"图鉴 species-0a", u"图鉴 species-0a"},
        {"\xF0\x9F\x99\x82", u"\U0001F642"},
        {"a\xFF" "b", u"a\uFFFDb"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(ombrel::wide(c.utf8), c.utf16) << c.utf8;
}

} // namespace
