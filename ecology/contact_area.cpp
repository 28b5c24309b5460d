#include <array>
#include <cmath>

#include "ecology/block_random.h"
#include "ecology/contact_polygon.h"
#include "ecology/ecology.h"

namespace vesk {

namespace {

double component(Vec3 v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

Vec3 withComponent(Vec3 v, int axis, double value)
{
    if (axis == 0)
        v.x = value;
    else if (axis == 1)
        v.y = value;
    else
        v.z = value;
    return v;
}

// Glue reaches from this far inside a face.
constexpr double faceDepth = 0.025;

// Corners farther than this (relative to their depth) outside a depth limit
// stay outside it through any rounding of the side cuts.
constexpr double depthSlack = 1e-9;

// The projected area of the part of B's face `g` that lies over A's face
// rectangle and between faceDepth inside it and `reach` in front of it.
double faceOverlap(Polyhedron const& b, int g, Vec3 ng, Vec3 f, Vec3 axisU, Vec3 axisV, Vec3 normal, double halfU,
                   double halfV, double reach)
{
    int const axis = g / 2;
    int const bu = (axis + 1) % 3;
    int const bv = (axis + 2) % 3;
    Vec3 const q = b.center + component(b.halfExtents, axis) * ng;
    Vec3 const ug = component(b.halfExtents, bu) * b.orientation.rotate(faces[static_cast<std::size_t>(2 * bu)]);
    Vec3 const vg = component(b.halfExtents, bv) * b.orientation.rotate(faces[static_cast<std::size_t>(2 * bv)]);
    std::array<Vec3, 4> const corners{q - ug - vg, q + ug - vg, q + ug + vg, q - ug + vg};

    ContactPolygon polygon;
    bool allBehind = true;
    bool allBeyond = true;
    for (Vec3 const& corner : corners) {
        Vec3 const r = corner - f;
        Vec3 const p{dot(r, axisU), dot(r, axisV), dot(r, normal)};
        // Written so that nothing is ever added to the reach: the reach may be
        // the largest double.
        double const slack = depthSlack * (1.0 + std::fabs(p.z));
        allBehind = allBehind && p.z + faceDepth < -slack;
        allBeyond = allBeyond && reach - p.z < -slack;
        polygon.push(p);
    }
    // A face wholly behind the inner limit or beyond the reach leaves nothing
    // to clip (the side cuts only move corners between the others).
    if (allBehind || allBeyond)
        return 0.0;
    polygon.clip([halfU](Vec3 p) { return halfU - p.x; });
    polygon.clip([halfU](Vec3 p) { return p.x + halfU; });
    polygon.clip([halfV](Vec3 p) { return halfV - p.y; });
    polygon.clip([halfV](Vec3 p) { return p.y + halfV; });
    polygon.clip([reach](Vec3 p) { return reach - p.z; });
    polygon.clip([](Vec3 p) { return p.z + faceDepth; });
    return polygon.area();
}

} // namespace

double Ecology::contactArea(Organism const& a, Polyhedron const& b, std::uint32_t mask, double reach)
{
    if (length(a.halfExtents) + length(b.halfExtents) + 0.04 < length(a.center - b.center) || !(reach > 0.0))
        return 0.0;

    std::array<Vec3, 6> otherNormals;
    for (std::size_t g = 0; g < 6; ++g)
        otherNormals[g] = b.orientation.rotate(faces[g]);

    double best = 0.0;
    for (int f = 0; f < 6; ++f) {
        if ((mask & (1u << f)) == 0)
            continue;
        int const axis = f / 2;
        int const u = (axis + 1) % 3;
        int const v = (axis + 2) % 3;
        Vec3 const normal = a.orientation.rotate(faces[static_cast<std::size_t>(f)]);
        Vec3 const axisU = a.orientation.rotate(faces[static_cast<std::size_t>(2 * u)]);
        Vec3 const axisV = a.orientation.rotate(faces[static_cast<std::size_t>(2 * v)]);
        Vec3 const faceCenter = a.center + component(a.halfExtents, axis) * normal;

        double sum = 0.0;
        for (int g = 0; g < 6; ++g) {
            Vec3 const ng = otherNormals[static_cast<std::size_t>(g)];
            if (!(dot(ng, normal) < -1e-10))
                continue;
            sum += faceOverlap(b, g, ng, faceCenter, axisU, axisV, normal, component(a.halfExtents, u),
                               component(a.halfExtents, v), reach);
        }
        // A face counts only when its thin slab meets B; that test is the
        // dearest, so it is made only for a face that would raise the result.
        if (!(sum > best))
            continue;
        Polyhedron slab;
        slab.center = faceCenter;
        slab.halfExtents = withComponent(a.halfExtents, axis, faceDepth);
        slab.orientation = a.orientation;
        Contact contact;
        if (collide(slab, b, contact))
            best = sum;
    }
    return best;
}

} // namespace vesk
