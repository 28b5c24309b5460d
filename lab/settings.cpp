/*
 * Holds the table of editable parameters and checks a Settings against fixed rules. Each table
 * entry pairs a display label with a pointer to its Settings member and a flag marking it as
 * whole-numbered. validate tests specific ranges first, then walks the whole table for finiteness
 * and wholeness, so only members listed in the table get those last checks. fields hands the same
 * table to callers.
 */
#include "lab/settings.h"

#include <cmath>
#include <stdexcept>

namespace ombrel {

namespace {

// The order here is the order fields() returns; the third value marks members that must be whole
// numbers.
constexpr std::array<Field, fieldCount> table{{
    {u"演化速度 ×", &Settings::evolutionSpeed, false},
    {u"重力 m/s²", &Settings::gravityStrength, false},
    {u"推进倍率", &Settings::thrust, false},
    {u"推进能耗倍率", &Settings::thrustCost, false},
    {u"投放间隔 / 秒", &Settings::releaseInterval, false},
    {u"每次投放数量", &Settings::releaseCount, true},
    {u"投放半径 / 米", &Settings::releaseRadius, false},
    {u"食物间距 / 米", &Settings::foodSpacing, false},
    {u"单株食物能量", &Settings::foodEnergy, false},
    {u"食物刷新 / 秒", &Settings::foodRefresh, false},
    {u"新生块尺寸倍率", &Settings::newbornSize, false},
    {u"新生块初始能量率", &Settings::newbornEnergy, false},
    {u"红块投放权重", &Settings::redWeight, false},
    {u"绿块投放权重", &Settings::greenWeight, false},
    {u"蓝块投放权重", &Settings::blueWeight, false},
    {u"新生块粘性倍率", &Settings::newbornStickiness, false},
    {u"新生块初速倍率", &Settings::newbornSpeed, false},
    {u"随机种子", &Settings::seed, true},
    {u"投放高度 / 米", &Settings::releaseHeight, false},
    {u"箱体转速 / 度每秒", &Settings::boxSpin, false},
    {u"转轴倾角 / 度", &Settings::axisTilt, false},
    {u"生成骨骸 0关/1开", &Settings::bones, true},
    {u"最大生态实体数", &Settings::maxEntities, true},
    {u"预留实体名额", &Settings::reservedEntities, true},
    {u"最大食物数量", &Settings::maxFood, true},
    {u"黏性高度 / 米", &Settings::adhesionHeight, false},
    {u"黏接动物块", &Settings::adhereCreatures, true},
    {u"黏接骸骨", &Settings::adhereBones, true},
    {u"黏接树", &Settings::adhereTrees, true},
    {u"黏接其它任何", &Settings::adhereOther, true},
    {u"基础代谢倍率", &Settings::metabolism, false},
}};

// Exact comparison: 0.5 and NaN both fail, so these flags can later be cast straight to integers.
bool zeroOrOne(double v) { return v == 0.0 || v == 1.0; }

} // namespace

std::array<Field, fieldCount> const& fields() { return table; }

void Settings::validate() const
{
    // The ordered comparisons of the first four rules let a NaN through on
    // purpose: the last rule reports it as not finite.
    if (metabolism < 0.0)
        throw std::runtime_error("Basal metabolism multiplier must be nonnegative");
    if (!zeroOrOne(adhereCreatures) || !zeroOrOne(adhereBones) || !zeroOrOne(adhereTrees) || !zeroOrOne(adhereOther))
        throw std::runtime_error("Adhesion targets must be 0 or 1");
    if (!zeroOrOne(bones))
        throw std::runtime_error("Bone generation must be 0 or 1");
    // Example: maxEntities 1000 with reservedEntities 1200 fails; 1000 with 1000 passes, and
    // configure then derives a soft limit of zero.
    if (maxEntities < 0.0 || maxEntities > 1000000.0 || reservedEntities < 0.0 || reservedEntities > maxEntities ||
        maxFood < 0.0 || maxFood > 1000000.0 || adhesionHeight < 0.0)
        throw std::runtime_error("Invalid entity budget or adhesion height (entity counts: 0..1000000)");
    for (Field const& field : table) {
        // Reads the member through its pointer-to-member. Example: a seed of 3.5 is finite but
        // flagged as whole, so floor gives 3.0, the two differ and the throw fires; a seed of -7
        // passes.
        double const v = this->*field.member;
        // Beyond 2^52 every double is whole, and floor returns it unchanged.
        if (!std::isfinite(v) || (field.integer && std::floor(v) != v))
            throw std::runtime_error("Parameter must be finite (count and seed must be integers)");
    }
}

} // namespace ombrel
