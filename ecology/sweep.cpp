/*
 * Moves one organism through a time step by swept collision, in up to eight passes. Each pass
 * sweeps the organism's box along velocity times the remaining time and feeds every hit into a
 * BestHit. The candidates are world pieces, the avatar, a terrain slab used far from the avatar,
 * and nearby organisms. The winning hit sets where the box stops and how far it is pushed out,
 * gives blocks a spin kick, removes inward velocity and passes an impulse to the other body.
 * Whatever time remains goes to the next pass.
 */
#include <algorithm>
#include <cmath>

#include "earth/earth_model.h"
#include "ecology/ecology.h"
#include "physics/physics.h"

namespace vesk {

namespace {

constexpr int maxPasses = 8;
constexpr double immovable = 1e30;
constexpr double farTerrainRange = 640.0;
constexpr double farSideBelow = -6371000.0;
constexpr double overlapMargin = 0.001;
constexpr double maxSpin = 12.0;

enum class Source { None, Piece, Organism, Avatar, Terrain };

// The best hit of one pass: earliest, ties to the deepest, and exact ties to
// the candidate met first.
struct BestHit {
    bool hit = false;
    double time = 1.0;
    double depth = 0.0;
    Vec3 normal;
    Source source = Source::None;
    std::size_t index = 0;

    void consider(double t, double p, Vec3 n, Source s, std::size_t i)
    {
        // The first candidate is always taken. A later one replaces it only if it is strictly
        // earlier, or equally early and strictly deeper.
        if (hit && !(t < time || (t == time && p > depth)))
            return;
        *this = {true, t, p, n, s, i};
    }
};

// All six comparisons are made, with one branch on the answer.
bool nearSwept(Box const& other, Box const& swept)
{
    return (other.min.x - overlapMargin < swept.max.x) & (swept.min.x < other.max.x + overlapMargin) &
           (other.min.y - overlapMargin < swept.max.y) & (swept.min.y < other.max.y + overlapMargin) &
           (other.min.z - overlapMargin < swept.max.z) & (swept.min.z < other.max.z + overlapMargin);
}

// Far from the avatar no terrain pieces are streamed in; a slab under the
// planet's ground stands in for them.
bool farTerrain(EarthModel const& model, Vec3 avatar, Organism const& o, Polyhedron& slab)
{
    double const dx = o.center.x - avatar.x;
    double const dz = o.center.z - avatar.z;
    // The hypotenuse is at most the sum of the legs: near the avatar the
    // exact distance is not needed.
    if (std::fabs(dx) + std::fabs(dz) < farTerrainRange - 1.0 || !(std::hypot(dx, dz) > farTerrainRange))
        return false;
    // The third argument is whether the centre lies below farSideBelow. A non-finite height means
    // no slab.
    double const h = model.surface(o.center.x, o.center.z, o.center.y < farSideBelow);
    if (!std::isfinite(h))
        return false;
    slab = Polyhedron{};
    // The slab's top face is at the surface height h, since the centre sits 24 below h with
    // half-height 24. Its footprint is at least 128 by 128.
    slab.center = {o.center.x, h - 24.0, o.center.z};
    slab.halfExtents = {std::max(o.halfExtents.x, 64.0), 24.0, std::max(o.halfExtents.z, 64.0)};
    slab.mass = immovable;
    return true;
}

// Where a hit block touches: the mean of its lowest corners along the normal.
Vec3 contactPoint(Polyhedron const& box, Vec3 n)
{
    auto const corners = box.vertices();
    double lowest = 1e30;
    for (Vec3 const& c : corners)
        lowest = std::min(lowest, dot(c, n));
    Vec3 sum;
    int count = 0;
    for (Vec3 const& c : corners)
        if (dot(c, n) < lowest + 0.002) {
            sum += c;
            ++count;
        }
    return sum / static_cast<double>(count);
}

} // namespace

void Ecology::sweepOrganism(std::uint64_t index, Physics& physics, EarthModel const& model, Vec3 avatar, Vec3 up,
                            Polyhedron const& avatarBody, Box const& avatarBounds, double dt)
{
    // Cleared before the passes so that grounded reflects only this step's contacts.
    organisms[index].grounded = false;
    double rem = dt;
    for (int pass = 0; pass < maxPasses && organisms[index].alive; ++pass) {
        Organism& o = organisms[index];
        Polyhedron const box = body(o);
        Vec3 const d = o.velocity * rem;
        PreparedSweep const sweep(box, organismFrame(index), d);
        Box const& swept = sweep.swept;

        BestHit best;
        double pieceDepth = 0.0;
        ClearOf const clear(box, sweep.frame, d, !literalScans);
        TraceHit const piece = sweepWorld(physics, sweep, clear, pieceDepth);
        // For a piece hit, index is a position in physics.pieces, which is how it is read back
        // below.
        if (piece.hit)
            best.consider(piece.distance, pieceDepth, piece.normal, Source::Piece,
                          static_cast<std::size_t>(piece.piece));
        // The sweep's own first test, on bounds worked out once per step.
        if (overlaps(swept, avatarBounds)) {
            SweepHit const person = sweep.againstMeeting(avatarBody);
            if (person.hit)
                best.consider(person.time, person.depth, person.normal, Source::Avatar, 0);
        }
        Polyhedron slab;
        if (farTerrain(model, avatar, o, slab)) {
            SweepHit const ground = sweep.against(slab);
            if (ground.hit)
                best.consider(ground.time, ground.depth, ground.normal, Source::Terrain, 0);
        }
        NearOrganisms const& near = gatherNear(swept, nearList);
        for (std::size_t n = 0; n < near.positions.size(); ++n) {
            // Beyond the margin test, the sweep itself starts by requiring
            // the bounds to meet; the dense bounds are read first.
            Box const& otherBounds = near.bounds[n];
            if (!(nearSwept(otherBounds, swept) & overlaps(swept, otherBounds)))
                continue;
            std::uint32_t const j = near.positions[n];
            Organism const& other = organisms[j];
            // Bitwise | evaluates all three tests without short-circuit branches.
            if ((j == index) | !other.alive | other.needsPlacement)
                continue;
            Polyhedron const otherBody = body(other);
            BoxFrame const& otherFrame = organismFrame(j);
            if (clear.apart(otherBody, otherFrame))
                continue;
            PairAxes& axes = pairCache.axes(box, sweep.frame, otherBody, otherFrame);
            SweepHit const meet = sweep.againstMeeting(otherBody, axes);
            if (meet.hit)
                best.consider(meet.time, meet.depth, meet.normal, Source::Organism, j);
        }

        if (!best.hit) {
            o.center += d;
            return;
        }

        double const t = best.time;
        double const p = best.depth;
        Vec3 const n = best.normal; // from the obstacle towards this organism
        // The box stops just short of the time of impact, then moves out along the normal by the
        // depth plus 1e-4.
        o.center += d * std::max(t - 1e-6, 0.0) + n * (p + 1e-4);

        Vec3 otherVelocity;
        double otherMass = immovable;
        std::uint32_t pieceId = 0;
        if (best.source == Source::Piece) {
            MatterPiece const& hitPiece = physics.pieces[best.index];
            otherVelocity = hitPiece.velocity;
            if (!hitPiece.anchored && !hitPiece.supported)
                otherMass = hitPiece.mass;
            pieceId = hitPiece.id;
        } else if (best.source == Source::Organism) {
            otherVelocity = organisms[best.index].velocity;
            otherMass = mass(organisms[best.index]);
        }

        // The closing speed along the normal; with n pointing towards this organism, a negative
        // relative dot means approach. For example, velocity (0,-5,0) on a resting floor with
        // n=(0,1,0) gives s=5.
        double const s = std::max(-dot(o.velocity - otherVelocity, n), 0.0);
        double const m = mass(o);
        // The reduced mass. Against an immovable 1e30 it is practically m, so m=2 gives mu≈2 and
        // impulse 10 in the example above.
        double const mu = 1.0 / (1.0 / m + 1.0 / otherMass);
        double const impulse = s * mu;

        if (o.kind == LifeKind::Block && impulse > 0.0) {
            // The arm runs from the moved centre to the corners of the box as
            // the pass found it.
            Vec3 const r = contactPoint(box, n) - o.center;
            Vec3 const w = box.inverseInertia(cross(r, n));
            double const k = std::max(dot(n, cross(w, r)), 0.0);
            // The denominator adds the rotational term k to both inverse masses. jr only changes
            // spin; the linear response is the inward-velocity removal below.
            double const jr = s / (k + 1.0 / m + 1.0 / otherMass);
            o.angularVelocity += box.inverseInertia(cross(r, n * jr));
            double const spin = length(o.angularVelocity);
            if (spin > maxSpin)
                o.angularVelocity *= maxSpin / spin;
        }

        // Only the approaching component is removed, and a separating one is kept. There is no
        // bounce.
        double const inward = dot(o.velocity, n);
        if (inward < 0.0)
            o.velocity -= n * inward;

        // Only closing speed above 3 counts as a hit: s=5 with mu=2 gives a hit of magnitude 4.
        Vec3 const hit = n * (std::max(s - 3.0, 0.0) * mu);
        if (impulse > 0.0) {
            if (best.source == Source::Piece) {
                // The piece gets the opposite impulse, applied at this organism's moved centre.
                physics.contactImpulse(pieceId, n * -impulse, o.center);
            } else if (best.source == Source::Organism) {
                Organism& other = organisms[best.index];
                other.velocity -= n * (impulse / mass(other));
                impact(best.index, hit, true);
            }
        }

        // A normal whose dot with up is above 0.5 counts as ground, which also damps block motion
        // and spin.
        if (dot(n, up) > 0.5) {
            o.grounded = true;
            if (o.kind == LifeKind::Block) {
                o.velocity *= std::exp(-4.0 * dt);
                o.angularVelocity *= std::exp(-6.0 * dt);
            }
            // Falling water settles at most once, recording dayClock.
            if (o.kind == LifeKind::Water && o.state == OrganismState::Falling && !o.landed) {
                o.state = OrganismState::Settled;
                o.landed = true;
                o.fractureMark = true;
                o.settled = dayClock;
            }
        }

        // Water marked for fracture, including water marked just above, gets no impact of its own.
        if (!(o.kind == LifeKind::Water && o.fractureMark))
            impact(index, hit, true);

        // The rest of the step shrinks by the used fraction, so dt 0.1 with a hit at t 0.25 leaves
        // 0.075.
        rem = (1.0 - t) * rem;
        if (rem < 1e-8)
            return;
        // If the last pass still ends more than 0.05 deep, the organism's velocity is zeroed.
        if (pass == maxPasses - 1) {
            if (p > 0.05)
                organisms[index].velocity = {};
            return;
        }
    }
}

} // namespace vesk
