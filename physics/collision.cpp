#include "physics/polyhedron.h"

#include "physics/pair_axes.h"
#include "physics/serial.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr double parallelAxis = PairAxes::parallel;

// half.x |u · axes[0]| + half.y |u · axes[1]| + half.z |u · axes[2]|.
double radiusAlong(Vec3 u, Vec3 half, Vec3 const (&axes)[3])
{
    return half.x * std::abs(dot(u, axes[0])) + half.y * std::abs(dot(u, axes[1])) + half.z * std::abs(dot(u, axes[2]));
}

// out[i] = sqrt(in[i]) for an even count of lanes, two at a time where the
// processor allows: the square root is correctly rounded either way.
void squareRoots(double const* in, double* out, int count)
{
#if defined(__SSE2__)
    for (int i = 0; i < count; i += 2)
        _mm_storeu_pd(out + i, _mm_sqrt_pd(_mm_loadu_pd(in + i)));
#else
    for (int i = 0; i < count; ++i)
        out[i] = std::sqrt(in[i]);
#endif
}

// The deepest overlap over the 15 axes of two boxes whose bounding spheres
// meet, with its normal from a to b; false when an axis separates them.
bool deepestOverlap(Polyhedron const& a, Polyhedron const& b, PairAxes& axes, Contact& found)
{
    Vec3 const offset = b.center - a.center;
    double dist[PairAxes::lanes];
    // The deepest lane so far, and whether any lane separates the boxes (or
    // holds a box that is not finite): stopping at that lane would have
    // told the same.
    double depth = 1e30;
    int deepest = -1;
    bool apart = false;
    auto test = [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            if (axes.len[i] < parallelAxis)
                continue;
            double const overlap = axes.ra[i] + axes.rb[i] - std::abs(dist[i]);
            apart = apart | !(overlap > 0.0);
            deepest = overlap < depth ? i : deepest;
            depth = std::min(depth, overlap);
        }
        return !apart;
    };
    axes.project<0, PairAxes::faces>(offset, dist);
    if (!test(0, PairAxes::faces))
        return false;
    axes.prepareEdges();
    axes.project<PairAxes::faces, PairAxes::lanes>(offset, dist);
    if (!test(PairAxes::faces, PairAxes::count))
        return false;
    found.depth = depth;
    if (deepest >= 0)
        found.normal = dist[deepest] > 0.0 ? axes.normal(deepest) : -axes.normal(deepest);
    return true;
}

bool spheresApart(Polyhedron const& a, Polyhedron const& b)
{
    return length(a.halfExtents) + length(b.halfExtents) < length(b.center - a.center);
}

// collide past its sphere test.
bool contactOf(Polyhedron const& a, BoxFrame const& fa, Polyhedron const& b, BoxFrame const& fb, Contact& contact)
{
    Contact found;
    PairAxes axes(fa, a.halfExtents, fb, b.halfExtents);
    if (!deepestOverlap(a, b, axes, found))
        return false;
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

} // namespace

template <int Begin, int End>
void PairAxes::radii(double* out, Vec3 half, Vec3 const (&axes)[3]) const
{
    double d0[lanes], d1[lanes], d2[lanes];
    project<Begin, End>(axes[0], d0);
    project<Begin, End>(axes[1], d1);
    project<Begin, End>(axes[2], d2);
    for (int i = Begin; i < End; ++i)
        out[i] = half.x * std::abs(d0[i]) + half.y * std::abs(d1[i]) + half.z * std::abs(d2[i]);
}

PairAxes::PairAxes(BoxFrame const& a, Vec3 halfA, BoxFrame const& b, Vec3 halfB)
    : axisA{a.axis[0], a.axis[1], a.axis[2]}, axisB{b.axis[0], b.axis[1], b.axis[2]}, halfA(halfA), halfB(halfB)
{
    for (int i = 0; i < 3; ++i) {
        set(i, a.unit[i]);
        len[i] = a.length[i];
        ra[i] = a.radius[i];
        rb[i] = radiusAlong(a.unit[i], halfB, axisB);
        set(3 + i, b.unit[i]);
        len[3 + i] = b.length[i];
        ra[3 + i] = radiusAlong(b.unit[i], halfA, axisA);
        rb[3 + i] = b.radius[i];
    }
}

void PairAxes::prepareEdges()
{
    if (edges)
        return;
    edges = true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            set(faces + 3 * i + j, cross(axisA[i], axisB[j]));
    set(15, {1.0, 0.0, 0.0});
    double squares[lanes];
    for (int i = faces; i < lanes; ++i)
        squares[i] = x[i] * x[i] + y[i] * y[i] + z[i] * z[i];
    squareRoots(squares + faces, len + faces, lanes - faces);
    for (int i = faces; i < lanes; ++i) {
        x[i] /= len[i];
        y[i] /= len[i];
        z[i] /= len[i];
    }
    radii<faces, lanes>(ra, halfA, axisA);
    radii<faces, lanes>(rb, halfB, axisB);
}

BoxFrame frameOf(Polyhedron const& box)
{
    BoxFrame f;
    Axes const axes = worldAxes(box);
    for (int k = 0; k < 3; ++k) {
        Vec3 const a = axes.axis[k];
        f.axis[k] = a;
        f.length[k] = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
        f.unit[k] = {a.x / f.length[k], a.y / f.length[k], a.z / f.length[k]};
    }
    for (int k = 0; k < 3; ++k)
        f.radius[k] = radiusAlong(f.unit[k], box.halfExtents, f.axis);
    f.reach = box.boundsReach();
    Quaternion const& q = box.orientation;
    f.rigid = std::abs(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z - 1.0) < 1e-9; // false for NaN
    f.serial = nextSerial();
    return f;
}

double projectedRadius(Polyhedron const& box, Vec3 axis)
{
    Axes const axes = worldAxes(box);
    return box.halfExtents.x * std::abs(dot(axis, axes.axis[0])) + box.halfExtents.y * std::abs(dot(axis, axes.axis[1])) +
           box.halfExtents.z * std::abs(dot(axis, axes.axis[2]));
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
    return !spheresApart(a, b) && contactOf(a, frameOf(a), b, frameOf(b), contact);
}

bool collideDepth(Polyhedron const& a, BoxFrame const& fa, Polyhedron const& b, BoxFrame const& fb, Contact& contact)
{
    if (spheresApart(a, b))
        return false;
    PairAxes axes(fa, a.halfExtents, fb, b.halfExtents);
    return collideDepth(a, b, axes, contact);
}

bool collideDepth(Polyhedron const& a, Polyhedron const& b, PairAxes& axes, Contact& contact)
{
    Contact found;
    if (spheresApart(a, b) || !deepestOverlap(a, b, axes, found))
        return false;
    contact.depth = found.depth;
    contact.normal = found.normal;
    return true;
}

PreparedSweep::PreparedSweep(Polyhedron const& box, Vec3 d)
    : own(frameOf(box)), moving(box), displacement(d), frame(own)
{
    Box const a = boundsAt(box.center, frame);
    swept = unite(a, {a.min + d, a.max + d});
}

PreparedSweep::PreparedSweep(Polyhedron const& box, BoxFrame const& boxFrame, Vec3 d)
    : moving(box), displacement(d), frame(boxFrame)
{
    Box const a = boundsAt(box.center, frame);
    swept = unite(a, {a.min + d, a.max + d});
}

SweepHit PreparedSweep::against(Polyhedron const& other) const
{
    if (!overlaps(swept, other.bounds()))
        return SweepHit{};
    return againstMeeting(other);
}

SweepHit PreparedSweep::againstMeeting(Polyhedron const& other) const
{
    return againstMeeting(other, frameOf(other));
}

SweepHit PreparedSweep::againstMeeting(Polyhedron const& other, BoxFrame const& otherFrame) const
{
    PairAxes axes(frame, moving.halfExtents, otherFrame, other.halfExtents);
    return againstMeeting(other, axes);
}

SweepHit PreparedSweep::againstMeeting(Polyhedron const& other, PairAxes& table) const
{
    SweepHit const miss{};
    Vec3 const d = displacement;
    double offsets[PairAxes::lanes];
    double speeds[PairAxes::lanes];
    // Where each axis's slab is entered and left, along the move: worked out
    // for a whole batch of lanes at once, used by the lanes the walk reaches.
    // A box that stays put walks no slab (every speed is zero or NaN).
    double enter[PairAxes::lanes];
    double leave[PairAxes::lanes];
    bool const still = d.x == 0.0 && d.y == 0.0 && d.z == 0.0;
    auto batch = [&](int begin, int end) {
        for (int i = begin; i < end && !still; ++i) {
            double const r = table.ra[i] + table.rb[i];
            enter[i] = (-r - offsets[i]) / speeds[i];
            leave[i] = (r - offsets[i]) / speeds[i];
        }
    };
    Vec3 const offset = moving.center - other.center;
    // The face axes first: a pair they separate never pays for the edge axes.
    // Every lane is worked out alone, so the split changes no value.
    table.project<0, PairAxes::faces>(offset, offsets);
    table.project<0, PairAxes::faces>(d, speeds);
    batch(0, PairAxes::faces);
    // The walk keeps what stepping through the lanes in order keeps, and
    // tells at the end of a batch whether any lane so far separates the
    // boxes: a lane along which nothing moves and that is apart, or slabs
    // that never meet (tEnter only rises and tExit only falls, so once
    // they cross they stay crossed). Stopping at that lane would have told
    // the same. The winning lanes' normals are taken at the end.
    double tEnter = -1e30;
    double tExit = 1.0;
    bool overlapAll = true;
    bool stuck = false;
    double minOverlap = 1e30;
    int overlapLane = -1;
    int enterLane = -1;
    auto walk = [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            if (table.len[i] < parallelAxis)
                continue;
            double const o = table.ra[i] + table.rb[i] - std::abs(offsets[i]);
            overlapLane = o < minOverlap ? i : overlapLane;
            minOverlap = std::min(minOverlap, o);
            overlapAll = overlapAll & (o > 1e-6);
            if (!(std::abs(speeds[i]) >= 1e-12)) {
                stuck = stuck | (o <= 1e-7);
                continue;
            }
            double const tmin = std::min(enter[i], leave[i]);
            enterLane = tmin > tEnter ? i : enterLane;
            tEnter = std::max(tEnter, tmin);
            tExit = std::min(tExit, std::max(enter[i], leave[i]));
        }
        return !stuck && !(tEnter > tExit);
    };
    if (!walk(0, PairAxes::faces))
        return miss;
    table.prepareEdges();
    table.project<PairAxes::faces, PairAxes::lanes>(offset, offsets);
    table.project<PairAxes::faces, PairAxes::lanes>(d, speeds);
    batch(PairAxes::faces, PairAxes::lanes);
    if (!walk(PairAxes::faces, PairAxes::count))
        return miss;

    if (overlapAll) {
        Vec3 overlapNormal;
        if (overlapLane >= 0)
            overlapNormal = offsets[overlapLane] >= 0.0 ? table.normal(overlapLane) : -table.normal(overlapLane);
        return {true, 0.0, minOverlap, overlapNormal};
    }
    Vec3 hitNormal;
    if (enterLane >= 0)
        hitNormal = speeds[enterLane] > 0.0 ? -table.normal(enterLane) : table.normal(enterLane);
    if (tEnter >= -1e-8 && tEnter <= 1.0 && tExit >= 0.0 && dot(d, hitNormal) < -1e-10)
        return {true, std::max(tEnter, 0.0), 0.0, hitNormal};
    return miss;
}

SweepHit sweepPolyhedra(Polyhedron const& moving, Vec3 displacement, Polyhedron const& other)
{
    return PreparedSweep(moving, displacement).against(other);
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
