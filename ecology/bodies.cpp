/*
 * Maps organisms to physics shapes and display colours. Mass is box volume times a density chosen
 * by kind, with a floor of 1. body copies pose, extents and velocities into a Polyhedron; bodies
 * wraps that one box in a list, and bounds takes its bounds.
 */
#include <array>

#include "ecology/ecology.h"

namespace vesk {

Vec3 Ecology::abilityColor(Ability ability)
{
    static constexpr std::array<Vec3, 3> colors{
        Vec3{0.95, 0.13, 0.10},
        Vec3{0.12, 0.82, 0.20},
        Vec3{0.12, 0.35, 0.95},
    };
    auto const index = static_cast<std::size_t>(ability);
    // An ability outside the table gets the first colour.
    return index < colors.size() ? colors[index] : colors[0];
}

double Ecology::mass(Organism const& organism)
{
    // Example: half extents of 0.5 on each axis give volume 1, so mass 80 for a block and 8 for
    // water; a very small block is raised to 1.
    double const density = organism.kind == LifeKind::Water ? 8.0 : 80.0;
    Vec3 const h = organism.halfExtents;
    double const m = 8.0 * h.x * h.y * h.z * density;
    // NaN fails the comparison and takes the floor too.
    return m > 1.0 ? m : 1.0;
}

Polyhedron Ecology::body(Organism const& organism)
{
    Polyhedron box;
    box.center = organism.center;
    box.halfExtents = organism.halfExtents;
    box.velocity = organism.velocity;
    box.angularVelocity = organism.angularVelocity;
    box.orientation = organism.orientation;
    box.mass = mass(organism);
    return box;
}

std::vector<Polyhedron> Ecology::bodies(Organism const& organism) { return {body(organism)}; }

Box Ecology::bounds(Organism const& organism) { return body(organism).bounds(); }

} // namespace vesk
