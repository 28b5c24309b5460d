#pragma once

#include <cmath>

#include "physics/polyhedron.h"

namespace vesk {

inline Box grown(Box box, double margin)
{
    return {box.min - Vec3{margin, margin, margin}, box.max + Vec3{margin, margin, margin}};
}

// Overlap on all three axes, strictly: boxes that only touch do not count.
// All six comparisons are made, with one branch on the answer.
inline bool overlapStrictly(Box const& a, Box const& b)
{
    return (a.min.x < b.max.x) & (b.min.x < a.max.x) & (a.min.y < b.max.y) & (b.min.y < a.max.y) &
           (a.min.z < b.max.z) & (b.min.z < a.max.z);
}

// Whether `inner` lies within `outer` (inclusive); false when either holds NaN.
inline bool inside(Box const& outer, Box const& inner)
{
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
           inner.max.x <= outer.max.x && inner.max.y <= outer.max.y && inner.max.z <= outer.max.z;
}

inline bool finiteBounds(Box const& box)
{
    return std::isfinite(box.min.x) & std::isfinite(box.min.y) & std::isfinite(box.min.z) &
           std::isfinite(box.max.x) & std::isfinite(box.max.y) & std::isfinite(box.max.z);
}

} // namespace vesk
