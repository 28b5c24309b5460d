#include "lab/lab.h"

#include <utility>
#include <vector>

#include "lab/container.h"
#include "lab/habitat_file.h"

namespace ombrel {

namespace {

// One wall before updateBox gives it its pose, size and motion.
vesk::MatterPiece wallPiece()
{
    vesk::MatterPiece wall;
    wall.center = {0.0, 0.0, 0.0};
    wall.halfExtents = {1.0, 1.0, 1.0};
    wall.velocity = {0.0, 0.0, 0.0};
    wall.angularVelocity = {0.0, 0.0, 0.0};
    wall.orientation = {};
    wall.mass = 9600.0;
    wall.owner = 0;
    wall.anchorHeight = 1e30;
    wall.reserved = 0xFFFFFFFFu;
    wall.color = {0.13, 0.24, 0.23};
    wall.alive = true;
    wall.anchored = true;
    wall.supported = false;
    // Past the last generation a blow may split, so that no blow on a bone
    // glued to a wall can break a wall into loose fragments and move the
    // walls off pieces 1 to 6.
    wall.generation = 18;
    wall.assembly = -1;
    wall.stress = 0.0;
    wall.bondableAfter = 0.0;
    wall.touchedAt = -1.0;
    wall.asleep = false;
    wall.bone = false;
    wall.building = false;
    return wall;
}

} // namespace

Lab::Lab()
{
    readHabitats("assets/habitats.txt", ecology.habitats);
    reset(false);
}

Lab::~Lab() = default;

void Lab::reset(bool keepSpecies)
{
    settings.validate();

    std::vector<vesk::EcoProfile> habitats = ecology.habitats;
    std::vector<vesk::BioAssembly> catalogue;
    if (keepSpecies)
        catalogue = ecology.catalogue;
    ecology = vesk::Ecology();
    ecology.habitats = std::move(habitats);
    ecology.catalogue = std::move(catalogue);
    ecology.useReleaseArea = true;
    ecology.releaseRadius = settings.releaseRadius;

    physics.clear();
    boxAngle = 0.0;
    for (std::size_t i = 0; i < wallCount; ++i)
        physics.add(wallPiece());
    updateBox();

    rains = 0;
    steps = 0;
    nextRain = 0.0;
    nextTrees = 0.0;
}

void Lab::configure()
{
    settings.validate();
    ecology.capacity = static_cast<std::uint64_t>(settings.maxEntities);
    ecology.softLimit = static_cast<std::uint64_t>(settings.maxEntities - settings.reservedEntities);
    ecology.bones = settings.bones != 0.0;
    ecology.adhesionHeight = settings.adhesionHeight;
    ecology.metabolismScale = settings.metabolism;
    // Validation leaves only 0 and 1 here.
    auto bit = [](double value) { return static_cast<std::uint32_t>(value); };
    ecology.adhesionMask = bit(settings.adhereCreatures) + 2 * bit(settings.adhereBones) +
                           4 * bit(settings.adhereTrees) + 8 * bit(settings.adhereOther);
}

} // namespace ombrel
