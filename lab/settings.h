#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace ombrel {

// The whole configuration of an experiment. Every member is a double, whole
// numbers included, so the parameter table can walk them alike; the order is
// the order of the parameter form, the parameter file, the atlas and the
// gallery catalogue.
struct Settings {
    double evolutionSpeed = 1;
    double gravityStrength = 9.80665;
    double thrust = 10;
    double thrustCost = 0.1;
    double releaseInterval = 2;
    double releaseCount = 3;
    double releaseRadius = 9;
    double foodSpacing = 2;
    double foodEnergy = 12;
    double foodRefresh = 1;
    double newbornSize = 1;
    double newbornEnergy = 0.8;
    double redWeight = 1;
    double greenWeight = 1;
    double blueWeight = 1;
    double newbornStickiness = 1;
    double newbornSpeed = 1;
    double seed = 71;
    double releaseHeight = 18;
    double boxSpin = 5;
    double axisTilt = 0;
    double bones = 1;
    double maxEntities = 384;
    double reservedEntities = 96;
    double maxFood = 160;
    double adhesionHeight = 0.25;
    double adhereCreatures = 1;
    double adhereBones = 1;
    double adhereTrees = 1;
    double adhereOther = 1;
    double metabolism = 1;

    // Raises std::runtime_error with the message of the first broken rule.
    void validate() const;
};

inline constexpr std::size_t fieldCount = 31;
static_assert(sizeof(Settings) == fieldCount * sizeof(double), "Settings holds exactly the parameters");

// One parameter as the form, the files and the validation see it.
struct Field {
    std::u16string_view label; // as the user sees it, unit included
    double Settings::*member;
    bool integer; // the value must be a whole number
};

// The parameter table: entry k reads and writes parameter k.
std::array<Field, fieldCount> const& fields();

} // namespace ombrel
