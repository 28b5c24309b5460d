#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "physics/polyhedron.h"

namespace vesk {

// The world grid's cells are 32 m on a side.
inline constexpr double worldCellScale = 0.03125;

// Coordinates beyond this cannot be turned into cell numbers safely; the
// world grid leaves such boxes to the linear scan.
inline constexpr double worldGridReach = 1e15;

// floor(v * scale) as a cell number without a library call. Callers keep
// v * scale far inside the 64-bit range, where both give the same integer.
inline std::int64_t floorCell(double v, double scale)
{
    double const scaled = v * scale;
    auto const truncated = static_cast<std::int64_t>(scaled);
    return scaled < static_cast<double>(truncated) ? truncated - 1 : truncated;
}

// A block of grid cells by their numbers; empty (x0 > x1) for none.
struct CellRange {
    std::int64_t x0 = 0, x1 = -1, y0 = 0, y1 = -1, z0 = 0, z1 = -1;
};

inline bool isEmpty(CellRange const& r) { return r.x0 > r.x1 || r.y0 > r.y1 || r.z0 > r.z1; }

// All six comparisons are made, with one branch on the answer.
inline bool operator==(CellRange const& a, CellRange const& b)
{
    return (a.x0 == b.x0) & (a.x1 == b.x1) & (a.y0 == b.y0) & (a.y1 == b.y1) & (a.z0 == b.z0) & (a.z1 == b.z1);
}

// The number of cells of r, in floating point: spans of far-out boxes
// overflow any integer product.
inline double cellCount(CellRange const& r)
{
    if (isEmpty(r)) return 0.0;
    return (static_cast<double>(r.x1 - r.x0) + 1.0) * (static_cast<double>(r.y1 - r.y0) + 1.0) *
           (static_cast<double>(r.z1 - r.z0) + 1.0);
}

inline bool meets(CellRange const& a, CellRange const& b)
{
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1 && a.z0 <= b.z1 && b.z0 <= a.z1;
}

// Whether every bound of b has a cell number (finite and within reach).
inline bool withinWorldGrid(Box const& b)
{
    auto near = [](double v) { return std::isfinite(v) && std::fabs(v) <= worldGridReach; };
    return near(b.min.x) && near(b.min.y) && near(b.min.z) && near(b.max.x) && near(b.max.y) && near(b.max.z);
}

// Min above max on some axis: the box holds no point, so nothing meets it.
inline bool inverted(Box const& b) { return b.min.x > b.max.x || b.min.y > b.max.y || b.min.z > b.max.z; }

// Whether a world-grid query for box walks its cells rather than scanning
// the piece list: the box has cell numbers and spans few enough cells.
inline bool worldGridWalks(Box const& box)
{
    Vec3 const d = box.max - box.min;
    double const estimate = (d.x * worldCellScale + 2.0) * (d.y * worldCellScale + 2.0) * (d.z * worldCellScale + 2.0);
    return !inverted(box) && withinWorldGrid(box) && estimate <= 4096.0;
}

// The cells b reaches; b must be within the world grid.
inline CellRange worldCells(Box const& b)
{
    return {floorCell(b.min.x, worldCellScale), floorCell(b.max.x, worldCellScale),
            floorCell(b.min.y, worldCellScale), floorCell(b.max.y, worldCellScale),
            floorCell(b.min.z, worldCellScale), floorCell(b.max.z, worldCellScale)};
}

} // namespace vesk
