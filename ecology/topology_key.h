#pragma once

#include <cstdint>
#include <string>

#include "ecology/species.h"

namespace vesk {

// The canonical search behind Ecology::topologyKey, with its automorphism
// pruning switchable so that tests and benchmarks can hold the pruned
// search against the plain one. `leaves`, when given, receives the number
// of discrete partitions the search reached.
std::string topologyKeySearch(BioAssembly const& assembly, bool pruneByAutomorphisms,
                              std::uint64_t* leaves = nullptr);

} // namespace vesk
