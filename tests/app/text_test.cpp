/*
 * Round-trip tests for the UTF-8 and UTF-16 conversions, and for how ill-formed UTF-8 is replaced.
 */
#include "app/platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ombrel::platform::fromUtf8;
using ombrel::platform::toUtf8;

TEST(Text, ConvertsUtf8ToUtf16)
{
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    Case const cases[] = {
        {"", u""},
        {"Invalid habitats file", u"Invalid habitats file"},
        {"演化已暂停：", u"演化已暂停："},
        {"\xF0\x9F\x98\x80", u"\U0001F600"}, // outside the basic plane: a surrogate pair
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    // Each case must convert exactly both ways, including the empty string and an embedded NUL.
    for (Case const& c : cases) {
        EXPECT_EQ(fromUtf8(c.utf8), c.utf16);
        EXPECT_EQ(toUtf8(c.utf16), c.utf8);
    }
}

TEST(Text, IllFormedBytesBecomeReplacementCharacters)
{
    // Splitting the literal after "\xFF" stops the hex escape from taking in the following b, and
    // likewise after "\xBC" for c.
    std::u16string const text = fromUtf8("a\xFF" "b\xE6\xBC" "c");
    EXPECT_EQ(text.front(), u'a');
    EXPECT_EQ(text.back(), u'c');
    EXPECT_NE(text.find(u'\uFFFD'), std::u16string::npos);
    EXPECT_NE(text.find(u'b'), std::u16string::npos);
    // The first replacement character stands at index 1, right after 'a', in place of the stray
    // 0xFF byte.
    EXPECT_EQ(text.find(u'\uFFFD'), 1u);
}

} // namespace
