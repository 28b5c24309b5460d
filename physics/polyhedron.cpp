/*
 * Works out an oriented box's corners, its axis-aligned bounds and its inverse inertia. Each of
 * them takes local vectors to world axes through orientation.rotate.
 */
#include "physics/polyhedron.h"

#include <cmath>

namespace vesk {

std::array<Vec3, 8> Polyhedron::vertices() const
{
    std::array<Vec3, 8> corners;
    for (int i = 0; i < 8; ++i) {
        // Bit k of i picks the sign on axis k: i = 5 gives (+x, −y, +z).
        Vec3 const local{(i & 1) ? halfExtents.x : -halfExtents.x, (i & 2) ? halfExtents.y : -halfExtents.y,
                         (i & 4) ? halfExtents.z : -halfExtents.z};
        corners[i] = center + orientation.rotate(local);
    }
    return corners;
}

Vec3 Polyhedron::boundsReach() const
{
    Vec3 const ax = orientation.rotate({halfExtents.x, 0.0, 0.0});
    Vec3 const ay = orientation.rotate({0.0, halfExtents.y, 0.0});
    Vec3 const az = orientation.rotate({0.0, 0.0, halfExtents.z});
    // The reach on each world axis is the sum of the magnitudes of the three turned half-axes; an
    // unturned box with halves (1, 2, 3) gives (1, 2, 3).
    return {std::abs(ax.x) + std::abs(ay.x) + std::abs(az.x), std::abs(ax.y) + std::abs(ay.y) + std::abs(az.y),
            std::abs(ax.z) + std::abs(ay.z) + std::abs(az.z)};
}

Box Polyhedron::bounds() const
{
    Vec3 const e = boundsReach();
    return {center - e, center + e};
}

Vec3 Polyhedron::inverseInertia(Vec3 v) const
{
    // v is taken into body axes and divided by the solid box's principal moments, m(h₂² + h₃²)/3;
    // the initial 2 m cube of 9600 kg gives 6400 on each axis. The result is turned back to world
    // axes.
    Vec3 const l = orientation.conjugate().rotate(v);
    Vec3 const h = halfExtents;
    double const ix = (h.y * h.y + h.z * h.z) * mass / 3.0;
    double const iy = (h.x * h.x + h.z * h.z) * mass / 3.0;
    double const iz = (h.x * h.x + h.y * h.y) * mass / 3.0;
    return orientation.rotate({l.x / ix, l.y / iy, l.z / iz});
}

} // namespace vesk
