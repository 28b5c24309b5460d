#pragma once

#include "physics/polyhedron.h"

namespace vesk {

// The 15 separating-axis candidates of two boxes in their fixed order (a's
// three axes, b's three, then a_i × b_j with i outer), normalised, with both
// boxes' projected radii: all that the exact tests between two boxes ask of
// their orientations and extents. Worked out once, they serve every test
// between boxes of the same orientations and extents, wherever their
// centres are. Laid out by component so that the arithmetic runs two lanes
// at a time; every lane computes exactly what the scalar form would. The
// face axes (lanes 0 to 5) come normalised from the boxes' frames; the edge
// axes (6 to 14, lane 15 is padding) are worked out at the first test that
// asks for them, so that a pair separated along a face axis never pays for
// them. An axis shorter than `parallel` is to be skipped.
struct PairAxes {
    static constexpr int count = 15;
    static constexpr int faces = 6;
    static constexpr int lanes = 16;
    static constexpr double parallel = 1e-7;
    alignas(16) double x[lanes], y[lanes], z[lanes], len[lanes], ra[lanes], rb[lanes];

    PairAxes() = default;
    PairAxes(BoxFrame const& a, Vec3 halfA, BoxFrame const& b, Vec3 halfB);

    // Normalises the edge lanes and fills their radii, once.
    void prepareEdges();

    Vec3 normal(int i) const { return {x[i], y[i], z[i]}; }

    // dot(normal(i), v) for lanes [Begin, End).
    template <int Begin, int End>
    void project(Vec3 v, double* out) const
    {
        for (int i = Begin; i < End; ++i)
            out[i] = x[i] * v.x + y[i] * v.y + z[i] * v.z;
    }

private:
    Vec3 axisA[3];
    Vec3 axisB[3];
    Vec3 halfA;
    Vec3 halfB;
    bool edges = false;

    void set(int i, Vec3 v)
    {
        x[i] = v.x;
        y[i] = v.y;
        z[i] = v.z;
    }

    // out[i] = half.x |normal(i) · axes[0]| + ... for lanes [Begin, End).
    template <int Begin, int End>
    void radii(double* out, Vec3 half, Vec3 const (&axes)[3]) const;
};

// collide without the contact point, on axes worked out for the two boxes:
// the same verdict, depth and normal.
bool collideDepth(Polyhedron const& a, Polyhedron const& b, PairAxes& axes, Contact& contact);

} // namespace vesk
