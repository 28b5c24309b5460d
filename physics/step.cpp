/*
 * Advances the simulation by one step. step cuts dt to the open motion window, builds a rest frame
 * from gravity, and integrates every awake assembly, sweeping each against the external colliders.
 * It then runs three contact passes over a newly built contact grid, rests, bonds and applies
 * queued impacts, and finally moves time on. driftOver works out the factors shared by all
 * assemblies. integrateAssembly fills memberBoxes with each member's pose before the move, and
 * sweepColliders reads it, so the two run back to back for each assembly.
 */
#include <algorithm>
#include <cmath>

#include "physics/physics.h"
#include "physics/spin_scale.h"

namespace vesk {

void Physics::step(double dt)
{
    // Emptied before dt is checked, so a rejected dt leaves it empty.
    externalImpulses.clear();
    if (!(std::isfinite(dt) && dt > 0.0)) return;

    double const target = time + dt;
    expireMotion();
    // The step may run only up to windowEnd: the pending freeze time while a freeze is pending,
    // otherwise motionDeadline.
    double const windowEnd = frozen && pendingFreeze ? pendingFreezeTime : motionDeadline;
    // Past the window, time still advances to target, but nothing moves; only the per-step outputs
    // are reset and the bookkeeping runs.
    if (time >= windowEnd) {
        time = target;
        sounds.clear();
        contactTests = 0;
        if (topologyDirty) refreshTopology();
        reclaimHistoryIfNeeded();
        return;
    }

    // h is the simulated span, dt cut at the window's end, while time still jumps by the full dt.
    double const h = std::min(windowEnd - time, dt);
    RestFrame frame;
    double const g = length(gravity);
    if (g > 1e-9) {
        frame.up = -gravity / g;
        // The reference axis is chosen away from up so the cross product stays well conditioned;
        // t1 and t2 then form an orthonormal frame with up. With no gravity the frame keeps its
        // defaults.
        Vec3 const reference = std::fabs(frame.up.z) < 0.9 ? Vec3{0.0, 0.0, 1.0} : Vec3{1.0, 0.0, 0.0};
        Vec3 const side = cross(frame.up, reference);
        double const sideLength = length(side);
        frame.t1 = sideLength > 1e-9 ? side / sideLength : Vec3{};
        frame.t2 = cross(frame.t1, frame.up);
    }

    sounds.clear();
    contactTests = 0;
    if (topologyDirty) refreshTopology();

    // With every assembly asleep nothing is integrated or tested; only time and the expiry
    // bookkeeping move.
    bool const anyAwake =
        std::any_of(assemblies.begin(), assemblies.end(), [](Assembly const& a) { return !a.asleep; });
    if (!anyAwake) {
        time = target;
        expireMotion();
        reclaimHistoryIfNeeded();
        return;
    }

    colliderBounds.clear();
    // Indexed like colliders, so sweepColliders can skip far colliders with a box test.
    for (ExternalCollider const& collider : colliders) colliderBounds.push_back(collider.shape.bounds());

    Drift const drift = driftOver(h);
    for (Assembly& assembly : assemblies) {
        if (assembly.asleep) continue;
        Vec3 const previous = assembly.center;
        integrateAssembly(assembly, h, drift);
        if (!colliders.empty() && !assembly.members.empty()) sweepColliders(assembly, previous);
    }

    rebuildGrid();

    // Sliding sounds are checked at most once per 0.1 s of simulated time.
    bool const slidingDue = time >= nextSlidingSound;
    if (slidingDue) nextSlidingSound = time + 0.1;

    contactRecords.assign(assemblies.size(), ContactRecord{});
    impactQueue.clear();
    stickList.clear();
    // Each live piece's bounds sit at its index; the entries of dead pieces are left as they were.
    boundsScratch.resize(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].alive) boundsScratch[i] = poseCache.bounds(i, pieces[i]);
    contactGrid.build(pieces, boundsScratch);
    contactGrid.active = true;
    for (int pass = 0; pass < 3; ++pass) contactPass(pass, h, frame);
    contactGrid.active = false;

    restAssemblies(h, frame);
    if (slidingDue) slidingSounds();
    bondByRest();

    // Queued impacts are applied only after resting and bonding.
    for (auto const& [id, blow] : impactQueue) impact(id, blow);

    if (topologyDirty) refreshTopology();
    time = target;
    expireMotion();
    rebuildGrid();
    reclaimHistoryIfNeeded();
}

// The factors of one integration that depend on the step alone, worked out
// once for every assembly.
Physics::Drift Physics::driftOver(double h) const
{
    Drift d;
    // Exact solution of dv/dt = g - k v over h, so one step suffices at any drag.
    double const k = linearDrag;
    d.e = k > 0.0 ? std::exp(-k * h) : 1.0;
    d.c = h;
    d.s = h * h / 2.0;
    // With drag k, e = exp(-k h) scales the velocity, c = (1 - e)/k weights velocity and gravity
    // into position, and s = (h - c)/k weights gravity alone. For example, k = 1 and h = 1 give e
    // ≈ 0.368, c ≈ 0.632, s ≈ 0.368. Below 1e-8 the drag-free h and h²/2 are kept, which avoids
    // dividing by a tiny k.
    if (k > 1e-8) {
        d.c = -std::expm1(-k * h) / k;
        d.s = (h - d.c) / k;
    }
    // The exponent of spin decay; a negative angularDrag counts as zero.
    d.spin = -std::max(angularDrag, 0.0) * h;
    d.lightSpin = std::exp(d.spin); // the divisor of bodies up to 76800 kg is 1
    return d;
}

void Physics::integrateAssembly(Assembly& assembly, double h, Drift const& drift)
{
    if (!colliders.empty()) {
        memberBoxes.clear();
        for (std::uint32_t m : assembly.members) memberBoxes.push_back(static_cast<Polyhedron const&>(pieces[m - 1]));
    }
    Vec3 const start = assembly.center;

    assembly.center = assembly.center + assembly.velocity * drift.c + gravity * drift.s;
    assembly.velocity = assembly.velocity * drift.e + gravity * drift.c;

    double const scale = spinScale(assembly.mass);
    // Only assemblies whose spinScale is not 1 work out their own exponential.
    assembly.angularVelocity = assembly.angularVelocity * (scale == 1.0 ? drift.lightSpin : std::exp(drift.spin / scale));

    Quaternion turn;
    // A rotation integrated from identity over h, passed with the centre from before the move.
    turn.integrate(assembly.angularVelocity, h);
    updateMembers(assembly, start, turn);
}

void Physics::sweepColliders(Assembly& assembly, Vec3 previousCenter)
{
    // bestTime starts at 1, the full move, and chosen at colliders.size(), which means no hit.
    double bestTime = 1.0;
    double bestDepth = 0.0;
    Vec3 normal;
    std::size_t chosen = colliders.size();
    for (std::size_t k = 0; k < assembly.members.size(); ++k) {
        Polyhedron const& before = memberBoxes[k];
        MatterPiece const& after = pieces[assembly.members[k] - 1];
        Box const swept = unite(before.bounds(), after.bounds());
        Vec3 const travel = after.center - before.center;
        for (std::size_t c = 0; c < colliders.size(); ++c) {
            if (!overlaps(colliderBounds[c], swept)) continue;
            SweepHit const hit = sweepPolyhedra(before, travel, colliders[c].shape);
            if (!hit.hit) continue;
            // Keeps the earliest hit and, among those at time 0, the deepest.
            if (hit.time < bestTime || hit.depth > bestDepth) {
                bestTime = hit.time;
                bestDepth = hit.depth;
                normal = hit.normal;
                chosen = c;
            }
        }
    }
    if (chosen == colliders.size()) return;

    Polyhedron const& shape = colliders[chosen].shape;
    // The assembly is put back along its move to 1e-6 before the hit time, but not before the
    // start, then pushed out along the normal by the depth plus 0.001.
    double const back = bestTime - 1e-6 > 0.0 ? bestTime - 1e-6 : 0.0;
    Vec3 const integrated = assembly.center;
    assembly.center = previousCenter + (integrated - previousCenter) * back + normal * (bestDepth + 0.001);
    updateMembers(assembly, integrated, Quaternion{});

    double const mass = assembly.mass;
    double const vn = dot(assembly.velocity - shape.velocity, normal);
    double const speed = vn < 0.0 ? -vn : 0.0;
    // A collider of mass 1 or less enters with an inverse mass of 1.
    double const k = 1.0 / mass + (shape.mass > 1.0 ? 1.0 / shape.mass : 1.0);
    // For example, an assembly of mass 2 approaching a collider of mass 4 at 3 gives k = 0.75, j =
    // 4 and a velocity change of 2.
    double const j = speed / k;
    assembly.velocity += normal * j / mass;
    updateMembers(assembly, assembly.center, Quaternion{});

    // The opposite impulse is recorded for the collider's organism, together with the approach
    // speed.
    externalImpulses.push_back({colliders[chosen].organism, -normal * j, speed});
}

} // namespace vesk
