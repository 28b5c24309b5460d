#pragma once

#include <cstdint>
#include <vector>

#include "ecology/id_table.h"
#include "ecology/organism_grid.h"
#include "physics/polyhedron.h"
#include "physics/vec3.h"

namespace vesk {

// Working lists of one block-forces call. They describe only that call and
// are kept between calls to save reallocations.
struct BlockWork {
    // One bonded neighbour of the adhesion block being bent: an organism
    // (its index) or a matter piece (its id), and the bond joining them.
    struct End {
        Vec3 position;                        // the neighbour's centre when collected
        std::uint32_t organism = 0xFFFFFFFFu; // none for a matter piece
        std::uint32_t piece = 0;              // 0 for an organism
        std::uint32_t bond = 0;
    };

    IdTable live;          // organism id -> index; a later duplicate overwrites an earlier one
    IdTable firstLive;     // organism id -> index of the first live organism, as bonding looks them up
    IdTable bondCount;     // organism id -> active bonds that end at it
    IdTable organismPairs; // unordered id pairs of active organism bonds
    IdTable matterPairs;   // (organism id << 32) | piece id of active matter bonds
    std::vector<Box> bounds; // per organism, as at the start of the call
    OrganismGrid grid;       // over `bounds`
    std::vector<std::uint32_t> candidates;
    std::vector<std::uint32_t> shadowed; // live organisms whose id an earlier live one holds
    std::vector<std::uint32_t> adjacencyStart; // per live-index entry, into adjacency
    std::vector<std::uint32_t> adjacency;      // bond indices touching each organism, in list order
    std::vector<std::uint32_t> adjacencyFill;
    std::vector<End> ends;
    std::vector<std::uint32_t> parent;         // the group forest
    std::vector<double> pool;                  // energy per group root
    std::vector<double> volume;                // volume per group root
    std::vector<std::vector<std::uint64_t>> groups; // members per group root, ascending
};

} // namespace vesk
