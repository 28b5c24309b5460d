/*
 * Exercises the parameter form, which mirrors every Settings member in an edit or a check box.
 * syncSettings writes the settings into the controls, while apply and command 22 read them back
 * row by row; errors go to the status line and to a warning box. Settings are compared through
 * bits, so a value that reparses to a different double, or to 0.0 instead of -0.0, counts as a
 * failure. The fixture activates the simulated window so that focus, typing and message boxes can
 * be observed. Random round trips, one of them under a decimal-comma locale, check that the texts
 * the form writes read back exactly.
 */
#include "app/parameter_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <locale>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/pages.h"
#include "app/platform/controls.h"
#include "app/platform/testing/script.h"
#include "app/platform/testing/simulate.h"
#include "app/platform/window.h"
#include "app/state.h"
#include "front_end.h"
#include "lab/settings.h"

namespace {

namespace platform = ombrel::platform;
namespace sim = platform::testing;
using ombrel::Settings;
using ombrel::state;

// This is the tail that follows "Invalid parameter #n" in every row error; n is the 1-based row
// number.
constexpr char16_t rowMessage[] = u"; enter a finite number (count and seed require integers)";

// Collects one 64-bit pattern per field, in fields() order, from the double each member pointer
// names. Equal vectors therefore mean identical doubles, down to the sign of zero.
std::vector<std::uint64_t> bits(Settings const& s)
{
    std::vector<std::uint64_t> out;
    for (ombrel::Field const& f : ombrel::fields())
        out.push_back(std::bit_cast<std::uint64_t>(s.*f.member));
    return out;
}

class ParameterForm : public ombrel::testing::FrontEnd {
protected:
    void SetUp() override
    {
        FrontEnd::SetUp();
        sim::activate();
    }

    // Rows are indexed from 0 here, while error messages count them from 1.
    static void setRow(int row, std::u16string_view text) { platform::setText(state().edits[row], text); }
    static std::u16string row(int j) { return platform::text(state().edits[j]); }
};

TEST_F(ParameterForm, DefaultsAsTheShortestTextsAndCheckedBoxes)
{
    // These are the 27 text rows in order, each the shortest text for its default value.
    std::vector<std::u16string> const texts = {u"1",  u"9.80665", u"10", u"0.1", u"2",   u"3",   u"9",   u"2",   u"12",
                                               u"1",  u"1",       u"0.8", u"1",  u"1",   u"1",   u"1",   u"1",   u"71",
                                               u"18", u"5",       u"0",  u"1",   u"384", u"96",  u"160", u"0.25", u"1"};
    std::vector<std::u16string> shown;
    // There are 31 controls: 27 edits, plus the four check boxes at 26 to 29, which all start
    // checked.
    for (int j = 0; j < 31; ++j) {
        if (j >= 26 && j <= 29)
            EXPECT_TRUE(platform::checked(state().edits[j])) << j;
        else
            shown.push_back(row(j));
    }
    EXPECT_EQ(shown, texts);
}

TEST_F(ParameterForm, ExponentFormWhereItIsShorter)
{
    // Each value picks a case. 1e6 prints as "1e+06" (5 characters against 7 for 1000000), and
    // 1e-9 as "1e-09" rather than the 11 characters of 0.000000001. A 12-digit whole number stays
    // plain because its exponent form would be longer.
    lab().settings.maxEntities = 1e6;
    lab().settings.adhesionHeight = 1e-9;
    // Negative zero keeps its sign in the text, so the round trip stays bit for bit.
    lab().settings.evolutionSpeed = -0.0;
    lab().settings.gravityStrength = 123456789012.0;
    // Only box 28 follows adhereTrees; box 27 keeps its checked default, which shows that each box
    // is tied to its own member.
    lab().settings.adhereTrees = 0;
    ombrel::syncSettings();
    EXPECT_EQ(row(22), u"1e+06");
    EXPECT_EQ(row(25), u"1e-09");
    EXPECT_EQ(row(0), u"-0");
    EXPECT_EQ(row(1), u"123456789012");
    EXPECT_FALSE(platform::checked(state().edits[28]));
    EXPECT_TRUE(platform::checked(state().edits[27]));
}

TEST(ReadRow, DecimalNumbersOnlyWithBlanksAround)
{
    struct Case {
        std::u16string text;
        std::optional<double> value;
    };
    // The accepted cases take an optional sign, a leading or trailing dot and an exponent. The
    // rejected ones are non-decimal, non-finite, out of double range (underflow included), written
    // with a comma or a space inside, or using non-ASCII spaces or digits.
    std::vector<Case> const cases = {
        {u"1e3  ", 1000.0},
        {u" \t7\r\n", 7.0},
        {u"+2", 2.0},
        {u"-0.25", -0.25},
        {u".5", 0.5},
        {u"5.", 5.0},
        {u"2.5E-3", 0.0025},
        {u"1e-310", 1e-310}, // subnormal, still exact
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u"inf", std::nullopt},
        {u"-infinity", std::nullopt},
        {u"nan", std::nullopt},
        {u"0x10", std::nullopt},   // not 16: decimal only
        {u"1e-400", std::nullopt}, // not 0: out of range
        {u"1e400", std::nullopt},
        {u"12abc", std::nullopt},
        {u"2,5", std::nullopt}, // no decimal comma, whatever the locale
        {u"1 000", std::nullopt},
        {u"--1", std::nullopt},
        {u"\u00a07", std::nullopt}, // only ASCII white space is trimmed
        {u"\uff17", std::nullopt},  // a full-width digit
        {u"7\u3000", std::nullopt},
        {std::u16string(127, u'0'), 0.0},
        {std::u16string(128, u'0'), std::nullopt}, // longer than an input takes: never cut
    };
    for (Case const& c : cases) {
        // readRow is a free function, so no form or window is needed here.
        std::optional<double> const value = ombrel::readRow(c.text);
        // The UTF-16 text is narrowed unit by unit only for the failure message.
        EXPECT_EQ(value.has_value(), c.value.has_value()) << std::string(c.text.begin(), c.text.end());
        if (value && c.value) {
            // The comparison is exact: the parse must give the correctly rounded double, not a
            // neighbour.
            EXPECT_EQ(*value, *c.value);
        }
    }
}

TEST_F(ParameterForm, ABadRowIsFocusedSelectedAndReportedAndNothingIsCommitted)
{
    // ScriptedBoxes records every message box asked for while it lives.
    platform::testing::ScriptedBoxes boxes;
    Settings const before = lab().settings;
    // Reading stops at the first bad row, so row 1 is never committed and row 5 is never parsed.
    setRow(1, u"3");      // a good row that must not be committed
    setRow(0, u"12abc");  // the first bad row
    setRow(5, u"x");      // never read
    ombrel::action(22);
    // The status and the box carry the same text: a fixed prefix, then the 1-based row number,
    // then rowMessage.
    std::u16string const expected = u"操作失败：Invalid parameter #1" + std::u16string(rowMessage);
    EXPECT_EQ(state().status, expected);
    ASSERT_EQ(boxes.asked().size(), 1u);
    EXPECT_EQ(boxes.asked()[0].text, expected);
    EXPECT_EQ(boxes.asked()[0].title, u"VESK OMBREL");
    EXPECT_EQ(boxes.asked()[0].icon, platform::Icon::Warning);
    EXPECT_EQ(boxes.asked()[0].buttons, platform::Buttons::Ok);
    // Nothing is committed even though row 1 held a valid value: the form commits all rows or
    // none.
    EXPECT_EQ(bits(lab().settings), bits(before));
    // The bad row takes the focus with its whole text selected, so typing replaces that text.
    EXPECT_EQ(platform::focusedControl(), state().edits[0]);
    sim::type(u"4");
    EXPECT_EQ(row(0), u"4") << "the whole text was selected";
}

TEST_F(ParameterForm, RejectedTextsAndTheRowTheyAreReportedFor)
{
    struct Case {
        int row;
        std::u16string text;
        int reported;
    };
    // Each error reports the 1-based row. Rows 5 and 17 take whole numbers only, so 3.5 and 2.5
    // fail there, and row 30 rejects a full-width digit.
    std::vector<Case> const cases = {
        {0, u"", 1},       {0, u"  ", 1},       {1, u"inf", 2},      {2, u"nan", 3},       {3, u"0x10", 4},
        {4, u"1e-400", 5}, {17, u"2.5", 18},    {5, u"3.5", 6},      {21, u"1e999", 22},   {30, u"\uff11", 31},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.row);
        // Rewriting every row from the settings first leaves only this case's row bad.
        ombrel::syncSettings();
        setRow(c.row, c.text);
        Settings const before = lab().settings;
        try {
            // apply throws a runtime_error carrying the bare message; the status prefix seen in
            // the test above is not part of it.
            ombrel::apply();
            ADD_FAILURE() << "accepted";
        } catch (std::runtime_error const& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Invalid parameter #" + std::to_string(c.reported) +
                          "; enter a finite number (count and seed require integers)");
        }
        // The settings stay as they were when apply throws.
        EXPECT_EQ(bits(lab().settings), bits(before));
    }
}

TEST_F(ParameterForm, AcceptedRowsAreCommittedWithoutAReset)
{
    // A step count set beforehand must survive, since applying does not reset the laboratory.
    lab().steps = 7;
    setRow(4, u"1e3  ");
    setRow(17, u" -12 ");
    setRow(25, u"0.5");
    // Unchecking box 27 commits 0 to adhereBones, while box 28 stays checked and commits 1 to
    // adhereTrees.
    platform::setChecked(state().edits[27], false);
    // The focus starts in an edit so the test can see it return to the window after applying.
    platform::focusControl(state().edits[4]);
    ombrel::action(22);
    EXPECT_EQ(lab().settings.releaseInterval, 1000.0);
    EXPECT_EQ(lab().settings.seed, -12.0);
    EXPECT_EQ(lab().settings.adhesionHeight, 0.5);
    EXPECT_EQ(lab().settings.adhereBones, 0.0);
    EXPECT_EQ(lab().settings.adhereTrees, 1.0);
    EXPECT_EQ(state().status, u"参数已应用。新生参数只影响后续投放。");
    EXPECT_EQ(lab().steps, 7u) << "no reset";
    EXPECT_TRUE(platform::windowHasFocus());
    // apply reads the text but never rewrites it, so the blanks around it remain.
    EXPECT_EQ(row(4), u"1e3  ") << "the text stays as typed";
}

TEST_F(ParameterForm, AValidationFailureCommitsNothing)
{
    platform::testing::ScriptedBoxes boxes;
    Settings const before = lab().settings;
    setRow(0, u"2");
    // Row 22's default caps entities at 384, so 385 in row 23 parses but fails the check that
    // compares the two fields.
    setRow(23, u"385"); // more reserved entities than entities
    ombrel::action(22);
    EXPECT_EQ(state().status, u"操作失败：Invalid entity budget or adhesion height (entity counts: 0..1000000)");
    EXPECT_EQ(boxes.asked().size(), 1u);
    // Row 0's valid 2 is not committed either, because the check runs after every row has been
    // read.
    EXPECT_EQ(bits(lab().settings), bits(before));
    setRow(23, u"384");
    ombrel::action(22);
    // With row 23 corrected, the same form commits, including the 2 that stayed in row 0's edit.
    EXPECT_EQ(lab().settings.reservedEntities, 384.0) << "equal is allowed";
    EXPECT_EQ(lab().settings.evolutionSpeed, 2.0);
}

TEST_F(ParameterForm, ARejectedRowOutOfViewIsShownBeforeItTakesTheFocus)
{
    platform::testing::ScriptedBoxes boxes;
    // The failing row's page is shown before the row takes the focus.
    setRow(20, u"tilt"); // page 1, while page 0 is shown
    ombrel::action(22);
    EXPECT_EQ(state().parameterPage, 1);
    EXPECT_FALSE(state().atlasMode);
    EXPECT_TRUE(platform::controlShown(state().edits[20]));
    EXPECT_FALSE(platform::controlShown(state().edits[0]));
    EXPECT_EQ(platform::focusedControl(), state().edits[20]);

    // From the atlas page (the reset command applies the form too).
    ombrel::syncSettings();
    // syncSettings has just rewritten row 20, so row 3 is now the only bad row while the atlas
    // page is shown.
    setRow(3, u"?");
    ombrel::mode(true);
    // An Ok answer is scripted for any box the reset command raises.
    boxes.answer(platform::Answer::Ok);
    // Command 11 applies the form too. The bad row leaves the atlas page for parameter page 0,
    // hides the list box and focuses row 3.
    ombrel::action(11);
    EXPECT_FALSE(state().atlasMode);
    EXPECT_EQ(state().parameterPage, 0);
    EXPECT_TRUE(platform::controlShown(state().edits[3]));
    EXPECT_FALSE(platform::controlShown(state().listBox));
    EXPECT_EQ(platform::focusedControl(), state().edits[3]);
}

// A valid record with every member drawn from the whole range of doubles
// (whole where the rules ask for it).
Settings randomSettings(std::mt19937_64& random)
{
    // Random 64-bit patterns are reinterpreted as doubles, so any finite value can be drawn,
    // subnormals and both zeros included. Infinities and NaNs are drawn again.
    auto any = [&random] {
        for (;;) {
            double const v = std::bit_cast<double>(random());
            if (std::isfinite(v))
                return v;
        }
    };
    // Draws a whole count uniformly below limit; with limit 1e6 + 1 it lies in 0..1000000, the
    // range the entity checks allow.
    auto count = [&random](double limit) {
        return std::floor(std::uniform_real_distribution<double>(0.0, limit)(random));
    };
    Settings s;
    for (ombrel::Field const& f : ombrel::fields())
        s.*f.member = f.integer ? std::floor(any()) : any();
    // These two fields are made non-negative and keep their drawn magnitudes.
    s.metabolism = std::abs(s.metabolism);
    s.adhesionHeight = std::abs(s.adhesionHeight);
    // Each flag takes 0 or 1 from the lowest random bit.
    for (double Settings::*target : {&Settings::adhereCreatures, &Settings::adhereBones, &Settings::adhereTrees,
                                     &Settings::adhereOther, &Settings::bones})
        s.*target = static_cast<double>(random() & 1);
    s.maxEntities = count(1e6 + 1);
    // Reserved entities never exceed the maximum, the rule the validation failure test breaks.
    s.reservedEntities = std::min(count(1e6 + 1), s.maxEntities);
    s.maxFood = count(1e6 + 1);
    // validate runs on the drawn record before it is used.
    s.validate();
    return s;
}

void roundTrips(std::uint64_t seed)
{
    // With a fixed seed, every run draws the same 200 records.
    std::mt19937_64 random(seed);
    for (int i = 0; i < 200; ++i) {
        Settings const drawn = randomSettings(random);
        ombrel::state().lab->settings = drawn;
        ombrel::syncSettings();
        // Clearing to defaults first means every compared bit came from the edits and not from
        // leftover settings.
        ombrel::state().lab->settings = Settings{};
        ombrel::apply();
        ASSERT_EQ(bits(ombrel::state().lab->settings), bits(drawn)) << "draw " << i;
    }
}

TEST_F(ParameterForm, RandomValidSettingsSurviveTheFormBitForBit) { roundTrips(20); }

TEST_F(ParameterForm, AndUnderALocaleWithADecimalComma)
{
    // Saves the C locale's name and the global C++ locale so both can be restored at the end.
    std::string const previousC = std::setlocale(LC_ALL, nullptr);
    std::locale const previous = std::locale::global(std::locale("de_DE.UTF-8"));
    // From here both the C and the C++ locale use a decimal comma, the setting under which
    // locale-aware formatting or parsing would write or expect a comma.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    roundTrips(21);
    // A dot is still read as the decimal point under this locale.
    setRow(0, u"2.5");
    ombrel::apply();
    EXPECT_EQ(lab().settings.evolutionSpeed, 2.5);
    std::locale::global(previous);
    std::setlocale(LC_ALL, previousC.c_str());
}

} // namespace
