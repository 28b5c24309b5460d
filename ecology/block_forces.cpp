#include <vector>

#include "ecology/ecology.h"
#include "physics/physics.h"

namespace vesk {

// The life of the block creatures within one motion step. Velocities, energy
// and bonds change here; positions do not.
void Ecology::blockForces(Physics& physics, Vec3 avatar, double dt)
{
    forgetRenumberedPieces(physics);
    indexLive();
    pullSprings(physics, dt);
    bend(physics, dt);
    dropBrokenBonds();
    adhere(physics);
    formStructures();
    spendEnergy(dt);
    shareEnergy();
    dropBrokenBonds();
    replicate(physics, avatar, blockWork.groups);
}

// A compaction of the physics world renumbers its pieces, so a matter bond
// made before it may now name another piece: such bonds are let go quietly.
void Ecology::forgetRenumberedPieces(Physics const& physics)
{
    std::uint64_t const count = physics.compactions();
    if (count == compactionsSeen)
        return;
    for (BioBond& bond : bonds)
        if (bond.toMatter)
            bond.active = false;
    compactionsSeen = count;
}

// The live index and the organism boxes, which stay put through the call.
void Ecology::indexLive()
{
    BlockWork& work = blockWork;
    work.live.reset(organisms.size());
    work.bounds.resize(organisms.size());
    for (std::uint64_t i = 0; i < organisms.size(); ++i) {
        Organism const& organism = organisms[i];
        if (!organism.alive) {
            work.bounds[i] = OrganismGrid::skipped();
            continue;
        }
        work.live.set(organism.id, static_cast<std::uint32_t>(i));
        work.bounds[i] = bounds(organism);
    }
    if (!literalPasses)
        work.grid.build(work.bounds);
}

void Ecology::dropBrokenBonds()
{
    std::erase_if(bonds, [](BioBond const& bond) { return !bond.active; });
}

} // namespace vesk
