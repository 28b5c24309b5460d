/*
 * Implements the Hamilton product and the one-step orientation update of Quaternion.
 */
#include "physics/quaternion.h"

#include <cmath>

namespace vesk {

Quaternion Quaternion::operator*(Quaternion o) const
{
    return {
        w * o.w - x * o.x - y * o.y - z * o.z,
        w * o.x + x * o.w + y * o.z - z * o.y,
        w * o.y - x * o.z + y * o.w + z * o.x,
        w * o.z + x * o.y - y * o.x + z * o.w,
    };
}

void Quaternion::integrate(Vec3 omega, double dt)
{
    double const h = 0.5 * dt;
    double const a = omega.x;
    double const b = omega.y;
    double const c = omega.z;
    Quaternion const q = *this;
    // Reads from the copy q, so each new component uses the old values and not ones already
    // overwritten this step.
    w = q.w + h * (-a * q.x - b * q.y - c * q.z);
    x = q.x + h * (a * q.w + b * q.z - c * q.y);
    y = q.y + h * (b * q.w + c * q.x - a * q.z);
    z = q.z + h * (c * q.w + a * q.y - b * q.x);
    double const n = std::sqrt(w * w + x * x + y * y + z * z);
    // A length at or below 1e-12 leaves the components undivided.
    if (n > 1e-12) {
        w /= n;
        x /= n;
        y /= n;
        z /= n;
    }
}

} // namespace vesk
