#include <algorithm>
#include <cmath>
#include <numbers>

#include "ecology/avatar.h"
#include "ecology/ecology.h"
#include "physics/physics.h"

namespace vesk {

namespace {

constexpr int spots = 20;     // three rings: 8, 8 and 4 spots
constexpr int ringSpots = 8;  // 45 degrees apart, the first at +z
constexpr double maxRadius = 48.0;

} // namespace

void Ecology::place(std::uint64_t index, Physics const& physics, Vec3 avatar)
{
    if (index >= organisms.size() || !organisms[index].alive || !organisms[index].needsPlacement)
        return;
    if (clearAt(organisms[index], physics, index, avatar)) {
        organisms[index].needsPlacement = false;
        return;
    }
    // Lifted against the same gravity that the free-space test uses.
    Vec3 const up = upFrom(physics.gravity);
    Vec3 const start = organisms[index].center;
    double const size = length(organisms[index].halfExtents) + 1.0;
    for (int k = 0; k < spots; ++k) {
        int const ring = k / ringSpots;
        double const a = (k % ringSpots) * std::numbers::pi / 4.0;
        double const rho = std::min(maxRadius, size * (ring + 2));
        double const lift = 2.0 * ring + 0.02;
        organisms[index].center = start + Vec3{rho * std::sin(a), 0.0, rho * std::cos(a)} + up * lift;
        if (clearAt(organisms[index], physics, index, avatar)) {
            organisms[index].needsPlacement = false;
            return;
        }
    }
    // No room anywhere near: it stays at the last spot tried and dies.
    organisms[index].alive = false;
    ++deaths;
}

} // namespace vesk
