#pragma once

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "earth/chunk_seed.h"
#include "earth/earth_model.h"
#include "earth/hash.h"
#include "ecology/ecology.h"
#include "physics/matter.h"
#include "physics/physics.h"

namespace vesk::testing {

// Small hand-made terrain for the patch tests: the ground around the frame's
// origin is flat at y = 0, so the patch (0, 0) has its centre at (32, 0, 32).

inline constexpr Vec3 seaColor{0.13, 0.30, 0.43};
inline constexpr Vec3 iceColor{0.86, 0.91, 0.92};
inline constexpr Vec3 soilColor{0.35, 0.30, 0.20};
inline constexpr Vec3 patchCenter{32.0, 0.0, 32.0};

inline EarthModel const& planet()
{
    static EarthModel const model;
    return model;
}

inline MatterPiece piece(Vec3 center, Vec3 half, Vec3 color, bool anchored = true)
{
    MatterPiece p;
    p.center = center;
    p.halfExtents = half;
    p.color = color;
    p.anchored = anchored;
    return p;
}

// An anchored ground slab whose top face is at y = top.
inline MatterPiece slab(double x, double z, double top = 0.0)
{
    return piece({x, top - 0.5, z}, {4.0, 0.5, 4.0}, soilColor);
}

// A sea piece whose top face is at y = top.
inline MatterPiece sea(double x, double z, double top = 0.0)
{
    return piece({x, top - 0.5, z}, {8.0, 0.5, 8.0}, seaColor);
}

inline Vec3 top(MatterPiece const& p) { return p.center + Vec3{0.0, p.halfExtents.y, 0.0}; }

inline void fillHabitats(Ecology& ecology, EcoProfile cell)
{
    std::fill(ecology.habitats.begin(), ecology.habitats.end(), cell);
}

// The population's draws for a patch key.
inline std::uint32_t patchSeed(std::int32_t i, std::int32_t j, bool farSide = false)
{
    return chunkSeed(i, j) ^ (farSide ? 0x11645u : 0u);
}
inline double patchDraw(std::int32_t i, std::int32_t j, std::uint32_t k, bool farSide = false)
{
    return randomUnit(patchSeed(i, j, farSide) + k);
}

inline std::vector<Organism const*> ofOrigin(Ecology const& ecology, std::uint64_t origin)
{
    std::vector<Organism const*> out;
    for (Organism const& o : ecology.organisms)
        if (o.origin == origin)
            out.push_back(&o);
    return out;
}

inline std::size_t count(Ecology const& ecology, std::uint64_t origin, LifeKind kind)
{
    return static_cast<std::size_t>(std::count_if(ecology.organisms.begin(), ecology.organisms.end(),
                                                   [&](Organism const& o) { return o.origin == origin && o.kind == kind; }));
}

// Every field of an organism, for whole-record comparisons.
inline auto fields(Organism const& o)
{
    return std::tie(o.id, o.origin, o.kind, o.state, o.center, o.halfExtents, o.velocity, o.color, o.ability,
                    o.direction, o.energy, o.cooldownUntil, o.orientation, o.angularVelocity, o.thrust, o.stickiness,
                    o.faceMask, o.naturalLength, o.angle, o.angularStiffness, o.bondLimit, o.speciesId, o.bone, o.born,
                    o.settled, o.nextThink, o.brightness, o.food, o.alive, o.needsPlacement, o.grounded, o.landed,
                    o.fractureMark, o.generation, o.health);
}

inline auto fields(BioBond const& b)
{
    return std::tie(b.first, b.second, b.toMatter, b.active, b.offset, b.strength, b.rotation);
}

// A day-clock time at which the position is in daylight, and one at night.
inline double daytimeAt(Vec3 position) { return Ecology::daylight(0.0, position) ? 0.0 : 0.5; }
inline double nighttimeAt(Vec3 position) { return daytimeAt(position) + 0.5; }

// Two bonded blocks, as an atlas would store a small species.
inline BioAssembly pairSpecies(std::string id, double energy = 1.0)
{
    BioAssembly a;
    BioTemplate t;
    t.energy = energy;
    a.blocks = {t, t};
    a.blocks[1].center = {0.8, 0.0, 0.0};
    a.bonds = {{0, 1}};
    a.strengths = {500.0};
    a.offsets = {{0.8, 0.0, 0.0}};
    a.rotations = {Quaternion{}};
    a.id = std::move(id);
    return a;
}

} // namespace vesk::testing
