#pragma once

#include <cstdint>

// Every pseudo-random choice of the system is a pure function of a seed
// built from counters, ids, coordinates or the seed parameter: no generator
// state and no clock, so equal inputs replay equal runs.
namespace vesk {

constexpr std::uint32_t hash32(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// The low 24 bits of a hash as k / 2^24: in [0, 1), never 1.
constexpr double unitFromHash(std::uint32_t h)
{
    return static_cast<double>(h & 0xffffffu) * 5.960464477539063e-08;
}

constexpr double randomUnit(std::uint32_t seed) { return unitFromHash(hash32(seed)); }

// hash32(hash32(x)) in one pass: the inner final and outer first xor-shift by
// 16 cancel, and the two middle multiplications fold into 0x9c2d0d6f.
constexpr std::uint32_t hash32Twice(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x9c2d0d6fu;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

} // namespace vesk
