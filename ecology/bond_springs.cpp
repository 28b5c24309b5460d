/*
 * Drives every active bond as a damped spring between its two ends, where an end is either a live
 * organism or a live matter piece in the physics world. Each bond's ends are looked up fresh; a
 * bond whose end has gone is switched off. The spring's rest length comes from the adhesion
 * blocks' natural lengths or from the stored offset. A force that exceeds the bond's strength, or
 * is not finite, breaks the bond and puts both organisms on a short cooldown; otherwise equal and
 * opposite impulses are applied for the step `dt`.
 */
#include <algorithm>
#include <cmath>

#include "ecology/ecology.h"
#include "physics/physics.h"

namespace vesk {

namespace {

// Stronger bonds are stiffer, slowly: k = 180 (1 + 0.25 ln(1 + S / 500)).
double stiffness(double strength)
{
    // Clamping keeps the log argument at least 1, so k never drops below 180. For example, S = 500
    // gives 180 (1 + 0.25 ln 2) ≈ 211.
    double const s = std::clamp(strength, 0.0, 1e12);
    return 180.0 * (1.0 + 0.25 * std::log(1.0 + s / 500.0));
}

// Only an adhesion block with a positive natural length has a say in a bond's rest length.
bool setsRestLength(Organism const& organism)
{
    return organism.kind == LifeKind::Block && organism.ability == Ability::Adhesion && organism.naturalLength > 0.0;
}

} // namespace

// Every active bond pulls or pushes its ends towards the rest length; a bond
// whose force exceeds its strength, or is not a number at all, breaks.
void Ecology::pullSprings(Physics& physics, double dt)
{
    IdTable const& live = blockWork.live;
    for (BioBond& bond : bonds) {
        if (!bond.active)
            continue;
        std::uint32_t const ia = live.find(bond.first);
        std::uint32_t ib = IdTable::none;
        MatterPiece* piece = nullptr;
        if (bond.toMatter) {
            // Piece ids are one-based: id n is `pieces[n - 1]`. An id that is out of range or
            // names a dead piece leaves `piece` null, and the bond is then dropped.
            if (bond.second >= 1 && bond.second <= physics.pieces.size() && physics.pieces[bond.second - 1].alive)
                piece = &physics.pieces[bond.second - 1];
        } else {
            ib = live.find(bond.second);
        }
        if (ia == IdTable::none || (piece == nullptr && ib == IdTable::none)) {
            bond.active = false;
            continue;
        }

        Organism& a = organisms[ia];
        double const massA = mass(a);
        Vec3 centerB;
        Vec3 velocityB;
        double inverseMassB = 0.0;
        // The rest length averages the natural lengths of the ends that set one. With 2.0 on A and
        // 3.0 on B it is 2.5; with neither, it is the length of the bond's offset.
        double restSum = setsRestLength(a) ? a.naturalLength : 0.0;
        int restCount = setsRestLength(a) ? 1 : 0;
        if (piece != nullptr) {
            centerB = piece->center;
            velocityB = piece->velocity;
            // An anchored or supported piece counts as immovable: its inverse mass is 0, so the
            // reduced mass below is just A's mass.
            inverseMassB = piece->anchored || piece->supported ? 0.0 : 1.0 / piece->mass;
        } else {
            Organism const& b = organisms[ib];
            Polyhedron const box = body(b);
            centerB = box.center;
            velocityB = box.velocity;
            inverseMassB = 1.0 / box.mass;
            if (setsRestLength(b)) {
                restSum += b.naturalLength;
                ++restCount;
            }
        }
        // The reduced mass scales the force so that both ends respond alike. Masses of 2 and 2
        // give 1.
        double const reduced = 1.0 / (1.0 / massA + inverseMassB);
        double const k = stiffness(bond.strength);
        double const rest = restCount > 0 ? restSum / restCount : length(bond.offset);

        Vec3 const between = centerB - a.center;
        double const d = length(between);
        // When the centres coincide there is no direction to divide out, so a fixed x axis keeps
        // the force finite.
        Vec3 const axis = d <= 1e-8 ? Vec3{1.0, 0.0, 0.0} : between / d;
        // A positive f pulls A towards B. The damping term works on the relative speed along the
        // axis. With k = 180, a stretch of 0.1, no relative speed and a reduced mass of 1, f = 18,
        // which holds against a strength of 500.
        double const f = (k * (d - rest) + 1.4 * std::sqrt(k) * dot(velocityB - a.velocity, axis)) * reduced;
        Vec3 const force = f * axis;
        double const magnitude = length(force);

        if (!std::isfinite(magnitude) || magnitude > bond.strength) {
            bond.active = false;
            ++bondsBroken;
            // Both organism ends get half a second of cooldown on the elapsed clock; a matter end
            // has no cooldown.
            a.cooldownUntil = elapsed + 0.5;
            if (piece == nullptr)
                organisms[ib].cooldownUntil = elapsed + 0.5;
            continue;
        }
        a.velocity += force * dt / massA;
        if (piece != nullptr) {
            // The matter end takes the opposite impulse through physics, applied at A's centre.
            physics.contactImpulse(bond.second, -force * dt, a.center);
        } else {
            Organism& b = organisms[ib];
            b.velocity -= force * dt / mass(b);
        }
    }
}

} // namespace vesk
