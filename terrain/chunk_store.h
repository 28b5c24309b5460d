#pragma once

#include <cstdint>
#include <vector>

#include "terrain/earth_engine.h"

namespace vesk {

class Physics;

// Fills `saved[k]` with the alive pieces of owner `owners[k]` in world
// order, the intact bonds between them and the broken pairs among them, all
// under chunk-relative ids (position + 1), pairs in ascending key order.
// `owners` is ascending without repeats and as long as `saved`; centre,
// flag, time and key are left to the caller. One walk over the world serves
// every owner.
void saveChunks(Physics const& physics, std::vector<std::uint64_t> const& owners,
                std::vector<EarthEngine::SavedChunk>& saved);

// Adds the saved pieces to the world after its present ones, with their
// bonds and broken pairs renamed to the ids they get there; asleep and
// still when the world froze after the chunk left. The caller refreshes the
// topology.
void restoreChunk(Physics& physics, EarthEngine::SavedChunk const& saved);

} // namespace vesk
