#pragma once

#include <cstdint>

#include "ecology/organism.h"

namespace vesk {

// The slight change of a fresh adhesion copy's bonding parameters, drawn from
// the replication counter, the copy's generation (already raised) and the id
// of the block it copies. `internalBonds` counts the bonds inside the parent
// group that end on that block. Other abilities, and adhesion blocks whose
// natural length is not above 0, are left alone.
void mutateAdhesion(Organism& copy, std::uint64_t resetReplications, std::uint32_t memberId,
                    std::uint64_t internalBonds);

} // namespace vesk
