/*
 * Works out the colours of organisms and the boxes the renderer draws for them. `boxes` splits the
 * population into two lists. The airborne list holds water that is not settled. The other list
 * holds settled water and every other kind. Trees shade by age in local dawns and water by volume.
 * Bones get a fixed grey. Ordinary blocks take their ability's colour, darkened as their energy
 * fill falls, and add thin marker plates on their faces.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "ecology/block_random.h"
#include "ecology/ecology.h"

namespace vesk {

namespace {

// A tree's life runs young, mature, yellowing, dry over nine local dawns.
constexpr std::array<Vec3, 4> treeStages{
    Vec3{0.48, 0.85, 0.22},
    Vec3{0.10, 0.40, 0.13},
    Vec3{0.86, 0.72, 0.12},
    Vec3{0.36, 0.20, 0.09},
};
constexpr Vec3 shallowWater{0.6, 0.77, 0.92};
constexpr Vec3 deepWater{0.04, 0.23, 0.91};
constexpr Vec3 boneColor{0.72, 0.73, 0.70};
constexpr double markerScale = 0.22;
constexpr double markerThickness = 0.012;

// `a` is the fraction of the nine-dawn life that has passed, and it blends between neighbouring
// stages. At 0.5, s = 1.5, so the colour lies halfway between mature and yellowing. At 1 or more,
// or at NaN, the tree is dry.
Vec3 treeColor(double a)
{
    if (!(a < 1.0))
        return treeStages[3];
    double const s = 3.0 * a;
    // Capping the stage at 2 keeps `k + 1` inside the four-entry table.
    double const stage = std::min(std::floor(s), 2.0);
    double const f = s - stage;
    auto const k = static_cast<std::size_t>(stage);
    return treeStages[k] * (1.0 - f) + treeStages[k + 1] * f;
}

Vec3 waterColor(Vec3 half)
{
    double const volume = 8.0 * half.x * half.y * half.z;
    // The volume is floored at 100, so t is never below 1/3. A volume of 1000 gives t = 0.5, and
    // 10^6 or more gives full deep water.
    double const t = std::clamp(std::log10(std::max(volume, 100.0)) / 6.0, 0.0, 1.0);
    return shallowWater * (1.0 - t) + deepWater * t;
}

// The face a non-adhesion block shows: the largest component of its
// direction, y winning ties over x and z, x over z.
std::size_t directionFace(Vec3 d)
{
    double const ax = std::fabs(d.x);
    double const ay = std::fabs(d.y);
    double const az = std::fabs(d.z);
    if (ay >= ax && ay >= az)
        return d.y < 0.0 ? 3 : 2;
    if (ax >= az)
        return d.x < 0.0 ? 1 : 0;
    return d.z < 0.0 ? 5 : 4;
}


// Builds a flat plate centred on the face, 22% of the block's half extents across and 0.012 thick
// along the face axis. The offset is built in the block's frame, then rotated into the world.
BioBox marker(Organism const& o, std::size_t face, Vec3 color)
{
    Vec3 const e = faces[face];
    Vec3 const offset{e.x * o.halfExtents.x, e.y * o.halfExtents.y, e.z * o.halfExtents.z};
    Vec3 half = o.halfExtents * markerScale;
    std::size_t const axis = face / 2;
    (axis == 0 ? half.x : axis == 1 ? half.y : half.z) = markerThickness;
    return {o.center + o.orientation.rotate(offset), half, color, o.orientation};
}

} // namespace

Vec3 Ecology::color(Organism const& organism, double dayClock)
{
    Vec3 base = organism.color;
    if (organism.kind == LifeKind::Tree)
        base = treeColor(dawns(organism.born, dayClock, organism.center) / 9.0);
    else if (organism.kind == LifeKind::Water &&
             (organism.state == OrganismState::Falling || organism.state == OrganismState::Settled))
        base = waterColor(organism.halfExtents);
    return base * organism.brightness;
}

std::vector<BioBox> Ecology::boxes(bool airborne) const
{
    std::vector<BioBox> out;
    out.reserve(organisms.size());
    for (Organism const& o : organisms) {
        if (!o.alive)
            continue;
        bool const water = o.kind == LifeKind::Water;
        // Water goes into the airborne list exactly when it is not settled; every other kind goes
        // only into the list that is not airborne.
        if (water ? airborne != (o.state != OrganismState::Settled) : airborne)
            continue;
        if (water || o.kind == LifeKind::Tree) {
            out.push_back({o.center, o.halfExtents, color(o, dayClock), o.orientation});
            continue;
        }
        if (o.bone) {
            out.push_back({o.center, o.halfExtents, boneColor, o.orientation});
            continue;
        }
        Vec3 const ability = abilityColor(o.ability);
        // The fill is energy per unit volume. Half extents of (1, 1, 1) give a volume of 8, so
        // energy 4 gives a fill of 0.5 and a shade of 0.675.
        double const fill = o.energy / (8.0 * o.halfExtents.x * o.halfExtents.y * o.halfExtents.z);
        // NaN fill draws as empty, like a negative one.
        double const shade = fill > 0.0 ? 0.35 + 0.65 * std::min(fill, 1.0) : 0.35;
        out.push_back({o.center, o.halfExtents, ability * shade, o.orientation});
        Vec3 const markerColor = Vec3{0.3, 0.3, 0.3} + ability * 0.7;
        // An adhesion block shows one marker per face set in its face mask. Any other block shows
        // a single marker on the face its direction points to most.
        if (o.ability == Ability::Adhesion) {
            for (std::size_t face = 0; face < faces.size(); ++face)
                if (o.faceMask & (1u << face))
                    out.push_back(marker(o, face, markerColor));
        } else {
            out.push_back(marker(o, directionFace(o.direction), markerColor));
        }
    }
    return out;
}

} // namespace vesk
