/*
 * Passes organisms to the physics world as colliders and takes back the impulses physics recorded
 * against them. `syncColliders` rebuilds the collider list from scratch, leaving out dead
 * organisms and those still awaiting placement. `receiveContacts` applies each finite record to
 * its live organism, turns any approach speed above 3 into damage, and then empties the record
 * list.
 */
#include <cmath>

#include "ecology/ecology.h"
#include "physics/physics.h"

namespace vesk {

namespace {

// Approach speeds up to this are taken without harm.
constexpr double harmlessSpeed = 3.0;

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

void Ecology::syncColliders(Physics& physics) const
{
    physics.colliders.clear();
    for (Organism const& organism : organisms) {
        if (!organism.alive || organism.needsPlacement)
            continue;
        physics.colliders.push_back({organism.id, body(organism)});
    }
}

void Ecology::receiveContacts(Physics& physics)
{
    for (ExternalImpulse const& record : physics.externalImpulses) {
        // A broken record would turn the velocity into NaN for good.
        if (!finite(record.impulse) || !std::isfinite(record.speed))
            continue;
        std::uint64_t index = 0;
        // Records name organisms by id, so a linear search finds the live organism with that id. A
        // record with no match is skipped.
        while (index < organisms.size() && !(organisms[index].alive && organisms[index].id == record.organism))
            ++index;
        if (index == organisms.size())
            continue;
        Organism& organism = organisms[index];
        organism.velocity += record.impulse * (1.0 / mass(organism));
        double const s = record.speed;
        // Only the speed above the harmless limit does harm. At speed 5 the hit passed on is 0.4
        // of the impulse.
        if (s > harmlessSpeed)
            impact(index, record.impulse * ((s - harmlessSpeed) / s), true);
    }
    // Clearing the list keeps a record from being applied again on the next call.
    physics.externalImpulses.clear();
}

} // namespace vesk
