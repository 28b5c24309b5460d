/*
 * Applies impulses to the rigid assemblies of bonded pieces and keeps their member pieces moving
 * with them. contactImpulse is the outside entry. It checks the piece and the push, lets a lapsed
 * motion window freeze the world, refreshes a dirty topology, and schedules a freeze 0.25 s ahead.
 * It then hands the push to applyAssemblyImpulse with wake set. applyAssemblyImpulse changes the
 * assembly's linear and angular velocity and copies the rigid motion to every member.
 * updateMembers repositions members after the assembly's centre or rotation changed.
 */
#include <cmath>

#include "physics/physics.h"

namespace vesk {

namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

void Physics::applyAssemblyImpulse(int index, Vec3 impulse, Vec3 point, bool wake)
{
    double const size = length(impulse);
    // Written so that an undefined impulse is refused with the negligible ones.
    if (!(size >= 1e-12) || !std::isfinite(size)) return;
    if (index < 0) {
        // A negative index is the static world: the push is only tallied as impulse taken by the
        // ground, and no body changes.
        impulseToGround += size;
        return;
    }
    // An index from a stale refresh names no body: refuse it rather than
    // write past the list.
    if (static_cast<std::size_t>(index) >= assemblies.size()) return;
    if (!finite(point)) return;
    Assembly& assembly = assemblies[static_cast<std::size_t>(index)];
    // A sleeping assembly ignores any push that does not also wake it.
    if (assembly.asleep && !wake) return;
    // While the session is fresh, the assembly is recorded as moved since the last refresh;
    // repeated pushes list it again.
    if (sessionFresh) impulsedAssemblies.push_back(static_cast<std::uint32_t>(index));
    if (wake) {
        assembly.asleep = false;
        assembly.restTime = 0.0;
        assembly.activeSince = time;
        for (std::uint32_t m : assembly.members) {
            // Piece ids are list index + 1.
            pieces[m - 1].asleep = false;
            pieces[m - 1].touchedAt = time;
        }
    }
    assembly.velocity += impulse / assembly.mass;
    // The angular impulse is the lever from the centre of mass crossed with the impulse; each
    // component is divided by the diagonal world inertia, e.g. (0, 2, 0) over inertia.y 4 adds 0.5
    // rad/s about y.
    Vec3 const torque = cross(point - assembly.center, impulse);
    assembly.angularVelocity.x += torque.x / assembly.inertia.x;
    assembly.angularVelocity.y += torque.y / assembly.inertia.y;
    assembly.angularVelocity.z += torque.z / assembly.inertia.z;
    for (std::uint32_t m : assembly.members) {
        MatterPiece& piece = pieces[m - 1];
        piece.angularVelocity = assembly.angularVelocity;
        // Each member takes v + ω × r, so the pieces move as one rigid body.
        piece.velocity = assembly.velocity + cross(assembly.angularVelocity, piece.center - assembly.center);
    }
}

void Physics::updateMembers(Assembly& assembly, Vec3 previousCenter, Quaternion rotation)
{
    // A rotation equal to the default Quaternion only translates the members, so the contact grid
    // can shift their entries instead of re-registering their bounds.
    bool const turned = !(rotation == Quaternion{});
    for (std::uint32_t m : assembly.members) {
        MatterPiece& piece = pieces[m - 1];
        Vec3 const old = piece.center;
        // The member's offset from the old centre is turned and set about the new centre.
        piece.center = assembly.center + rotation.rotate(piece.center - previousCenter);
        piece.orientation = rotation * piece.orientation;
        piece.angularVelocity = assembly.angularVelocity;
        piece.velocity = assembly.velocity + cross(assembly.angularVelocity, piece.center - assembly.center);
        if (contactGrid.active) {
            if (turned)
                contactGrid.replace(m, piece.bounds());
            else
                contactGrid.shift(m, piece.center - old);
        }
    }
}

void Physics::contactImpulse(std::uint32_t id, Vec3 impulse, Vec3 point)
{
    // Id 0, ids past the list and dead pieces are refused.
    if (id == 0 || id > pieces.size() || !pieces[id - 1].alive) return;
    double const size = length(impulse);
    if (!(size >= 1e-8) || !std::isfinite(size) || !finite(point)) return;
    // The lapsed window freezes first, and the topology is refreshed so that the piece's assembly
    // index is current.
    expireMotion();
    if (topologyDirty) refreshTopology();
    int const index = pieces[id - 1].assembly;
    // A piece in no assembly takes no push.
    if (index < 0) return;
    pendingFreeze = true;
    // The push moves bodies for 0.25 s even in a frozen world, since expireMotion's frozen branch
    // honours this pending time.
    pendingFreezeTime = time + 0.25;
    applyAssemblyImpulse(index, impulse, point, true);
}

} // namespace vesk
