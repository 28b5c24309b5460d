#include <cmath>

#include "ecology/ecology.h"

namespace vesk {

namespace {

constexpr double blastReach = 24.0;

} // namespace

bool Ecology::impact(std::uint64_t index, Vec3 impulse, bool applied)
{
    if (index >= organisms.size() || !organisms[index].alive)
        return false;
    double const s = length(impulse);
    // A hit that is not finite would write NaN into the velocity or health.
    if (!std::isfinite(s) || s < 1e-6)
        return false;

    Organism& organism = organisms[index];
    if (organism.kind == LifeKind::Block) {
        if (!applied)
            organism.velocity += impulse / mass(organism);
        std::uint32_t const id = organism.id;
        for (BioBond& bond : bonds) {
            if (!bond.active)
                continue;
            bool const mine = bond.first == id || (!bond.toMatter && bond.second == id);
            if (mine && s > bond.strength / 60.0) {
                bond.active = false;
                ++bondsBroken;
                organism.cooldownUntil = elapsed + 0.5;
            }
        }
        return true;
    }

    double const m = mass(organism);
    double const k = applied ? 12.0 * m : 5.0 * std::sqrt(m) + 12.0;
    organism.health -= 100.0 * s / k;
    if (organism.health > 0.0)
        return true;
    bool const splits = organism.kind == LifeKind::Water && organism.generation <= 1 &&
                        organism.halfExtents.x >= 0.25 && organism.halfExtents.z >= 0.25;
    if (splits) {
        organism.fractureMark = true;
    } else {
        organism.alive = false;
        ++deaths;
    }
    return true;
}

void Ecology::blast(Vec3 center, double strength)
{
    // The list may not grow during a hit, but its length is read afresh anyway.
    for (std::uint64_t i = 0; i < organisms.size(); ++i) {
        Vec3 const away = organisms[i].center - center;
        double const d = length(away);
        if (!(d < blastReach))
            continue;
        // Radially away from the centre; straight up for an organism at it.
        Vec3 const direction = d > 1e-9 ? away / d : Vec3{0.0, 1.0, 0.0};
        impact(i, direction * (strength / (d * d + 1.0)), false);
    }
}

} // namespace vesk
