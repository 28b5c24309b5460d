#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ecology/organism.h"

namespace vesk {

// The text that orders the blocks of a replicating group: ability, half
// extents, direction, thrust, stickiness and face mask, ten fields joined by
// single spaces, the reals in 17-digit general notation. Texts compare as
// byte strings, so the order is textual, not numeric ("10" < "9.5").
std::string blockOrderText(Organism const& block);

// The group's indices sorted by the ordering text of their organisms;
// members with equal texts keep their order in the group.
std::vector<std::uint64_t> sortedByOrderText(std::vector<Organism> const& organisms,
                                             std::vector<std::uint64_t> const& group);

} // namespace vesk
