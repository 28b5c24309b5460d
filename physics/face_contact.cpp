/*
 * Decides whether two pieces touch face to face for bonding and measures that bond, and answers
 * two point queries against a piece's oriented box. faceContact works on the pieces' axis-aligned
 * bounds. It falls back to the narrow collision test only when those bounds overlap by at least
 * the tolerance on every axis. boxDistance and nearestFaceNormal both move the point into the
 * box's own frame first.
 */
#include "physics/face_contact.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr double touchTolerance = 0.035; // gap or interpenetration still counted as touching

double component(Vec3 v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

} // namespace

bool faceContact(MatterPiece const& a, MatterPiece const& b, Bond& bond)
{
    Box const A = a.bounds();
    Box const B = b.bounds();
    Vec3 const lo{std::max(A.min.x, B.min.x), std::max(A.min.y, B.min.y), std::max(A.min.z, B.min.z)};
    Vec3 const hi{std::min(A.max.x, B.max.x), std::min(A.max.y, B.max.y), std::min(A.max.z, B.max.z)};
    // Overlap per axis; a negative value is a gap.
    double const g[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    for (double gk : g)
        if (gk < -touchTolerance) return false;

    int thinCount = 0;
    int thin = 0;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(g[k]) < touchTolerance) {
            ++thinCount;
            thin = k;
        }
    }
    // Being thin on two or more axes means the bounds meet only along an edge or at a corner.
    if (thinCount >= 2) return false;

    if (thinCount == 1) {
        int const u = (thin + 1) % 3;
        int const v = (thin + 2) % 3;
        // Both face axes must really overlap: with gaps on them the product
        // could pass the floor while the point lies outside both pieces.
        if (!(g[u] > 0.0) || !(g[v] > 0.0)) return false;
        // Example: overlaps {0.5, 0.01, 0.3} make y the thin axis, giving area 0.15 m² and a
        // normal along ±y from a's centre towards b's. The bond point is the centre of the overlap
        // box.
        double const area = g[u] * g[v];
        // Face overlaps under 1 cm² are rejected.
        if (area < 1e-4) return false;
        double const sign = component(b.center, thin) - component(a.center, thin) >= 0.0 ? 1.0 : -1.0;
        Vec3 normal;
        if (thin == 0) normal.x = sign;
        else if (thin == 1) normal.y = sign;
        else normal.z = sign;
        bond = Bond{a.id, b.id, area, 0.0, (lo + hi) * 0.5, normal, true};
        return true;
    }

    Contact contact;
    if (!collide(a, b, contact)) return false;
    Vec3 const ha = a.halfExtents;
    Vec3 const hb = b.halfExtents;
    // Area is the smallest x-z or x-y product of half-extents over both pieces, at least 0.001.
    double const area = std::max(
        std::min({4.0 * ha.x * ha.z, 4.0 * hb.x * hb.z, 4.0 * ha.x * ha.y, 4.0 * hb.x * hb.y}), 0.001);
    bond = Bond{a.id, b.id, area, 0.0, contact.point, contact.normal, true};
    return true;
}

double boxDistance(Vec3 point, MatterPiece const& piece)
{
    Vec3 const l = piece.orientation.conjugate().rotate(point - piece.center);
    Vec3 const h = piece.halfExtents;
    // Example: half extents of 1 and local point (2, 0.5, 3) give sqrt(1 + 4). Any point inside
    // the box gives 0.
    double const dx = std::max(std::fabs(l.x) - h.x, 0.0);
    double const dy = std::max(std::fabs(l.y) - h.y, 0.0);
    double const dz = std::max(std::fabs(l.z) - h.z, 0.0);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Vec3 nearestFaceNormal(MatterPiece const& piece, Vec3 point, bool onMidPlanePositive)
{
    Vec3 const l = piece.orientation.conjugate().rotate(point - piece.center);
    Vec3 const h = piece.halfExtents;
    // Distance from each pair of face planes; the smallest picks the axis, and ties go to the
    // lower axis.
    double const e[3] = {std::fabs(std::fabs(l.x) - h.x), std::fabs(std::fabs(l.y) - h.y),
                         std::fabs(std::fabs(l.z) - h.z)};
    double const lk[3] = {l.x, l.y, l.z};
    int axis = -1;
    double best = 1e30;
    for (int k = 0; k < 3; ++k) {
        if (e[k] < best) {
            best = e[k];
            axis = k;
        }
    }
    Vec3 local;
    if (axis >= 0) {
        // A point exactly on the mid plane (lk = 0) gets the positive face only when
        // onMidPlanePositive is set.
        bool const positive = onMidPlanePositive ? lk[axis] >= 0.0 : lk[axis] > 0.0;
        double const sign = positive ? 1.0 : -1.0;
        if (axis == 0) local.x = sign;
        else if (axis == 1) local.y = sign;
        else local.z = sign;
    }
    return piece.orientation.rotate(local);
}

} // namespace vesk
