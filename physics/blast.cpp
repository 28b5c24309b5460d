#include <algorithm>
#include <cmath>

#include "physics/face_contact.h"
#include "physics/physics.h"

namespace vesk {

void Physics::blast(Vec3 center, double energy, double radius)
{
    // Refused unless place, energy and reach are finite: an endless energy or
    // reach would split pieces for seconds on end.
    bool const finite = std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(center.z) &&
                        std::isfinite(energy) && std::isfinite(radius);
    if (!finite || energy <= 0.0 || radius <= 0.0) return;

    struct Target {
        std::uint32_t id;
        double weight;
    };
    std::vector<Target> targets;
    double weightSum = 0.0;
    Vec3 const reach{radius, radius, radius};
    for (std::uint32_t id : query(Box{center - reach, center + reach})) {
        if (id > pieces.size()) continue;
        double const d = boxDistance(center, pieces[id - 1]);
        if (d <= radius) {
            double const weight = 1.0 / ((d + 1.0) * (d + 1.0));
            targets.push_back({id, weight});
            weightSum += weight;
        }
    }

    // Nothing else touches the world between the blows: after the first
    // blow's refresh, each blow can update what it changed alone.
    blastSession = true;
    sessionFresh = false;
    fractureIndex.clear();
    for (Target const& target : targets) {
        // An earlier blow of this blast may have split the piece.
        if (!pieces[target.id - 1].alive) continue;
        MatterPiece const& piece = pieces[target.id - 1];
        Vec3 const h = piece.halfExtents;
        Vec3 const l = piece.orientation.conjugate().rotate(center - piece.center);
        Vec3 const nearest{std::max(-h.x, std::min(l.x, h.x)), std::max(-h.y, std::min(l.y, h.y)),
                           std::max(-h.z, std::min(l.z, h.z))};
        Vec3 const point = piece.center + piece.orientation.rotate(nearest);
        Vec3 const away = piece.center - center;
        double const awayLength = length(away);
        Vec3 const direction = awayLength > 1e-9 ? away / awayLength : Vec3{0.0, 1.0, 0.0};
        double const share = energy * target.weight / std::max(weightSum, 1e-20);
        double const magnitude = std::sqrt(2.0 * std::min(piece.mass, 120.0) * share);
        impact(target.id, Impact{point, direction * magnitude, share, 0.001, 0.01, 1.4, true});
    }
    blastSession = false;
    sessionFresh = false;
    impulsedAssemblies.clear();
    fractureIndex.clear();
}

} // namespace vesk
