#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ecology/organism.h"
#include "physics/quaternion.h"
#include "physics/vec3.h"

namespace vesk {

// One block of a stored species, in the species' own frame.
struct BioTemplate {
    Vec3 center;
    Vec3 halfExtents{0.4, 0.4, 0.4};
    Vec3 direction{0.0, 0.0, 1.0};
    Ability ability = Ability::Propulsion;
    double energy = 1.0; // 0 marks a block spawned as a bone
    Quaternion orientation;
    double thrust = 6.0;
    double stickiness = 800.0;
    std::uint32_t faceMask = 63;
    double naturalLength = 1.0;
    double angle = 2.0943951023931953;
    double angularStiffness = 16.0;
    std::uint32_t bondLimit = 3;
};

// One species: its block layout, its bonds and its lineage.
struct BioAssembly {
    std::vector<BioTemplate> blocks;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> bonds; // block indices (i, j)
    std::vector<double> strengths;
    std::vector<Vec3> offsets;         // block j's position in block i's frame
    std::vector<Quaternion> rotations; // block j's orientation relative to block i
    std::string id;
    std::vector<std::string> parents;
    std::uint64_t replications = 0;
};

// One coloured box for drawing.
struct BioBox {
    Vec3 center;
    Vec3 halfExtents;
    Vec3 color;
    Quaternion orientation;
};

// Abundance weights of one habitat cell.
struct EcoProfile {
    double water = 1.0;
    double trees = 3.0;
    double creatures = 1.0;
};

} // namespace vesk
