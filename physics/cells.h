#pragma once

#include <cstdint>

namespace vesk {

// The world grid's cells are 32 m on a side.
inline constexpr double worldCellScale = 0.03125;

// floor(v * scale) as a cell number without a library call. Callers keep
// v * scale far inside the 64-bit range, where both give the same integer.
inline std::int64_t floorCell(double v, double scale)
{
    double const scaled = v * scale;
    auto const truncated = static_cast<std::int64_t>(scaled);
    return scaled < static_cast<double>(truncated) ? truncated - 1 : truncated;
}

} // namespace vesk
