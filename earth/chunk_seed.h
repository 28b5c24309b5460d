#pragma once

#include <cstdint>

#include "earth/hash.h"

namespace vesk {

// The seed of every random choice made for one 64 m chunk, shared by its
// terrain and its population. Coordinates enter by their two's-complement
// bits and the offset sum wraps, so every chunk of the planet has a seed.
constexpr std::uint32_t chunkSeed(std::int32_t cx, std::int32_t cz)
{
    return hash32(static_cast<std::uint32_t>(cx)) ^ hash32(static_cast<std::uint32_t>(cz) + 991u);
}

} // namespace vesk
