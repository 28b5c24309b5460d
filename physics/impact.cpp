#include <cmath>

#include "physics/physics.h"

namespace vesk {

double Physics::stressAt(Impact const& impact, double distance)
{
    double const spread = distance / std::fmax(impact.radius, 0.02) + 1.0;
    return length(impact.impulse) / (std::fmax(impact.duration, 1e-5) * std::fmax(impact.area, 1e-6)) /
           (spread * spread);
}

void Physics::impact(std::uint32_t id, Impact const& impact)
{
    (void)impact;
    if (id == 0 || id > pieces.size() || !pieces[id - 1].alive) return;
}

void Physics::blast(Vec3 center, double energy, double radius)
{
    (void)center;
    (void)energy;
    (void)radius;
}

} // namespace vesk
