#include "app/number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>

namespace {

struct Case {
    double value;
    int decimals;
    char16_t const* text;
};

Case const cases[] = {
    {2.0, 1, u"2.0"},
    {0.8, 2, u"0.80"},
    {1.5, 1, u"1.5"},
    {0.98, 2, u"0.98"},
    {1.25, 2, u"1.25"},
    {120.0, 1, u"120.0"},
    {-3.25, 1, u"-3.2"},       // 3.25 is exact: the tie goes to even
    {0.125, 2, u"0.12"},       // exact tie
    {0.135, 2, u"0.14"},       // the double is just above the tie
    {2.675, 2, u"2.67"},       // the double is just below the tie
    {9.96, 1, u"10.0"},        // carry into a new digit
    {1234567.5, 1, u"1234567.5"}, // no grouping
    {-0.04, 1, u"-0.0"},       // negative values keep their sign
    {0.0, 2, u"0.00"},
    {3.7, 0, u"4"},
    {1e20, 1, u"100000000000000000000.0"},
    {800.0, 1, u"800.0"},
    {7.0, -2, u"7"},
};

void expectTable()
{
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ombrel::number(c.value, c.decimals), std::u16string(c.text));
    }
    EXPECT_EQ(ombrel::whole(0), u"0");
    EXPECT_EQ(ombrel::whole(1234567), u"1234567");
    EXPECT_EQ(ombrel::whole(std::numeric_limits<std::uint64_t>::max()), u"18446744073709551615");
    // The largest double in full, and many decimals, do not overflow.
    EXPECT_EQ(ombrel::number(std::numeric_limits<double>::max(), 2).size(), 309u + 3u);
    EXPECT_EQ(ombrel::number(1.0, 500).size(), 502u);
}

TEST(Number, FixedCorrectlyRoundedWithAFullStop) { expectTable(); }

TEST(Number, TheProcessLocaleChangesNothing)
{
    // The toolkit sets the process locale from the environment; under a
    // decimal-comma locale the texts stay the same.
    std::string const previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", 2.5);
    EXPECT_STREQ(buffer, "2,5"); // the locale is really in force
    expectTable();
    std::setlocale(LC_ALL, previous.c_str());
}

} // namespace
