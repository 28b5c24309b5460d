#include <algorithm>
#include <cstdint>
#include <vector>

#include "lab/container.h"
#include "lab/lab.h"

namespace ombrel {

namespace {

constexpr double tick = 1.0 / 60.0;
constexpr vesk::Vec3 avatar{45.0, 1.0, 45.0}; // outside the container
// A due time equal to the current time within rounding counts as reached.
constexpr double dueMargin = 1e-9;
constexpr std::uint64_t cleanUpPeriod = 600;
constexpr std::size_t cullAbove = 1024; // pieces, dead ones included

} // namespace

void Lab::dropMatterBonds()
{
    std::erase_if(ecology.bonds, [](vesk::BioBond const& bond) { return bond.toMatter; });
}

void Lab::step()
{
    configure();
    boxAngle = turnedAngle(boxAngle, settings.boxSpin);
    updateBox();
    confine();
    ecology.releaseRadius = settings.releaseRadius;
    ecology.thrustScale = settings.thrust;
    ecology.thrustCostScale = settings.thrustCost;
    physics.setGravity({0.0, -settings.gravityStrength, 0.0});

    double const now = static_cast<double>(steps) / 60.0;
    double const t = now + dueMargin;
    if (t >= nextTrees) {
        trees();
        nextTrees = now + settings.foodRefresh;
    }
    if (t >= nextRain) {
        rain();
        nextRain = now + settings.releaseInterval;
    }

    ecology.update(physics, earth, avatar, physics.gravity, tick, 0.0);
    // The step may compact the world by itself (its history check); piece
    // ids then change behind the ecology's matter bonds, which are dropped
    // at once, as the clean-up does.
    std::uint64_t const compactions = physics.compactions();
    physics.step(tick);
    if (physics.compactions() != compactions)
        dropMatterBonds();
    ecology.receiveContacts(physics);
    confine();

    if (steps % cleanUpPeriod == cleanUpPeriod - 1) {
        if (physics.pieces.size() > cullAbove)
            for (vesk::MatterPiece& piece : physics.pieces)
                if (!piece.anchored)
                    piece.alive = false;
        // Whatever the count: the compaction renumbers piece ids.
        dropMatterBonds();
        physics.compactHistory();
    }
    ++steps;
}

} // namespace ombrel
