#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "earth/hash.h"
#include "ecology/block_order.h"
#include "ecology/block_random.h"
#include "ecology/ecology.h"
#include "ecology/mutation.h"
#include "ecology/species_id.h"

namespace vesk {

namespace {

constexpr double readyRatio = 1.8; // energy per unit of volume
constexpr std::uint32_t placementTries = 16;

double volume(Organism const& o) { return 8.0 * o.halfExtents.x * o.halfExtents.y * o.halfExtents.z; }

// Files a species that copied itself: a new entry, or one more replication
// and the parents the entry did not hold yet.
void catalogueCopy(std::vector<BioAssembly>& catalogue, BioAssembly record)
{
    auto const entry =
        std::find_if(catalogue.begin(), catalogue.end(), [&](BioAssembly const& s) { return s.id == record.id; });
    if (entry == catalogue.end()) {
        record.replications = 1;
        catalogue.push_back(std::move(record));
        return;
    }
    entry->replications += 1;
    for (std::string const& parent : record.parents)
        if (std::find(entry->parents.begin(), entry->parents.end(), parent) == entry->parents.end())
            entry->parents.push_back(parent);
}

// One group: true when it was copied. Nothing changes unless a placement try
// succeeds; then everything is committed together.
bool replicateGroup(Ecology& eco, Physics const& physics, Vec3 avatar, std::vector<std::uint64_t> const& group)
{
    std::vector<Organism>& organisms = eco.organisms;
    // Block forces hand over an empty group for every index that is not a
    // group root; an empty group (or one without volume) has no ratio.
    if (group.empty())
        return false;
    // Block forces never hand over an index past the list; such a group is
    // passed over rather than read out of bounds.
    if (std::any_of(group.begin(), group.end(), [&](std::uint64_t i) { return i >= organisms.size(); }))
        return false;
    if (organisms.size() + group.size() > eco.softLimit)
        return false;
    double energy = 0.0;
    double space = 0.0;
    for (std::uint64_t i : group) {
        if (organisms[i].bone)
            return false;
        energy += organisms[i].energy;
        space += volume(organisms[i]);
    }
    // Written so that a NaN ratio does not copy.
    if (!(space > 0.0) || !(energy / space >= readyRatio))
        return false;

    std::vector<std::uint64_t> const sorted = sortedByOrderText(organisms, group);
    std::map<std::uint32_t, std::size_t> position; // organism id → place in `sorted`
    for (std::size_t k = 0; k < sorted.size(); ++k)
        position[organisms[sorted[k]].id] = k;

    std::vector<BioBond> internal;
    for (BioBond const& b : eco.bonds)
        if (b.active && !b.toMatter && position.contains(b.first) && position.contains(b.second))
            internal.push_back(b);
    auto key = [&](BioBond const& b) {
        std::size_t const p = position[b.first];
        std::size_t const q = position[b.second];
        return std::pair{std::min(p, q), std::max(p, q)};
    };
    std::stable_sort(internal.begin(), internal.end(),
                     [&](BioBond const& a, BioBond const& b) { return key(a) < key(b); });
    if (eco.bonds.size() + internal.size() > 6 * eco.capacity)
        return false;

    // What every try's copies share; the mutation does not depend on the try.
    std::vector<Organism> copies;
    copies.reserve(sorted.size());
    for (std::uint64_t i : sorted) {
        Organism copy = organisms[i];
        copy.generation += 1;
        copy.energy = copy.energy * 0.5;
        auto const endsHere = [&](BioBond const& b) { return b.first == copy.id || b.second == copy.id; };
        auto const ends = static_cast<std::uint64_t>(std::count_if(internal.begin(), internal.end(), endsHere));
        mutateAdhesion(copy, eco.resetReplications, copy.id, ends);
        copy.needsPlacement = false;
        copy.grounded = false;
        copy.cooldownUntil = eco.elapsed + 0.1;
        copies.push_back(std::move(copy));
    }

    Organism const& reference = organisms[sorted.front()];
    Vec3 const c0 = reference.center;
    Quaternion const q0 = reference.orientation;
    Vec3 const area = eco.useReleaseArea ? eco.releaseCenter : avatar;
    double const half = eco.useReleaseArea ? eco.releaseRadius : 48.0;
    double const lift = length(reference.halfExtents);
    std::uint32_t const seedBase = static_cast<std::uint32_t>(eco.resetReplications) * 31u + eco.nextId;
    bool placed = false;
    for (std::uint32_t j = 0; j < placementTries && !placed; ++j) {
        std::uint32_t const s = hash32(seedBase + 797u * j);
        auto u = [s](std::uint32_t k) { return randomUnit(s + k); };
        Quaternion const turn = randomRotation(s);
        Vec3 const drop{area.x + (2.0 * u(3) - 1.0) * half, area.y + 24.0 + lift + 12.0 * u(4),
                        area.z + (2.0 * u(5) - 1.0) * half};
        Vec3 const velocity = 2.0 * randomVector(s + 6u);
        Vec3 const spin = 1.5 * randomVector(s + 9u);
        placed = true;
        for (std::size_t k = 0; k < sorted.size() && placed; ++k) {
            Organism const& member = organisms[sorted[k]];
            Organism& copy = copies[k];
            Vec3 const d = turn.rotate(member.center - c0);
            copy.center = drop + d;
            copy.orientation = turn * member.orientation;
            copy.velocity = velocity + cross(spin, d);
            copy.angularVelocity = spin;
            // Against what exists, not against the other copies.
            placed = eco.clearAt(copy, physics, organisms.size(), avatar);
        }
    }
    if (!placed)
        return false;

    // The species record, in the reference block's frame. Its ID is worked
    // out only now: a group without room would otherwise key itself again
    // at every step.
    BioAssembly record;
    std::set<std::string> parentSet;
    Quaternion const back = q0.conjugate();
    for (std::uint64_t i : sorted) {
        Organism const& m = organisms[i];
        BioTemplate t;
        t.center = back.rotate(m.center - c0);
        t.orientation = back * m.orientation;
        t.energy = m.energy * 0.5;
        t.halfExtents = m.halfExtents;
        t.direction = m.direction;
        t.ability = m.ability;
        t.thrust = m.thrust;
        t.stickiness = m.stickiness;
        t.faceMask = m.faceMask;
        t.naturalLength = m.naturalLength;
        t.angle = m.angle;
        t.angularStiffness = m.angularStiffness;
        t.bondLimit = m.bondLimit;
        record.blocks.push_back(t);
        if (!m.speciesId.empty())
            parentSet.insert(m.speciesId);
    }
    for (BioBond const& b : internal) {
        record.bonds.emplace_back(position[b.first], position[b.second]);
        record.strengths.push_back(b.strength);
        record.offsets.push_back(b.offset);
        record.rotations.push_back(b.rotation);
    }
    record.id = speciesIdOf(Ecology::topologyKey(record));
    std::string const id = record.id;
    for (std::string const& parent : parentSet)
        if (parent != id)
            record.parents.push_back(parent);
    catalogueCopy(eco.catalogue, std::move(record));

    std::vector<std::uint32_t> copyIds;
    copyIds.reserve(sorted.size());
    for (std::uint64_t i : sorted) {
        organisms[i].energy = organisms[i].energy * 0.5;
        organisms[i].speciesId = id;
        copyIds.push_back(eco.nextId++);
    }
    for (std::size_t k = 0; k < copies.size(); ++k) {
        copies[k].id = copyIds[k];
        copies[k].speciesId = id;
        organisms.push_back(std::move(copies[k]));
        eco.births += 1;
    }
    for (BioBond b : internal) {
        b.first = copyIds[position[b.first]];
        b.second = copyIds[position[b.second]];
        eco.bonds.push_back(b);
    }
    eco.resetReplications += 1;
    return true;
}

} // namespace

void Ecology::replicate(Physics const& physics, Vec3 avatar, std::vector<std::vector<std::uint64_t>> const& groups)
{
    int copied = 0;
    for (std::vector<std::uint64_t> const& group : groups) {
        if (copied >= 2)
            return;
        if (replicateGroup(*this, physics, avatar, group))
            ++copied;
    }
}

} // namespace vesk
