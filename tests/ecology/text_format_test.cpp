/*
 * Pins down the routines that read and write numbers and tokens as text. formatNumber writes a
 * double in general notation with 17 significant digits, parseNumber, parseWhole and parseUnsigned
 * read whole tokens, and TokenReader splits a stream on white space. Output strings are checked
 * exactly, and every finite double must survive a write and a read bit for bit. Refused tokens
 * must leave the output of parseNumber and parseUnsigned unchanged.
 */
#include "ecology/text_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

namespace {

using vesk::formatNumber;
using vesk::parseNumber;

using Limits = std::numeric_limits<double>;

TEST(TextFormat, WritesGeneralNotationWithSeventeenDigits)
{
    struct {
        double value;
        char const* text;
    } const cases[] = {
        {384, "384"},
        {0.25, "0.25"},
        {0.1, "0.10000000000000001"},
        {1e-8, "1e-08"},
        {9.80665, "9.8066499999999994"},
        {-0.0, "-0"},
        {0.0001, "0.0001"},
        {0.00001, "1.0000000000000001e-05"},
        {1e16, "10000000000000000"},
        {1e17, "1e+17"},
        {Limits::max(), "1.7976931348623157e+308"},
        {-Limits::denorm_min(), "-4.9406564584124654e-324"},
    };
    // The rows follow printf's %.17g: 17 significant digits, so 0.1 shows its nearest double,
    // trailing zeros dropped, and exponent form once the decimal exponent is below -4 or at least
    // 17, which is why 0.0001 and 1e16 stay plain while 0.00001 and 1e17 do not.
    for (auto const& c : cases)
        EXPECT_EQ(formatNumber(c.value), c.text);
}

TEST(TextFormat, EveryFiniteDoubleReadsBackBitForBit)
{
    std::vector<double> values = {0.0,
                                  -0.0,
                                  Limits::denorm_min(),
                                  -Limits::denorm_min(),
                                  std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF}), // largest subnormal
                                  Limits::min(),
                                  Limits::max(),
                                  Limits::lowest(),
                                  0.1,
                                  1.0 / 3.0};
    // Random 64-bit patterns read as doubles reach every exponent and sign; infinities and NaNs
    // are skipped, so the list fills with finite values up to 20000.
    std::mt19937_64 random(12345);
    while (values.size() < 20000) {
        double const v = std::bit_cast<double>(random());
        if (std::isfinite(v))
            values.push_back(v);
    }
    for (double v : values) {
        // back starts at 7.0, so a parse that claims success without writing fails the bit
        // comparison.
        double back = 7.0;
        ASSERT_TRUE(parseNumber(formatNumber(v), back)) << formatNumber(v);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v)) << formatNumber(v);
    }
}

TEST(TextFormat, ReadsOnlyWholeDecimalNumbersInRange)
{
    struct {
        char const* token;
        bool ok;
        double value;
    } const cases[] = {
        {"12", true, 12},       {"-0.5", true, -0.5},    {"+3", true, 3},         {".5", true, 0.5},
        {"5.", true, 5},        {"1E3", true, 1000},     {"1e-310", true, 1e-310}, {"1e400", false, 0},
        {"-1e400", false, 0},   {"1e-400", false, 0},    {"inf", false, 0},       {"-infinity", false, 0},
        {"nan", false, 0},      {"+nan", false, 0},      {"0x10", false, 0},      {"1,5", false, 0},
        {"1e", false, 0},       {"12abc", false, 0},     {"", false, 0},          {"-", false, 0},
        {"+", false, 0},        {"+-1", false, 0},       {"--1", false, 0},       {"١", false, 0},
    };
    // Underflow counts as out of range just like overflow: 1e-400 is refused while the subnormal
    // 1e-310 is read; hex, inf, nan, a comma, a trailing letter, a lone or doubled sign and a
    // non-Latin digit all fail.
    for (auto const& c : cases) {
        double value = 99.0;
        EXPECT_EQ(parseNumber(c.token, value), c.ok) << c.token;
        EXPECT_EQ(value, c.ok ? c.value : 99.0) << c.token;
    }
}

TEST(TextFormat, ReadsOnlyWholeIntegersOfTheirKind)
{
    struct {
        char const* token;
        bool wholeOk;
        bool unsignedOk;
    } const cases[] = {
        {"0", true, true},         {"+7", true, true},        {"-1", true, false},
        {"-0", true, false},       {"1.0", false, false},     {"5x", false, false},
        {"+-1", false, false},     {"", false, false},        {"2147483648", false, true},
        {"18446744073709551615", false, true},                {"18446744073709551616", false, false},
    };
    // 2147483648 is one past the largest 32-bit int and 18446744073709551615 is 2^64 - 1, marking
    // each parser's upper edge; -0 passes as whole but not as unsigned, which refuses a minus
    // sign.
    for (auto const& c : cases) {
        int whole = 99;
        std::uint64_t count = 99;
        EXPECT_EQ(vesk::parseWhole(c.token, whole), c.wholeOk) << c.token;
        EXPECT_EQ(vesk::parseUnsigned(c.token, count), c.unsignedOk) << c.token;
        if (!c.unsignedOk) {
            EXPECT_EQ(count, 99u) << c.token;
        }
    }
}

TEST(TextFormat, TokensAreSplitByAnyRunOfWhiteSpace)
{
    std::istringstream in(" \t\r\nVESK 5\v\f-1.5\r\n\r\n  x\n");
    vesk::TokenReader reader(in);
    std::vector<std::string> tokens;
    for (std::string t; reader.next(t);)
        tokens.push_back(t);
    EXPECT_EQ(tokens, (std::vector<std::string>{"VESK", "5", "-1.5", "x"}));

    std::istringstream empty(" \n\t ");
    vesk::TokenReader none(empty);
    // next empties the string even when it finds no token, as the left-over text shows.
    std::string t = "left over";
    EXPECT_FALSE(none.next(t));
    EXPECT_TRUE(t.empty());
}

} // namespace
