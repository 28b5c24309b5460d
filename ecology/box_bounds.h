#pragma once

#include <cmath>

#include "physics/polyhedron.h"

namespace vesk {

inline Box grown(Box box, double margin)
{
    return {box.min - Vec3{margin, margin, margin}, box.max + Vec3{margin, margin, margin}};
}

inline bool finiteBounds(Box const& box)
{
    return std::isfinite(box.min.x) && std::isfinite(box.min.y) && std::isfinite(box.min.z) &&
           std::isfinite(box.max.x) && std::isfinite(box.max.y) && std::isfinite(box.max.z);
}

} // namespace vesk
