#include <cmath>

#include "earth/earth_model.h"
#include "earth/hash.h"
#include "ecology/ecology.h"
#include "ecology/seed.h"
#include "physics/physics.h"

namespace vesk {

namespace {

constexpr double slowStepPeriod = 0.05;
constexpr double motionStep = 1.0 / 60.0;
// A hair under 1/60 so that rounding in the sums never skips a motion step.
constexpr double motionThreshold = 0.016666666566666665;
constexpr std::size_t reservedOrganisms = 384;
constexpr double farSideBelow = -6371000.0;
constexpr double cloudCeiling = 2400.0;
constexpr double cloudRange = 6500.0;
constexpr double treeDropPeriod = 30.0;

} // namespace

void Ecology::update(Physics& physics, EarthModel const& model, Vec3 avatar, Vec3 gravity, double dt,
                     double timeScale)
{
    if (!std::isfinite(dt) || !(dt > 0.0))
        return;
    // A time scale that makes the advance infinite or NaN would poison the
    // day clock for good; that tick leaves the clock where it is.
    double const scaled = timeScale * dt;
    if (std::isfinite(scaled))
        dayClock += scaled / 86400.0;
    elapsed += dt;
    sinceStep += dt;
    stepAccumulator += dt;
    if (sinceStep >= slowStepPeriod) {
        step(physics, model, avatar, gravity, sinceStep);
        sinceStep = 0.0;
    }
    while (stepAccumulator >= motionThreshold) {
        moveBodies(physics, model, avatar, gravity, motionStep);
        stepAccumulator -= motionStep;
    }
}

void Ecology::step(Physics& physics, EarthModel const& model, Vec3 avatar, Vec3 /*gravity*/, double /*dt*/)
{
    if (organisms.capacity() < reservedOrganisms)
        organisms.reserve(reservedOrganisms);
    unloadPatches(avatar);
    evictArchives();
    std::erase_if(organisms, [](Organism const& o) { return !o.alive; });
    sproutWater(physics, model);

    std::size_t const count = organisms.size();
    for (std::size_t i = 0; i < count; ++i) {
        Organism& o = organisms[i];
        age(o, dayClock);
        if (!o.alive) {
            ++deaths;
            continue;
        }
        // Only water uses the planet's answer, so the query is skipped for
        // trees and blocks.
        if (o.kind != LifeKind::Water)
            continue;
        bool const farSide = o.center.y < farSideBelow;
        if (o.state == OrganismState::Rising || o.state == OrganismState::Drifting) {
            EarthRegion const cell = model.at(o.center.x, o.center.z, farSide);
            double const ground = model.surface(o.center.x, o.center.z, farSide);
            // World +z points north: clouds drift with the wind along both axes.
            o.velocity = {5.0 * cell.windEast, o.state == OrganismState::Rising ? 45.0 : 0.0,
                          5.0 * cell.windNorth};
            if (o.center.y - ground > cloudCeiling)
                o.state = OrganismState::Drifting;
            if (o.state == OrganismState::Drifting &&
                std::sin(0.025 * elapsed + 0.001 * o.center.x) + cell.convergence > 0.8 &&
                randomUnit(wrapSeed(0.125 * elapsed) + o.id) < 0.18)
                o.state = OrganismState::Falling;
        }
        if (o.state != OrganismState::Settled &&
            std::hypot(o.center.x - avatar.x, o.center.z - avatar.z) > cloudRange) {
            o.alive = false; // drifted out of reach: gone, not dead of anything
            continue;
        }
        if (daylight(dayClock, o.center) && elapsed >= o.nextThink) {
            o.nextThink = elapsed + treeDropPeriod;
            // `add` may move the list: take what it needs first.
            Vec3 const top = o.center + Vec3{0.0, o.halfExtents.y, 0.0};
            std::uint64_t const origin = o.origin;
            std::uint32_t const seed = wrapSeed(elapsed) + o.id;
            EcoProfile const& cell = profile(model, o.center);
            add(LifeKind::Tree, top, origin, seed, cell, 0.0);
        }
    }
}

} // namespace vesk
