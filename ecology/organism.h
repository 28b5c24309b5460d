#pragma once

#include <cstdint>
#include <string>

#include "physics/quaternion.h"
#include "physics/vec3.h"

namespace vesk {

enum class LifeKind : std::int32_t { Water = 0, Tree = 1, Block = 2 };

// Only water ever leaves Settled.
enum class OrganismState : std::int32_t { Rising = 0, Drifting = 1, Falling = 2, Settled = 3 };

// Also the index of the ability colour table.
enum class Ability : std::int32_t { Propulsion = 0, Feeding = 1, Adhesion = 2 };

// One entity of the ecology: a block of a block creature, a food plant or a
// body of water. Every creator starts from these values and overwrites what
// it sets.
struct Organism {
    std::uint32_t id = 0; // 0: the next motion step assigns one
    std::uint64_t origin = 0;
    LifeKind kind = LifeKind::Block;
    OrganismState state = OrganismState::Settled;
    Vec3 center;
    Vec3 halfExtents;
    Vec3 velocity;
    Vec3 color{0.4, 0.7, 0.2};
    Ability ability = Ability::Propulsion;
    Vec3 direction{0.0, 0.0, 1.0}; // block frame
    double energy = 1.0;
    double cooldownUntil = 0.0; // seconds of elapsed
    Quaternion orientation;
    Vec3 angularVelocity; // world frame
    double thrust = 6.0;
    double stickiness = 800.0;
    std::uint32_t faceMask = 63; // bit = axis * 2 + 1 for the negative side
    double naturalLength = 1.0;
    double angle = 2.0943951023931953;
    double angularStiffness = 16.0;
    std::uint32_t bondLimit = 3;
    std::string speciesId;
    bool bone = false;
    double born = 0.0;    // days of the day clock
    double settled = 0.0; // days
    double nextThink = 0.0; // seconds of elapsed
    double brightness = 1.0;
    double food = 6.0;
    bool alive = true;
    bool needsPlacement = false;
    bool grounded = false;
    bool landed = false;
    bool fractureMark = false;
    std::uint32_t generation = 0;
    double health = 100.0;
};

// One adhesive joint. `first` is usually an adhesion block but need not be
// (the bonds of a spawned species are laid as the species stores them).
struct BioBond {
    std::uint32_t first = 0;
    std::uint32_t second = 0; // organism id, or 1-based matter-piece id when toMatter
    bool toMatter = false;
    bool active = true;
    Vec3 offset;        // second end relative to the first, in the first end's frame
    double strength = 0.0;
    Quaternion rotation; // second end's orientation relative to the first
};

} // namespace vesk
