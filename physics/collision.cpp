#include "physics/polyhedron.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

struct Axes {
    Vec3 axis[3];
};

Axes worldAxes(Polyhedron const& box)
{
    return {{box.orientation.rotate({1.0, 0.0, 0.0}), box.orientation.rotate({0.0, 1.0, 0.0}),
             box.orientation.rotate({0.0, 0.0, 1.0})}};
}

double projectedRadius(Vec3 half, Axes const& axes, Vec3 n)
{
    return half.x * std::abs(dot(n, axes.axis[0])) + half.y * std::abs(dot(n, axes.axis[1])) +
           half.z * std::abs(dot(n, axes.axis[2]));
}

// The 15 separating-axis candidates in their fixed order: a's three axes,
// b's three, then a_i × b_j with i outer. Raw, not normalised.
struct Candidates {
    Vec3 axis[15];
};

Candidates candidateAxes(Axes const& a, Axes const& b)
{
    Candidates c;
    for (int i = 0; i < 3; ++i) {
        c.axis[i] = a.axis[i];
        c.axis[3 + i] = b.axis[i];
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c.axis[6 + 3 * i + j] = cross(a.axis[i], b.axis[j]);
    return c;
}

constexpr double parallelAxis = 1e-7;

} // namespace

double projectedRadius(Polyhedron const& box, Vec3 axis)
{
    return projectedRadius(box.halfExtents, worldAxes(box), axis);
}

Vec3 supportFace(Polyhedron const& box, Vec3 direction)
{
    std::array<Vec3, 8> const corners = box.vertices();
    double s[8];
    double best = -1e30;
    for (int i = 0; i < 8; ++i) {
        s[i] = dot(corners[i], direction);
        best = std::max(best, s[i]);
    }
    Vec3 sum;
    int count = 0;
    for (int i = 0; i < 8; ++i) {
        if (best - s[i] < 0.03) {
            sum += corners[i];
            ++count;
        }
    }
    return sum / static_cast<double>(count);
}

bool collide(Polyhedron const& a, Polyhedron const& b, Contact& contact)
{
    Vec3 const offset = b.center - a.center;
    if (length(a.halfExtents) + length(b.halfExtents) < length(offset))
        return false;

    Axes const axesA = worldAxes(a);
    Axes const axesB = worldAxes(b);
    Candidates const candidates = candidateAxes(axesA, axesB);
    Contact found{{}, {}, 1e30};
    for (Vec3 const& raw : candidates.axis) {
        double const len = length(raw);
        if (len < parallelAxis)
            continue;
        Vec3 const n = raw / len;
        double const ra = projectedRadius(a.halfExtents, axesA, n);
        double const rb = projectedRadius(b.halfExtents, axesB, n);
        double const dist = dot(offset, n);
        double const overlap = ra + rb - std::abs(dist);
        if (!(overlap > 0.0))
            return false; // a separating axis, or a box that is not finite
        if (overlap < found.depth) {
            found.depth = overlap;
            found.normal = dist > 0.0 ? n : -n;
        }
    }

    // The point lies on the lighter box's face that meets the other box,
    // half the depth into the overlap; equal masses use the first box.
    double const half = found.depth / 2.0;
    if (b.mass < a.mass)
        found.point = supportFace(b, -found.normal) + half * found.normal;
    else
        found.point = supportFace(a, found.normal) - half * found.normal;
    contact = found;
    return true;
}

SweepHit sweepPolyhedra(Polyhedron const& moving, Vec3 displacement, Polyhedron const& other)
{
    SweepHit const miss{};
    Vec3 const d = displacement;
    Box const a = moving.bounds();
    Box const b = other.bounds();
    Box const swept{{std::min(a.min.x, a.min.x + d.x), std::min(a.min.y, a.min.y + d.y), std::min(a.min.z, a.min.z + d.z)},
                    {std::max(a.max.x, a.max.x + d.x), std::max(a.max.y, a.max.y + d.y), std::max(a.max.z, a.max.z + d.z)}};
    if (!overlaps(swept, b))
        return miss;

    Axes const axesM = worldAxes(moving);
    Axes const axesO = worldAxes(other);
    Candidates const candidates = candidateAxes(axesM, axesO);
    double tEnter = -1e30;
    double tExit = 1.0;
    bool overlapAll = true;
    double minOverlap = 1e30;
    Vec3 overlapNormal;
    Vec3 hitNormal;
    Vec3 const offset = moving.center - other.center;
    for (Vec3 const& raw : candidates.axis) {
        double const len = length(raw);
        if (len < parallelAxis)
            continue;
        Vec3 const n = raw / len;
        double const r = projectedRadius(moving.halfExtents, axesM, n) + projectedRadius(other.halfExtents, axesO, n);
        double const s = dot(offset, n);
        double const v = dot(d, n);
        double const o = r - std::abs(s);
        if (o < minOverlap) {
            minOverlap = o;
            overlapNormal = s >= 0.0 ? n : -n;
        }

        bool const moves = std::abs(v) >= 1e-12;
        if (overlapAll && o > 1e-6) {
            if (!moves)
                continue;
        } else if (moves) {
            overlapAll = false;
        } else {
            if (o <= 1e-7)
                return miss; // separated along an axis along which nothing moves
            overlapAll = false;
            continue;
        }

        double const t0 = (-r - s) / v;
        double const t1 = (r - s) / v;
        double const tmin = std::min(t0, t1);
        double const tmax = std::max(t0, t1);
        if (tmin > tEnter) {
            tEnter = tmin;
            hitNormal = v > 0.0 ? -n : n;
        }
        tExit = std::min(tExit, tmax);
        if (tEnter > tExit)
            return miss;
    }

    if (overlapAll)
        return {true, 0.0, minOverlap, overlapNormal};
    if (tEnter >= -1e-8 && tEnter <= 1.0 && tExit >= 0.0 && dot(d, hitNormal) < -1e-10)
        return {true, std::max(tEnter, 0.0), 0.0, hitNormal};
    return miss;
}

double tracePolyhedron(Vec3 origin, Vec3 direction, Polyhedron const& box, double maxDistance)
{
    Quaternion const inverse = box.orientation.conjugate();
    Vec3 const o = inverse.rotate(origin - box.center);
    Vec3 const r = inverse.rotate(direction);
    double const os[3] = {o.x, o.y, o.z};
    double const rs[3] = {r.x, r.y, r.z};
    double const hs[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
    double tNear = 0.0;
    double tFar = maxDistance;
    for (int k = 0; k < 3; ++k) {
        double const h = hs[k];
        if (std::abs(rs[k]) < 1e-10) {
            if (os[k] < -h || os[k] > h)
                return -1.0;
            continue;
        }
        double const t1 = (-h - os[k]) / rs[k];
        double const t2 = (h - os[k]) / rs[k];
        tNear = std::max(tNear, std::min(t1, t2));
        tFar = std::min(tFar, std::max(t1, t2));
        if (tFar < tNear)
            return -1.0;
    }
    return tNear;
}

} // namespace vesk
