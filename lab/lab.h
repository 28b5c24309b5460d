#pragma once

#include <cstdint>
#include <filesystem>

#include "earth/earth_model.h"
#include "ecology/ecology.h"
#include "lab/settings.h"
#include "physics/physics.h"
#include "physics/polyhedron.h"
#include "physics/quaternion.h"
#include "physics/vec3.h"

namespace ombrel {

// The experiment controller: owns one complete experiment (planet model,
// parameters, physics world, ecology) and advances it in ticks of 1/60 s.
// Members are public: the front end reads them to draw and writes
// `settings` between ticks. The physics world's pieces 1 to 6 are the
// container walls.
class Lab {
public:
    vesk::EarthModel earth;
    double nextRain = 0.0;  // seconds of simulated time
    double nextTrees = 0.0; // seconds
    std::uint32_t rains = 0; // releases since the reset; wraps
    double boxAngle = 0.0;  // radians, in [-pi, pi]
    Settings settings;
    vesk::Physics physics;
    vesk::Ecology ecology;
    std::uint64_t steps = 0; // ticks since the reset

    // Builds the experiment; reads "assets/habitats.txt" from the working
    // directory when it exists. Raises std::runtime_error "Invalid habitats
    // file" when it holds fewer than three numbers per habitat cell.
    Lab();
    ~Lab();

    // --- controller (lab.cpp, tick.cpp) ---

    // Restarts the experiment, keeping the habitat table and, when asked,
    // the catalogue. Raises the validation error before changing anything.
    void reset(bool keepSpecies);
    // Validates the parameters and pushes the per-tick settings into the ecology.
    void configure();
    // One tick of 1/60 s. Raises the validation error before changing anything.
    void step();

    // --- container (container.cpp) ---

    vesk::Vec3 rotationAxis() const;
    vesk::Quaternion boxRotation() const;
    // Poses and moves the six walls for the current angle. Allocates nothing.
    void updateBox();
    // Whether every corner of the box is finite and inside the container.
    bool contains(vesk::Polyhedron const& box) const;
    // Pushes live organisms and loose pieces back inside; what cannot fit
    // dies. Allocates nothing.
    void confine();

    // --- planting and releases (releases.cpp) ---

    void trees();
    void rain();
    bool release(std::uint64_t index);

    // --- atlas commands ---

    void saveAtlas(std::filesystem::path const& path) const;
    void loadAtlas(std::filesystem::path const& path);
    void exportAtlas(std::filesystem::path const& path) const;

private:
    // Drops every bio bond that ends on a matter piece, keeping the order of
    // the rest: piece ids are about to change or just changed (tick.cpp).
    void dropMatterBonds();
};

} // namespace ombrel
