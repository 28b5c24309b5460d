#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "physics/quaternion.h"
#include "physics/vec3.h"

namespace vesk {

// Axis-aligned bounds. Overlap tests on them are inclusive per axis.
struct Box {
    Vec3 min;
    Vec3 max;
};

// The smallest bounds holding both.
inline Box unite(Box const& a, Box const& b)
{
    return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z)},
            {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z)}};
}

// The system's one solid shape: an oriented box with its motion and mass.
struct Polyhedron {
    Vec3 center;
    Vec3 halfExtents{1.0, 1.0, 1.0};
    Vec3 velocity;
    Vec3 angularVelocity; // world frame
    Quaternion orientation;
    double mass = 9600.0; // the 2 m cube of the initial extents at 1200 kg/m³

    // Corner i takes +h on axis k when bit k of i is set: corner 0 is
    // (-, -, -), corner 7 (+, +, +). Renderers rely on this numbering.
    std::array<Vec3, 8> vertices() const;

    // Exact bounds of the turned box, without margin: centre ± boundsReach.
    Box bounds() const;
    Vec3 boundsReach() const;

    // The world inverse inertia tensor of the solid box applied to v.
    Vec3 inverseInertia(Vec3 v) const;
};

// Result of collide: unit normal from the first box to the second.
struct Contact {
    Vec3 normal;
    Vec3 point;
    double depth = 0.0;
};

// Result of sweepPolyhedra: normal points from the fixed box towards the
// moving one.
struct SweepHit {
    bool hit = false;
    double time = 1.0;
    double depth = 0.0;
    Vec3 normal;
};

// All six comparisons are made: one branch on the answer instead of one
// on each, which candidate loops cannot predict.
inline bool overlaps(Box const& a, Box const& b)
{
    return (a.min.x <= b.max.x) & (b.min.x <= a.max.x) & (a.min.y <= b.max.y) & (b.min.y <= a.max.y) &
           (a.min.z <= b.max.z) & (b.min.z <= a.max.z);
}

// What the collision tests ask of a box's orientation and extents, worked
// out once for every test against the box: its own axes as its orientation
// turns x, y and z, each divided by its length, the box's projected radius
// along each of those, and its boundsReach. `rigid` tells whether the
// orientation is of unit length within 1e-9, so that the axes are those of
// a turned box. `serial` names the working out (frameOf): frames with one
// serial are copies of one frame; 0 for a frame put together otherwise.
struct BoxFrame {
    Vec3 axis[3];
    Vec3 unit[3];
    double length[3];
    double radius[3];
    Vec3 reach;
    bool rigid = false;
    std::uint64_t serial = 0;
};

// The box's bounds, bit for bit: its centre ± its frame's reach.
inline Box boundsAt(Vec3 center, BoxFrame const& frame) { return {center - frame.reach, center + frame.reach}; }

BoxFrame frameOf(Polyhedron const& box);

// Separating-axis test over 15 axes. Writes contact only when it returns true.
bool collide(Polyhedron const& a, Polyhedron const& b, Contact& contact);
// collide without the contact point, with the boxes' frames at hand, for
// callers that use only the depth and the normal: the same verdict, depth
// and normal.
bool collideDepth(Polyhedron const& a, BoxFrame const& fa, Polyhedron const& b, BoxFrame const& fb, Contact& contact);

// moving travels by displacement (centre only, orientations fixed) against
// the fixed box other.
SweepHit sweepPolyhedra(Polyhedron const& moving, Vec3 displacement, Polyhedron const& other);

struct PairAxes;

// A box and its move made ready once for sweeps against many fixed boxes:
// `against` answers exactly as sweepPolyhedra does. `againstMeeting` skips
// the bounds test for callers that have already found `swept` to meet the
// other box's exact bounds, and takes the other box's frame when the caller
// keeps it.
struct PreparedSweep {
    PreparedSweep(Polyhedron const& moving, Vec3 displacement);
    // With the moving box's frame, which the caller keeps while the sweep lives.
    PreparedSweep(Polyhedron const& moving, BoxFrame const& movingFrame, Vec3 displacement);
    PreparedSweep(PreparedSweep const&) = delete;
    PreparedSweep& operator=(PreparedSweep const&) = delete;
    SweepHit against(Polyhedron const& other) const;
    SweepHit againstMeeting(Polyhedron const& other) const;
    SweepHit againstMeeting(Polyhedron const& other, BoxFrame const& otherFrame) const;
    // With the axes of the moving box and the other worked out (PairAxes).
    SweepHit againstMeeting(Polyhedron const& other, PairAxes& axes) const;

private:
    BoxFrame own; // the moving box's frame when the sweep works it out itself

public:
    Polyhedron const& moving;
    Vec3 displacement;
    BoxFrame const& frame; // the moving box's
    Box swept;             // the moving box's bounds at the start united with those at the end
};

// Entry distance of origin + t·direction into the box for 0 ≤ t ≤ maxDistance,
// 0 from inside, -1 on a miss.
double tracePolyhedron(Vec3 origin, Vec3 direction, Polyhedron const& box, double maxDistance);

// Half the box's extent along axis (not normalised here).
double projectedRadius(Polyhedron const& box, Vec3 axis);

// Mean of the corners within 0.03 of the most extreme along direction.
Vec3 supportFace(Polyhedron const& box, Vec3 direction);

} // namespace vesk
