#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "earth/earth_model.h"
#include "earth/hash.h"
#include "ecology/ecology.h"
#include "ecology/patch_rules.h"
#include "physics/physics.h"

namespace vesk {

// The slow step's three patch steps: unloading patches the avatar has left
// into archives, evicting the oldest archives, and sprouting clouds over
// the water of loaded patches. Until the terrain engine populates patches
// the maps are empty and these steps change nothing.

namespace {

constexpr double keepDistance = 704.0; // horizontal, metres
constexpr double keepHeight = 7000.0;  // metres
constexpr std::size_t maxArchives = 160;
constexpr double sproutPeriod = 45.0; // seconds
constexpr double rayLift = 2.0;
constexpr double rayLength = 4.0;
constexpr std::size_t airborneLimit = 23;

bool stays(Ecology::Patch const& patch, Vec3 avatar)
{
    return std::hypot(patch.center.x - avatar.x, patch.center.z - avatar.z) <= keepDistance &&
           std::abs(patch.center.y - avatar.y) < keepHeight;
}

// Takes a patch's organisms out of the live list and keeps the living ones,
// with the bonds among them, for the patch's return. The organisms are only
// marked dead here: the slow step removes them right after, without
// counting them as deaths.
Ecology::Archive archivePatch(Ecology& ecology, std::uint64_t id)
{
    Ecology::Archive archive;
    std::vector<std::uint32_t> kept;
    for (Organism& o : ecology.organisms) {
        if (o.origin != id)
            continue;
        if (o.alive) {
            archive.organisms.push_back(o);
            kept.push_back(o.id);
        }
        o.alive = false;
    }
    std::sort(kept.begin(), kept.end());
    auto inside = [&kept](std::uint32_t organism) { return std::binary_search(kept.begin(), kept.end(), organism); };
    for (BioBond& bond : ecology.bonds) {
        if (!bond.active || bond.toMatter || !inside(bond.first) || !inside(bond.second))
            continue;
        archive.bonds.push_back(bond);
        bond.active = false;
    }
    archive.dayClock = ecology.dayClock;
    return archive;
}

} // namespace

void Ecology::unloadPatches(Vec3 avatar)
{
    for (auto it = patches.begin(); it != patches.end();) {
        if (stays(it->second, avatar)) {
            ++it;
            continue;
        }
        archives.insert_or_assign(it->first, archivePatch(*this, it->second.id));
        archiveStamps.insert_or_assign(it->first, ++stampCounter);
        it = patches.erase(it);
    }
}

void Ecology::evictArchives()
{
    // An archive without a stamp (only possible if the public maps were
    // edited apart) counts as the oldest, so the loop always shrinks the map.
    auto stampOf = [this](PatchKey const& key) {
        auto const found = archiveStamps.find(key);
        return found == archiveStamps.end() ? std::uint64_t{0} : found->second;
    };
    while (archives.size() > maxArchives) {
        auto oldest = archives.begin();
        std::uint64_t oldestStamp = stampOf(oldest->first);
        for (auto it = std::next(archives.begin()); it != archives.end(); ++it) {
            std::uint64_t const stamp = stampOf(it->first);
            if (stamp < oldestStamp) { // equal stamps: the first key in order
                oldest = it;
                oldestStamp = stamp;
            }
        }
        archiveStamps.erase(oldest->first);
        archives.erase(oldest);
    }
}

void Ecology::sproutWater(Physics const& physics, EarthModel const& model)
{
    for (auto& [key, patch] : patches) {
        if (!(elapsed >= patch.nextSprout) || patch.waterPoints.empty() || !daylight(dayClock, patch.center))
            continue;
        patch.nextSprout = elapsed + sproutPeriod;
        Vec3 const point = patch.waterPoints.front();
        // Only open water sprouts: the piece under the point must still be
        // there and still be water.
        TraceHit const hit = physics.trace(point + Vec3{0.0, rayLift, 0.0}, {0.0, -1.0, 0.0}, rayLength);
        if (!hit.hit || hit.piece < 0 || static_cast<std::size_t>(hit.piece) >= physics.pieces.size() ||
            !isWaterPiece(physics.pieces[static_cast<std::size_t>(hit.piece)]))
            continue;
        std::size_t const airborne = static_cast<std::size_t>(std::count_if(
            organisms.begin(), organisms.end(), [](Organism const& o) {
                return o.alive && o.kind == LifeKind::Water && o.state != OrganismState::Settled;
            }));
        if (airborne > airborneLimit)
            continue;
        std::uint32_t const seed = hash32(nextId + 840u);
        std::size_t const before = organisms.size();
        add(LifeKind::Water, point, patch.id, seed, profile(model, patch.center), 0.0);
        if (organisms.size() > before) {
            Organism& cloud = organisms.back();
            makeCloud(cloud, OrganismState::Rising, randomUnit(cloud.id + 56u));
        }
    }
}

} // namespace vesk
