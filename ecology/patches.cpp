#include <cmath>
#include <cstdint>
#include <vector>

#include "earth/chunk_seed.h"
#include "earth/earth_model.h"
#include "earth/hash.h"
#include "ecology/ecology.h"
#include "ecology/patch_rules.h"

namespace vesk {

namespace {

constexpr double patchSize = 64.0;
constexpr std::size_t waterPointLimit = 2;
constexpr double firstSprout = 4.0;         // seconds after population
constexpr std::uint32_t farSideSalt = 0x11645;
constexpr std::uint32_t maxTrees = 4;
constexpr double treeAgeSpan = 8.0;         // days
constexpr double poolAgeSpan = 7.0;         // days
constexpr Vec3 creatureShift{5.0, 0.01, 0.0};
constexpr Vec3 extraShift{-5.0, 0.01, 0.0};

// Whole trees for a habitat weight and a draw in [0, 1): the weight comes
// from a file that nobody range-checks, so the sum is bounded while it is
// still floating point and converted only once it is known to fit; a huge
// weight gives the most trees and NaN gives none.
std::uint32_t treeCount(double draw, double weight)
{
    double const n = draw + weight;
    if (!(n >= 1.0))
        return 0;
    if (n >= static_cast<double>(maxTrees))
        return maxTrees;
    return static_cast<std::uint32_t>(n);
}

// Brings back what an unloaded patch held, under the patch's new owner id.
// Ids are kept: they were never handed out again. A bond whose end stays
// away (aged out meanwhile, or no room) comes back all the same and is
// dropped by the next block forces.
void restore(Ecology& ecology, Ecology::Archive const& archive, std::uint64_t owner)
{
    for (Organism const& stored : archive.organisms) {
        Organism o = stored;
        Ecology::age(o, ecology.dayClock);
        o.origin = owner;
        if (o.alive && ecology.organisms.size() < ecology.capacity)
            ecology.organisms.push_back(std::move(o));
    }
    ecology.bonds.insert(ecology.bonds.end(), archive.bonds.begin(), archive.bonds.end());
}

} // namespace

void Ecology::populate(std::int32_t i, std::int32_t j, bool farSide, std::uint64_t owner,
                       std::vector<MatterPiece> const& pieces, EarthModel const& model)
{
    PatchKey const key{i, j, farSide};
    // The terrain engine may hand a loaded chunk a new owner id: the patch and
    // its organisms follow it, and nothing new grows.
    if (auto loaded = patches.find(key); loaded != patches.end()) {
        std::uint64_t const old = loaded->second.id;
        loaded->second.id = owner;
        for (Organism& o : organisms)
            if (o.origin == old)
                o.origin = owner;
        return;
    }

    double const x = (static_cast<double>(i) + 0.5) * patchSize;
    double const z = (static_cast<double>(j) + 0.5) * patchSize;
    double const h = model.surface(x, z, farSide);
    if (!std::isfinite(h))
        return; // the column misses the planet

    Patch patch;
    patch.id = owner;
    patch.center = {x, h, z};
    for (MatterPiece const& piece : pieces) {
        if (patch.waterPoints.size() == waterPointLimit)
            break;
        if (isWaterPiece(piece))
            patch.waterPoints.push_back(topCenter(piece));
    }
    patch.nextSprout = elapsed + firstSprout;
    Vec3 const center = patch.center;
    std::vector<Vec3> const waterPoints = patch.waterPoints;
    patches.emplace(key, std::move(patch));

    if (auto stored = archives.find(key); stored != archives.end()) {
        restore(*this, stored->second, owner);
        archives.erase(stored);
        archiveStamps.erase(key);
        return;
    }

    // New content. The near side draws from the chunk's own seed, the one its
    // terrain was made from; the far side's chunks reuse the coordinates, so
    // their seed is set apart.
    std::uint32_t const s = chunkSeed(i, j) ^ (farSide ? farSideSalt : 0u);
    auto u = [s](std::uint32_t k) { return randomUnit(s + k); };
    EcoProfile const cell = profile(model, center);
    std::vector<Vec3> ground;
    for (MatterPiece const& piece : pieces)
        if (piece.anchored && !isWaterPiece(piece))
            ground.push_back(topCenter(piece));
    bool const land = !farSide && !ground.empty();

    if (land) {
        std::size_t const spots = ground.size();
        std::uint32_t const trees = treeCount(u(0), cell.trees);
        for (std::uint32_t k = 0; k < trees; ++k)
            add(LifeKind::Tree, ground[hash32(s + k) % spots], owner, s + k, cell, treeAgeSpan * u(100 + k));
        if (u(32) < 0.4 * cell.creatures && !species.empty())
            spawnAssembly(species[hash32(s + 48) % species.size()], ground[hash32(s + 22) % spots] + creatureShift,
                          owner);
        if (!extras.empty() && u(93) < 0.3)
            spawnAssembly(extras[hash32(s + 94) % extras.size()], ground.back() + extraShift, owner);
    }

    if (!waterPoints.empty() && u(64) < 0.45 * cell.water) {
        std::size_t const before = organisms.size();
        add(LifeKind::Water, waterPoints.front(), owner, s + 65, cell, 0.0);
        if (organisms.size() > before) {
            Organism& cloud = organisms.back();
            makeCloud(cloud, OrganismState::Drifting, u(67));
            cloud.center.y += 2200.0 + 1400.0 * u(66);
        }
    }

    if (land && u(71) < 0.16 * cell.water)
        add(LifeKind::Water, ground.back(), owner, s + 72, cell, poolAgeSpan * u(73));
}

} // namespace vesk
