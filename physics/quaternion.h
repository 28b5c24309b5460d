#pragma once

#include "physics/vec3.h"

namespace vesk {

// A unit quaternion rotating a body's own frame into the world frame;
// scalar part first.
struct Quaternion {
    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    // Hamilton product this ⊗ other: rotating by it rotates by other first.
    // Not renormalised.
    Quaternion operator*(Quaternion other) const;

    // v + 2w (u × v) + 2 u × (u × v) with u the vector part; for a unit
    // quaternion the rotation q v q*.
    // Inline: every corner, axis and local coordinate of the engine passes
    // through it.
    constexpr Vec3 rotate(Vec3 v) const
    {
        Vec3 const u{x, y, z};
        Vec3 const uv = cross(u, v);
        return v + 2.0 * w * uv + 2.0 * cross(u, uv);
    }

    // One explicit Euler step of dq/dt = ½ (0, omega) q with omega in the
    // world frame, then renormalised unless the length is negligible.
    void integrate(Vec3 omega, double dt);

    constexpr Quaternion conjugate() const { return {w, -x, -y, -z}; }
};

constexpr bool operator==(Quaternion a, Quaternion b)
{
    return a.w == b.w && a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace vesk
