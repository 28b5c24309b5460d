#include <algorithm>
#include <array>
#include <bit>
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
// Boxes farther out or larger than this take the plain corner pass.
constexpr double boundedSize = 1e6;

bool nearUnit(Quaternion const& q)
{
    double const n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    return std::abs(n - 1.0) <= unitSlack; // false for NaN
}

// Where a box's corners lie in the container frame, known to within
// `slack` on every axis without working each corner out: corner i lies
// within slack of middle + t[k] (signed by i's bits) on axis k, as
// Polyhedron::vertices numbers the corners. It tells which sides of the
// container the box is plainly clear of, and which corners can hold its
// extreme coordinate towards any other.
struct CornerEstimate {
    Vec3 middle;
    Vec3 t[3]; // per container axis k: the turning matrix's row k times the half extents
    double reach[3]; // |t[k].x| + |t[k].y| + |t[k].z|
    double slack = 0.0;

    // False whenever in doubt (NaN and infinities included): the corners
    // are then to be worked out one by one.
    bool make(Polyhedron const& box, Quaternion const& inverse)
    {
        Quaternion const& o = box.orientation;
        if (!nearUnit(inverse) || !nearUnit(o))
            return false;
        // The corners' turn in the container frame: rotate by o, then by inverse.
        Quaternion const q{
            inverse.w * o.w - inverse.x * o.x - inverse.y * o.y - inverse.z * o.z,
            inverse.w * o.x + inverse.x * o.w + inverse.y * o.z - inverse.z * o.y,
            inverse.w * o.y - inverse.x * o.z + inverse.y * o.w + inverse.z * o.x,
            inverse.w * o.z + inverse.x * o.y - inverse.y * o.x + inverse.z * o.w,
        };
        double const xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        double const xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        double const wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        Vec3 const h = box.halfExtents;
        t[0] = {(1.0 - 2.0 * (yy + zz)) * h.x, 2.0 * (xy - wz) * h.y, 2.0 * (xz + wy) * h.z};
        t[1] = {2.0 * (xy + wz) * h.x, (1.0 - 2.0 * (xx + zz)) * h.y, 2.0 * (yz - wx) * h.z};
        t[2] = {2.0 * (xz - wy) * h.x, 2.0 * (yz + wx) * h.y, (1.0 - 2.0 * (xx + yy)) * h.z};
        double const spread = std::abs(h.x) + std::abs(h.y) + std::abs(h.z);
        Vec3 const offset = box.center - containerCenter;
        double const size = 1.0 + std::abs(offset.x) + std::abs(offset.y) + std::abs(offset.z) + spread;
        if (!(size <= boundedSize))
            return false;
        middle = inverse.rotate(offset);
        slack = entrySlack * spread + reachMargin * size;
        for (int k = 0; k < 3; ++k)
            reach[k] = std::abs(t[k].x) + std::abs(t[k].y) + std::abs(t[k].z);
        return true;
    }

    bool clearBelow(int k) const { return component(middle, k) - reach[k] - slack > -containerHalf; }
    bool clearAbove(int k) const { return component(middle, k) + reach[k] + slack < containerHalf; }
    bool fits(int k) const { return 2.0 * (reach[k] + slack) < 2.0 * containerHalf; }

    // The corners (a bit each) that can hold the least, or the greatest,
    // coordinate on axis k: along a box axis whose share of the reach is
    // clearly more than the rounding, only one of its two faces can.
    unsigned extremes(int k, bool high) const
    {
        unsigned corners = 0xFFu;
        double const shares[3] = {t[k].x, t[k].y, t[k].z};
        for (int j = 0; j < 3; ++j) {
            if (std::abs(shares[j]) <= 2.0 * slack)
                continue;
            bool const plus = (shares[j] > 0.0) == high; // the corners with +h on box axis j
            unsigned const side = j == 0 ? 0xAAu : (j == 1 ? 0xCCu : 0xF0u);
            corners &= plus ? side : ~side;
        }
        return corners;
    }

    static double component(Vec3 const& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }
};

// The push of pushBack for a box whose corners are estimated, working out
// only the corners that can decide it, exactly as pushBack works them out.
bool pushBackEstimated(Polyhedron const& box, Quaternion const& inverse, CornerEstimate const& e, Vec3& d)
{
    // Clear of all six walls (and so fitting): nothing to push.
    if (e.clearBelow(0) & e.clearAbove(0) & e.clearBelow(1) & e.clearAbove(1) & e.clearBelow(2) & e.clearAbove(2))
        return true;
    for (int k = 0; k < 3; ++k)
        if (!e.fits(k))
            return pushBack(box, inverse, d);
    Vec3 local[8];
    unsigned known = 0;
    auto extreme = [&](int k, bool high) {
        double best = high ? -1e300 : 1e300;
        for (unsigned corners = e.extremes(k, high); corners != 0; corners &= corners - 1) {
            int const i = std::countr_zero(corners);
            if ((known >> i & 1u) == 0) {
                Vec3 const l{(i & 1) ? box.halfExtents.x : -box.halfExtents.x,
                             (i & 2) ? box.halfExtents.y : -box.halfExtents.y,
                             (i & 4) ? box.halfExtents.z : -box.halfExtents.z};
                local[i] = inverse.rotate(box.center + box.orientation.rotate(l) - containerCenter);
                known |= 1u << i;
            }
            double const c = CornerEstimate::component(local[i], k);
            best = high ? std::max(best, c) : std::min(best, c);
        }
        return best;
    };
    for (int k = 0; k < 3; ++k) {
        if (!e.clearBelow(k)) {
            double const lo = extreme(k, false);
            if (lo < -containerHalf) {
                at(d, k) = -containerHalf - lo;
                continue;
            }
        }
        if (!e.clearAbove(k)) {
            double const hi = extreme(k, true);
            if (hi > containerHalf)
                at(d, k) = containerHalf - hi;
        }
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
    // Most bodies are clear of the walls, and most of the rest of all but
    // one or two: the corners that cannot be the extreme ones towards a
    // wall are never worked out.
    CornerEstimate estimate;
    bool const fits = estimate.make(box, inverse) ? pushBackEstimated(box, inverse, estimate, d)
                                                  : pushBack(box, inverse, d);
    if (!fits)
        return false;
#ifndef NDEBUG
    {
        Vec3 checked;
        assert(pushBack(box, inverse, checked) && checked.x == d.x && checked.y == d.y && checked.z == d.z);
    }
#endif
    // Without a push (d is +0 on every axis) the container's turn of d is
    // +0 on every axis too: the sum is the same without turning it.
    p = d == Vec3{} ? p + Vec3{} : p + frame.q.rotate(d);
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
