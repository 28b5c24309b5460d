/*
 * Applies angular springs at adhesion blocks that have a rest length and an angular stiffness. For
 * each pair of active bonds meeting at such a block, forces along the tangents push the angle
 * between the two bonds towards the block's rest angle, with damping on the rate at which it
 * opens. listBondsByOrganism first builds a compact adjacency list over the live index built
 * earlier in the step, so each block walks only the bonds that touch it. Forces reach neighbour
 * organisms as velocity changes and matter pieces through physics.contactImpulse. A force that is
 * not finite or exceeds a bond's strength deactivates that bond instead.
 */
#include <algorithm>
#include <cmath>

#include "ecology/ecology.h"
#include "physics/physics.h"

namespace vesk {

namespace {

// Only live, non-bone adhesion blocks with a positive rest length and stiffness take part.
bool bends(Organism const& organism)
{
    return organism.alive && organism.kind == LifeKind::Block && !organism.bone &&
           organism.ability == Ability::Adhesion && organism.naturalLength > 0.0 && organism.angularStiffness > 0.0;
}

// The bonds of every live organism in list order, so that each block walks
// only its own.
void listBondsByOrganism(std::vector<BioBond> const& bonds, IdTable const& live, std::size_t count,
                         std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& items,
                         std::vector<std::uint32_t>& fill)
{
    // A counting sort in two passes: the first counts each slot's bonds into start[slot + 1], the
    // prefix sum turns the counts into offsets, and the second pass places the bonds. Example:
    // counts 2, 0, 1 give start {0, 2, 2, 3}.
    start.assign(count + 1, 0);
    // A bond is listed under both of its ends; a matter bond or a bond to itself is listed only
    // under its first end.
    auto const each = [&](auto&& visit) {
        for (std::uint32_t b = 0; b < bonds.size(); ++b) {
            BioBond const& bond = bonds[b];
            std::uint32_t const first = live.find(bond.first);
            if (first != IdTable::none)
                visit(first, b);
            if (!bond.toMatter && bond.second != bond.first) {
                std::uint32_t const second = live.find(bond.second);
                if (second != IdTable::none)
                    visit(second, b);
            }
        }
    };
    each([&](std::uint32_t slot, std::uint32_t) { ++start[slot + 1]; });
    for (std::size_t i = 0; i < count; ++i)
        start[i + 1] += start[i];
    items.resize(start[count]);
    // fill starts as a copy of each slot's offset and serves as its write cursor.
    fill.assign(start.begin(), start.end() - 1);
    // The second pass walks the bonds in the same order as the first, so each slot's bonds stay in
    // list order.
    each([&](std::uint32_t slot, std::uint32_t b) { items[fill[slot]++] = b; });
}

} // namespace

// Every pair of bonds meeting at an adhesion block is driven towards the
// block's rest angle; too strong a drive breaks one of the two bonds.
void Ecology::bend(Physics& physics, double dt)
{
    BlockWork& work = blockWork;
    IdTable const& live = work.live;
    bool any = false;
    // Nothing is built when no organism bends.
    for (Organism const& organism : organisms)
        any = any || bends(organism);
    if (!any)
        return;
    listBondsByOrganism(bonds, live, organisms.size(), work.adjacencyStart, work.adjacency, work.adjacencyFill);

    // Piece ids count from 1, so id p names physics.pieces[p - 1].
    auto const velocityOf = [&](BlockWork::End const& end) {
        return end.piece != 0 ? physics.pieces[end.piece - 1].velocity : organisms[end.organism].velocity;
    };

    for (std::uint64_t i = 0; i < organisms.size(); ++i) {
        if (!bends(organisms[i]))
            continue;
        std::uint32_t const id = organisms[i].id;
        std::uint32_t const slot = live.find(id);

        // Collect the ends, walking the active bonds in list order.
        std::vector<BlockWork::End>& ends = work.ends;
        ends.clear();
        for (std::uint32_t k = work.adjacencyStart[slot]; k < work.adjacencyStart[slot + 1]; ++k) {
            std::uint32_t const b = work.adjacency[k];
            BioBond const& bond = bonds[b];
            if (!bond.active)
                continue;
            BlockWork::End end;
            end.bond = b;
            // A matter end is collected only at the bond's first end, which is always the
            // organism. Piece ids outside the physics piece list are skipped.
            if (bond.first == id && bond.toMatter) {
                // The springs have let go of bonds to missing pieces.
                if (bond.second == 0 || bond.second > physics.pieces.size())
                    continue;
                end.piece = bond.second;
                end.position = physics.pieces[bond.second - 1].center;
            } else {
                // The neighbour is looked up by id; one with no live entry is skipped.
                std::uint32_t const other = live.find(bond.first == id ? bond.second : bond.first);
                if (other == IdTable::none)
                    continue;
                end.organism = other;
                end.position = organisms[other].center;
            }
            ends.push_back(end);
        }
        std::size_t const n = ends.size();
        // An angle needs at least two ends.
        if (n < 2)
            continue;

        for (std::size_t p = 0; p < n; ++p) {
            for (std::size_t q = p + 1; q < n; ++q) {
                BlockWork::End const& e1 = ends[p];
                BlockWork::End const& e2 = ends[q];
                // If an earlier pair broke e1's bond, every later pair with e1 is skipped by
                // leaving the inner loop; a broken e2 skips only this pair.
                if (!bonds[e1.bond].active)
                    break;
                if (!bonds[e2.bond].active)
                    continue;
                Organism& a = organisms[i];
                Vec3 const r1 = e1.position - a.center;
                Vec3 const r2 = e2.position - a.center;
                double const l1 = length(r1);
                double const l2 = length(r2);
                if (l1 < 1e-6 || l2 < 1e-6)
                    continue;
                Vec3 const u1 = r1 / l1;
                Vec3 const u2 = r2 / l2;

                // The bend axis is perpendicular to both arms. When the arms are parallel or
                // opposite, any perpendicular is taken, crossing u1 with the y axis unless u1 lies
                // close to it.
                Vec3 axis = cross(u1, u2);
                if (length(axis) < 1e-8)
                    axis = std::fabs(u1.y) < 0.9 ? cross(u1, {0.0, 1.0, 0.0}) : cross(u1, {1.0, 0.0, 0.0});
                double const axisLength = length(axis);
                axis = axisLength > 1e-9 ? axis / axisLength : Vec3{};

                double const theta = std::acos(std::clamp(dot(u1, u2), -1.0, 1.0));
                // With u1 = x, u2 = y and axis = z, t1 = y points from arm 1 towards arm 2 and t2
                // = x points back. A positive drive therefore closes the angle, as it should when
                // theta exceeds the rest angle.
                Vec3 const t1 = cross(axis, u1);
                Vec3 const t2 = cross(u2, axis);
                Vec3 const va = a.velocity;
                // Positive when the angle is widening; this rate feeds the damping term.
                double const opening = -dot(velocityOf(e1) - va, t1) / l1 - dot(velocityOf(e2) - va, t2) / l2;

                // The lightest of the block and its organism neighbours sets the scale; pieces do
                // not count.
                double m = mass(a);
                if (e1.piece == 0)
                    m = std::min(m, mass(organisms[e1.organism]));
                if (e2.piece == 0)
                    m = std::min(m, mass(organisms[e2.organism]));
                // Dividing by n - 1 spreads each end's stiffness over the n - 1 pairs it belongs
                // to.
                double const kb = a.angularStiffness * m / static_cast<double>(n - 1);
                double const drive =
                    kb * (theta - a.angle) + 0.7 * std::sqrt(kb * m) * std::min(l1, l2) * opening;
                Vec3 const f1 = (drive / l1) * t1;
                Vec3 const f2 = (drive / l2) * t2;

                // A drive that is not a number breaks a bond as surely as one
                // that is too strong.
                double const m1 = length(f1);
                double const m2 = length(f2);
                std::uint32_t broken = IdTable::none;
                // e1 is checked first, so at most one bond breaks per pair, and a broken pair
                // applies no force at all.
                if (!std::isfinite(m1) || m1 > bonds[e1.bond].strength)
                    broken = e1.bond;
                else if (!std::isfinite(m2) || m2 > bonds[e2.bond].strength)
                    broken = e2.bond;
                if (broken != IdTable::none) {
                    bonds[broken].active = false;
                    ++bondsBroken;
                    // The block and any organism neighbours wait half a second before their
                    // cooldown ends.
                    double const until = elapsed + 0.5;
                    a.cooldownUntil = until;
                    if (e1.piece == 0)
                        organisms[e1.organism].cooldownUntil = until;
                    if (e2.piece == 0)
                        organisms[e2.organism].cooldownUntil = until;
                    continue;
                }

                // The block takes the reaction to both end forces, so between organisms the
                // momentum changes cancel. A piece receives its impulse at the centre recorded
                // when the ends were collected.
                a.velocity -= (f1 + f2) * dt / mass(a);
                for (auto const& [end, force] : {std::pair{e1, f1}, std::pair{e2, f2}}) {
                    if (end.piece != 0) {
                        physics.contactImpulse(end.piece, force * dt, end.position);
                    } else {
                        Organism& o = organisms[end.organism];
                        o.velocity += force * dt / mass(o);
                    }
                }
            }
        }
    }
}

} // namespace vesk
