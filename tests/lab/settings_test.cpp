/*
 * Tests the Settings record, its field table and its validate method. The table from
 * ombrel::fields() must list 31 members in the record's layout order, each with a distinct UTF-16
 * label, and exactly ten fixed entries carry the integer flag. A default record must hold the
 * listed values and pass validation. A table of cases changes a default record and expects either
 * success or one message, which pins down both the rules and the order in which validate checks
 * them.
 */
#include "lab/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>

namespace {

using ombrel::Settings;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

std::string const metabolismMessage = "Basal metabolism multiplier must be nonnegative";
std::string const targetsMessage = "Adhesion targets must be 0 or 1";
std::string const bonesMessage = "Bone generation must be 0 or 1";
std::string const budgetMessage = "Invalid entity budget or adhesion height (entity counts: 0..1000000)";
std::string const finiteMessage = "Parameter must be finite (count and seed must be integers)";

// The message validate raises, or "" when the record is valid.
std::string failure(Settings const& s)
{
    try {
        s.validate();
    } catch (std::runtime_error const& e) {
        return e.what();
    }
    return "";
}

TEST(Settings, TableWalksEveryMemberInOrderWithItsLabelAndFlag)
{
    auto const& all = ombrel::fields();
    ASSERT_EQ(all.size(), 31u);

    // Entry k must refer to member k of the record: the files depend on it.
    Settings s;
    // Pointer arithmetic from the first member relies on the 31 doubles lying next to each other
    // starting at evolutionSpeed.
    double const* base = &s.evolutionSpeed;
    for (std::size_t k = 0; k < all.size(); ++k)
        EXPECT_EQ(&(s.*all[k].member), base + k) << "entry " << k;

    // By code point, so that a look-alike (x, ✕, 2) cannot pass.
    EXPECT_EQ(all[0].label, u"演化速度 \u00D7");
    EXPECT_EQ(all[1].label, u"重力 m/s\u00B2");
    EXPECT_EQ(all[19].label, u"箱体转速 / 度每秒");
    EXPECT_EQ(all[21].label, u"生成骨骸 0关/1开");
    EXPECT_EQ(all[30].label, u"基础代谢倍率");
    std::set<std::u16string_view> labels;
    for (auto const& field : all)
        labels.insert(field.label);
    // The set drops duplicates, so equal sizes mean every label differs.
    EXPECT_EQ(labels.size(), all.size());

    std::set<std::size_t> whole;
    for (std::size_t k = 0; k < all.size(); ++k)
        if (all[k].integer)
            whole.insert(k);
    // Exactly these ten entries carry the integer flag.
    EXPECT_EQ(whole, (std::set<std::size_t>{5, 17, 21, 22, 23, 24, 26, 27, 28, 29}));
}

TEST(Settings, DefaultsAreTheTableValues)
{
    // Compared with ==, so the defaults must equal these literals exactly, e.g. 9.80665 and 0.1 as
    // parsed from the same text.
    double const expected[] = {1,  9.80665, 10, 0.1, 2,  3,  9,   2,  12,  1,    1, 0.8, 1, 1, 1, 1,
                               1,  71,      18, 5,   0,  1,  384, 96, 160, 0.25, 1, 1,   1, 1, 1};
    Settings const s;
    for (std::size_t k = 0; k < 31; ++k)
        EXPECT_EQ(s.*ombrel::fields()[k].member, expected[k]) << "entry " << k;
    EXPECT_EQ(failure(s), "");
}

// Each case edits a default record; name labels the case in a failing expectation.
struct Case {
    char const* name;
    void (*change)(Settings&);
    std::string const* message; // nullptr: valid
};

// Cases that break several rules show the order of checks: metabolism and adhesion targets before
// bones, bones before the entity budget, the budget before finiteness. A NaN maximum is not caught
// by the budget rule and ends at the finiteness rule, while a NaN target or bones flag already
// fails its 0-or-1 rule. Negative release counts, negative zero metabolism and a reserve equal to
// the maximum are accepted.
Case const cases[] = {
    {"reserved equal to max", [](Settings& s) { s.reservedEntities = s.maxEntities = 384; }, nullptr},
    {"reserved above max", [](Settings& s) { s.reservedEntities = 385; }, &budgetMessage},
    {"max entities at the limit", [](Settings& s) { s.maxEntities = 1000000; }, nullptr},
    {"max entities past the limit", [](Settings& s) { s.maxEntities = 1000001; }, &budgetMessage},
    {"negative reserve", [](Settings& s) { s.reservedEntities = -1; }, &budgetMessage},
    {"max food past the limit", [](Settings& s) { s.maxFood = 2000000; }, &budgetMessage},
    {"negative adhesion height", [](Settings& s) { s.adhesionHeight = -0.01; }, &budgetMessage},
    {"fractional release count", [](Settings& s) { s.releaseCount = 2.5; }, &finiteMessage},
    {"negative release count", [](Settings& s) { s.releaseCount = -3; }, nullptr},
    {"fractional seed", [](Settings& s) { s.seed = 0.5; }, &finiteMessage},
    {"huge seed counts as whole", [](Settings& s) { s.seed = 4503599627370496.0; }, nullptr},
    {"bones one half, metabolism -1", [](Settings& s) { s.bones = 0.5; s.metabolism = -1; }, &metabolismMessage},
    {"metabolism negative zero", [](Settings& s) { s.metabolism = -0.0; }, nullptr},
    {"metabolism NaN", [](Settings& s) { s.metabolism = nan; }, &finiteMessage},
    {"target NaN", [](Settings& s) { s.adhereTrees = nan; }, &targetsMessage},
    {"target 2 before bones 2", [](Settings& s) { s.adhereOther = 2; s.bones = 2; }, &targetsMessage},
    {"target 0", [](Settings& s) { s.adhereCreatures = 0; }, nullptr},
    {"bones NaN", [](Settings& s) { s.bones = nan; }, &bonesMessage},
    {"bones 0 is valid", [](Settings& s) { s.bones = 0; }, nullptr},
    {"bones -1 before the budget", [](Settings& s) { s.bones = -1; s.maxFood = -1; }, &bonesMessage},
    {"max entities NaN passes the budget", [](Settings& s) { s.maxEntities = nan; }, &finiteMessage},
    {"budget before finiteness", [](Settings& s) { s.maxFood = -1; s.thrust = inf; }, &budgetMessage},
    {"infinite gravity", [](Settings& s) { s.gravityStrength = -inf; }, &finiteMessage},
    {"infinite adhesion height", [](Settings& s) { s.adhesionHeight = inf; }, &finiteMessage},
};

TEST(Settings, ValidationRulesApplyInOrder)
{
    for (Case const& c : cases) {
        Settings s;
        c.change(s);
        // Each case starts from a fresh default record, so changes never carry over.
        EXPECT_EQ(failure(s), c.message ? *c.message : "") << c.name;
    }
}

} // namespace
