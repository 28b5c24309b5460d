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
    for (Vec3 const& corner : corners) {
        Vec3 const r = corner - f;
        polygon.push({dot(r, axisU), dot(r, axisV), dot(r, normal)});
    }
    // Distances are written so that nothing is ever added to the reach: the
    // reach may be the largest double.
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

        Polyhedron slab;
        slab.center = faceCenter;
        slab.halfExtents = withComponent(a.halfExtents, axis, faceDepth);
        slab.orientation = a.orientation;
        Contact contact;
        if (!collide(slab, b, contact))
            continue;

        double sum = 0.0;
        for (int g = 0; g < 6; ++g) {
            Vec3 const ng = b.orientation.rotate(faces[static_cast<std::size_t>(g)]);
            if (!(dot(ng, normal) < -1e-10))
                continue;
            sum += faceOverlap(b, g, ng, faceCenter, axisU, axisV, normal, component(a.halfExtents, u),
                               component(a.halfExtents, v), reach);
        }
        if (sum > best)
            best = sum;
    }
    return best;
}

} // namespace vesk
