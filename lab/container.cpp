#include <array>
#include <cassert>
#include <cmath>
#include <numbers>

#include "lab/container.h"
#include "lab/lab.h"

namespace ombrel {

namespace {

using vesk::Polyhedron;
using vesk::Quaternion;
using vesk::Vec3;

constexpr double pi = std::numbers::pi;

// Tolerance of the containment test beyond the inner faces.
constexpr double containTolerance = 1e-7;

struct Wall {
    Vec3 center;      // box frame
    Vec3 halfExtents;
};

// Floor, ceiling, the sides at -X and +X (full depth), the sides at -Z and
// +Z closing the rest: 2 m thick, inner faces 24 m from the centre, no
// overlaps.
constexpr std::array<Wall, wallCount> walls{{
    {{0.0, -25.0, 0.0}, {26.0, 1.0, 26.0}},
    {{0.0, 25.0, 0.0}, {26.0, 1.0, 26.0}},
    {{-25.0, 0.0, 0.0}, {1.0, 24.0, 26.0}},
    {{25.0, 0.0, 0.0}, {1.0, 24.0, 26.0}},
    {{0.0, 0.0, -25.0}, {24.0, 24.0, 1.0}},
    {{0.0, 0.0, 25.0}, {24.0, 24.0, 1.0}},
}};

Vec3 axisFor(double tilt)
{
    double const tau = std::remainder(tilt, 360.0) * pi / 180.0;
    return {std::sin(tau), std::cos(tau), 0.0};
}

Quaternion rotationFor(Vec3 axis, double angle)
{
    double const s = std::sin(angle / 2.0);
    return {std::cos(angle / 2.0), axis.x * s, axis.y * s, 0.0};
}

double& at(Vec3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

// The container's pose and motion for one pass.
struct Frame {
    Quaternion q;
    Vec3 omega; // rad/s
};

// The push along the container axes that brings one box back inside, from
// its corners. False when the box cannot fit: it spans more than the
// container along an axis, or a corner is not finite (the extremes would
// otherwise stay at their starting values or turn the centre into NaN, and
// the box would live on).
bool pushBack(Polyhedron const& box, Quaternion const& inverse, Vec3& d)
{
    Vec3 least{1e300, 1e300, 1e300};
    Vec3 greatest{-1e300, -1e300, -1e300};
    for (Vec3 const& corner : box.vertices()) {
        Vec3 local = inverse.rotate(corner - containerCenter);
        for (int k = 0; k < 3; ++k) {
            double const c = at(local, k);
            if (!std::isfinite(c))
                return false;
            if (c < at(least, k))
                at(least, k) = c;
            if (c > at(greatest, k))
                at(greatest, k) = c;
        }
    }
    for (int k = 0; k < 3; ++k) {
        double const lo = at(least, k);
        double const hi = at(greatest, k);
        if (hi - lo > 2.0 * containerHalf)
            return false;
        if (lo < -containerHalf)
            at(d, k) = -containerHalf - lo;
        else if (hi > containerHalf)
            at(d, k) = containerHalf - hi;
    }
    return true;
}

// Quaternions this close to unit length rotate with the matrix bound below.
constexpr double unitSlack = 1e-12;
// Added to every entry of the turning matrix: covers the lengths' departure
// from 1 and the rounding of the product and the matrix.
constexpr double entrySlack = 1e-10;
// Relative margin covering the rounding of the corners themselves.
constexpr double reachMargin = 1e-9;

bool nearUnit(Quaternion const& q)
{
    double const n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    return std::abs(n - 1.0) <= unitSlack; // false for NaN
}

// True when every corner of the box lies strictly inside the container,
// with room for rounding, so that the corner pass would find nothing to
// correct. Conservative: false whenever in doubt (NaN and infinities
// included), and the corners are then computed one by one.
bool plainlyInside(Polyhedron const& box, Quaternion const& inverse)
{
    Quaternion const& o = box.orientation;
    if (!nearUnit(inverse) || !nearUnit(o))
        return false;
    // The corners' turn in the container frame: rotate by o, then by inverse.
    Quaternion const t{
        inverse.w * o.w - inverse.x * o.x - inverse.y * o.y - inverse.z * o.z,
        inverse.w * o.x + inverse.x * o.w + inverse.y * o.z - inverse.z * o.y,
        inverse.w * o.y - inverse.x * o.z + inverse.y * o.w + inverse.z * o.x,
        inverse.w * o.z + inverse.x * o.y - inverse.y * o.x + inverse.z * o.w,
    };
    double const xx = t.x * t.x, yy = t.y * t.y, zz = t.z * t.z;
    double const xy = t.x * t.y, xz = t.x * t.z, yz = t.y * t.z;
    double const wx = t.w * t.x, wy = t.w * t.y, wz = t.w * t.z;
    double const m[3][3] = {
        {1.0 - 2.0 * (yy + zz), 2.0 * (xy - wz), 2.0 * (xz + wy)},
        {2.0 * (xy + wz), 1.0 - 2.0 * (xx + zz), 2.0 * (yz - wx)},
        {2.0 * (xz - wy), 2.0 * (yz + wx), 1.0 - 2.0 * (xx + yy)},
    };
    Vec3 const h{std::abs(box.halfExtents.x), std::abs(box.halfExtents.y), std::abs(box.halfExtents.z)};
    Vec3 const offset = box.center - containerCenter;
    Vec3 const middle = inverse.rotate(offset);
    double const size = 1.0 + std::abs(offset.x) + std::abs(offset.y) + std::abs(offset.z) + h.x + h.y + h.z;
    double const margin = reachMargin * size;
    for (int k = 0; k < 3; ++k) {
        double const reach = (std::abs(m[k][0]) + entrySlack) * h.x + (std::abs(m[k][1]) + entrySlack) * h.y +
                             (std::abs(m[k][2]) + entrySlack) * h.z;
        Vec3 mid = middle;
        if (!(std::abs(at(mid, k)) + reach + margin < containerHalf))
            return false;
    }
    return true;
}

// Pushes one box back inside along the container axes and takes away the
// outward part of its velocity relative to the turning walls. False when the
// box cannot fit.
bool correct(Polyhedron const& box, Frame const& frame, Vec3& p, Vec3& v)
{
    Quaternion const inverse = frame.q.conjugate();
    Vec3 d;
    // Most bodies are clear of the walls: nothing to push, and the corner
    // pass below would only confirm it.
    if (!plainlyInside(box, inverse) && !pushBack(box, inverse, d))
        return false;
#ifndef NDEBUG
    {
        Vec3 checked;
        assert(pushBack(box, inverse, checked) && checked.x == d.x && checked.y == d.y && checked.z == d.z);
    }
#endif
    p = p + frame.q.rotate(d);
    Vec3 const w = cross(frame.omega, p - containerCenter);
    Vec3 u = inverse.rotate(v - w);
    for (int k = 0; k < 3; ++k)
        if (at(d, k) * at(u, k) < 0.0)
            at(u, k) = 0.0;
    v = w + frame.q.rotate(u);
    return true;
}

} // namespace

double turnedAngle(double angle, double spin)
{
    return std::remainder(angle + std::remainder(spin, 21600.0) * pi / 10800.0, 2.0 * pi);
}

Vec3 Lab::rotationAxis() const { return axisFor(settings.axisTilt); }

Quaternion Lab::boxRotation() const { return rotationFor(axisFor(settings.axisTilt), boxAngle); }

void Lab::updateBox()
{
    Vec3 const axis = axisFor(settings.axisTilt);
    Quaternion const q = rotationFor(axis, boxAngle);
    Vec3 const omega = axis * (settings.boxSpin * pi / 180.0);
    // Walls are the first pieces; a world holding fewer is not indexed past.
    std::size_t const count = physics.pieces.size() < wallCount ? physics.pieces.size() : wallCount;
    for (std::size_t i = 0; i < count; ++i) {
        vesk::MatterPiece& piece = physics.pieces[i];
        Vec3 const r = q.rotate(walls[i].center);
        piece.center = containerCenter + r;
        piece.halfExtents = walls[i].halfExtents;
        piece.orientation = q;
        piece.angularVelocity = omega;
        piece.velocity = cross(omega, r);
    }
    // The laboratory keeps the motion window open for good.
    physics.motionDeadline = physics.time + 10.0;
    physics.refreshTopology();
}

bool Lab::contains(Polyhedron const& box) const
{
    Quaternion const inverse = boxRotation().conjugate();
    for (Vec3 const& corner : box.vertices()) {
        Vec3 const local = inverse.rotate(corner - containerCenter);
        double const limit = containerHalf + containTolerance;
        // Written so that NaN fails.
        if (!(std::abs(local.x) <= limit && std::abs(local.y) <= limit && std::abs(local.z) <= limit))
            return false;
    }
    return true;
}

void Lab::confine()
{
    Vec3 const axis = axisFor(settings.axisTilt);
    Frame const frame{rotationFor(axis, boxAngle), axis * (settings.boxSpin * pi / 180.0)};

    for (vesk::Organism& organism : ecology.organisms) {
        if (!organism.alive)
            continue;
        if (!correct(vesk::Ecology::body(organism), frame, organism.center, organism.velocity))
            organism.alive = false;
    }

    for (vesk::MatterPiece& piece : physics.pieces) {
        if (!piece.alive || piece.anchored)
            continue;
        if (!correct(piece, frame, piece.center, piece.velocity)) {
            piece.alive = false;
            // The physics world must rebuild its assemblies, or its next
            // step still moves the dead piece.
            physics.topologyDirty = true;
        }
    }
}

} // namespace ombrel
