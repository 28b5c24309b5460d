#include <cmath>

#include "ecology/block_volume.h"
#include "ecology/ecology.h"

namespace vesk {

namespace {

bool livingBlock(Organism const& organism)
{
    return organism.alive && organism.kind == LifeKind::Block && !organism.bone;
}

} // namespace

// Path halving: every entry visited on the way points to its grandparent.
std::uint32_t Ecology::root(std::uint32_t index)
{
    std::vector<std::uint32_t>& parent = blockWork.parent;
    while (parent[index] != index) {
        parent[index] = parent[parent[index]];
        index = parent[index];
    }
    return index;
}

// Live blocks joined by bonds between live non-bone blocks form one
// structure; each structure pools its blocks' energy and volume.
void Ecology::formStructures()
{
    BlockWork& work = blockWork;
    std::size_t const n = organisms.size();
    work.parent.resize(n);
    for (std::uint32_t i = 0; i < n; ++i)
        work.parent[i] = i;
    work.pool.assign(n, 0.0);
    work.volume.assign(n, 0.0);
    if (work.groups.size() > n)
        work.groups.resize(n);
    for (std::vector<std::uint64_t>& members : work.groups)
        members.clear();
    work.groups.resize(n);

    for (BioBond const& bond : bonds) {
        if (!bond.active || bond.toMatter)
            continue;
        std::uint32_t const a = work.live.find(bond.first);
        std::uint32_t const b = work.live.find(bond.second);
        if (a == IdTable::none || b == IdTable::none || !livingBlock(organisms[a]) || !livingBlock(organisms[b]))
            continue;
        std::uint32_t const ra = root(a);
        work.parent[ra] = root(b);
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        Organism const& organism = organisms[i];
        if (!livingBlock(organism))
            continue;
        std::uint32_t const r = root(i);
        work.groups[r].push_back(i);
        work.pool[r] += organism.energy;
        work.volume[r] += blockVolume(organism);
    }
}

// Each structure's pool goes back to its blocks by volume. A structure with
// nothing left turns to bones, or dies when bones are off.
void Ecology::shareEnergy()
{
    BlockWork const& work = blockWork;
    for (std::size_t r = 0; r < work.groups.size(); ++r) {
        std::vector<std::uint64_t> const& members = work.groups[r];
        if (members.empty())
            continue;
        double const energy = work.pool[r];
        double const volume = work.volume[r];
        if (energy <= 1e-9) {
            for (std::uint64_t i : members) {
                Organism& organism = organisms[i];
                organism.energy = 0.0;
                if (bones) {
                    organism.bone = true;
                    ++bonesMade;
                    continue;
                }
                organism.alive = false;
                ++deaths;
                for (BioBond& bond : bonds)
                    if (bond.first == organism.id || (!bond.toMatter && bond.second == organism.id))
                        bond.active = false;
            }
            continue;
        }
        // Without volume, or with a ratio that is not a number, the share is
        // 0: the structure is exhausted at the next step.
        bool const none = !(volume > 0.0) || std::isnan(energy / volume);
        for (std::uint64_t i : members)
            organisms[i].energy = none ? 0.0 : blockVolume(organisms[i]) * energy / volume;
    }
}

} // namespace vesk
