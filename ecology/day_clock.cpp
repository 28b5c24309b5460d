#include <cmath>
#include <limits>
#include <numbers>

#include "ecology/ecology.h"

namespace vesk {

namespace {

// Cosine and sine of the planet's axial tilt (about 23.44 degrees).
constexpr double tiltCos = 0.9174791997294519;
constexpr double tiltSin = 0.3977837579185512;
constexpr double planetCenterDepth = 6371004.0;

// Fraction of a day by which local time at p lags the day clock.
double solarPhase(Vec3 p)
{
    Vec3 const v{p.x, p.y + planetCenterDepth, p.z};
    double const r = length(v);
    if (!(r > 1e-9))
        return -0.25;
    Vec3 const n = v / r;
    return (std::atan2(tiltCos * n.x + tiltSin * n.z, n.y) - std::numbers::pi / 2.0) / (2.0 * std::numbers::pi);
}

} // namespace

std::int32_t Ecology::dawns(double from, double to, Vec3 position)
{
    double const phase = solarPhase(position);
    double const count = std::floor(to - phase) - std::floor(from - phase);
    // NaN and non-positive counts are no dawns; a count past the range of the
    // result saturates instead of overflowing the conversion.
    if (!(count > 0.0))
        return 0;
    if (count >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(count);
}

bool Ecology::daylight(double time, Vec3 position)
{
    double const d = time - solarPhase(position);
    return d - std::floor(d) < 0.5;
}

void Ecology::age(Organism& organism, double dayClock)
{
    auto since = [&](double t) { return dawns(t, dayClock, organism.center); };
    switch (organism.kind) {
    case LifeKind::Water:
        if (organism.state != OrganismState::Settled) {
            if (since(organism.born) > 10)
                organism.state = OrganismState::Falling;
        } else if (since(organism.settled) > 9) {
            organism.alive = false;
        }
        break;
    case LifeKind::Tree:
        if (since(organism.born) > 9)
            organism.alive = false;
        break;
    default:
        break; // blocks do not age
    }
}

} // namespace vesk
