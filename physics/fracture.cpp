/*
 * Works out how many splits one impact may make, shares them among candidate pieces, and cuts a
 * piece in two across its longest local axis. fractureAllotment gives the count, splitQuotas
 * spreads it heaviest first, and cutPiece builds both fragments from a copy of the parent, leaving
 * ids and masses to the caller.
 */
#include "physics/fracture.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr std::uint64_t maxSplitsPerImpact = 64;
constexpr double cutReach = 0.65;       // the cut stays within this share of the half extent
constexpr double fragmentCooldown = 0.6; // seconds before a fragment bonds by resting
constexpr double anchorTolerance = 0.001;

double& component(Vec3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }
double component(Vec3 const& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

Vec3 unitAxis(int k)
{
    Vec3 a;
    component(a, k) = 1.0;
    return a;
}

} // namespace

std::uint64_t fractureAllotment(std::uint64_t budget, std::uint64_t moving)
{
    // Half the room left under the budget, capped at 64: budget 100 with 30 moving gives room 70
    // and an allotment of 35; with 100 or more moving it gives 0.
    std::uint64_t const room = moving < budget ? budget - moving : 0;
    return std::min(room / 2, maxSplitsPerImpact);
}

int splitAxis(Vec3 h)
{
    if (h.x > h.z) return h.y > h.x ? 1 : 0;
    if (h.z > h.x) return h.y > h.z ? 1 : 2;
    return h.y > h.x ? 1 : 2;
}

std::vector<std::uint32_t> splitQuotas(std::vector<double> const& volumes, double volumeSum,
                                       std::uint64_t allotment)
{
    std::size_t const count = volumes.size();
    std::vector<std::uint32_t> quota(count, 0);
    if (allotment == 0 || count == 0) return quota;

    // With fewer splits than candidates, each chosen candidate gets one: count 5 and allotment 3
    // picks indices 0, 2 and 4.
    if (allotment < count) {
        if (allotment == 1) {
            quota[0] = 1;
            return quota;
        }
        // Spread evenly from the heaviest to the lightest.
        for (std::uint64_t i = 0; i < allotment; ++i) quota[i * (count - 1) / (allotment - 1)] = 1;
        return quota;
    }

    // Each candidate gets one split plus a floored share of the spare by volume: volumes {3, 1}
    // with allotment 6 leave spare 4 and give quotas {4, 2}.
    std::uint64_t const spare = allotment - count;
    std::uint64_t given = 0;
    for (std::size_t i = 0; i < count; ++i) {
        double const share = volumes[i] * static_cast<double>(spare) / std::max(volumeSum, 1e-20);
        // Rounding can put a whole share (one candidate, v * spare / v) a hair
        // above spare: it is clamped, not dropped. A garbage volume gets
        // nothing rather than an undefined conversion.
        std::uint64_t const extra =
            share >= 0.0 ? static_cast<std::uint64_t>(std::min(share, static_cast<double>(spare))) : 0;
        quota[i] = static_cast<std::uint32_t>(1 + extra);
        given += 1 + extra;
    }
    // Splits lost to flooring go one each to the heaviest candidates first.
    for (std::size_t i = 0; given < allotment && i < count; ++i, ++given) ++quota[i];
    return quota;
}

Fragments cutPiece(MatterPiece const& parent, int axis, Vec3 point, double time, double groundLevel)
{
    Vec3 const a = parent.orientation.rotate(unitAxis(axis));
    double const m = component(parent.halfExtents, axis);
    // The blow point's coordinate along the cut axis, in the parent's frame.
    double const l = component(parent.orientation.conjugate().rotate(point - parent.center), axis);
    double const c = std::clamp(l, -cutReach * m, cutReach * m);
    // An anchor height of 1e29 or more falls back to groundLevel.
    double const anchorLevel = parent.anchorHeight < 1e29 ? parent.anchorHeight : groundLevel;

    auto make = [&](double half, double offset) {
        MatterPiece f = parent;
        component(f.halfExtents, axis) = half;
        f.center = parent.center + a * offset;
        f.velocity = parent.velocity + cross(parent.angularVelocity, f.center - parent.center);
        f.generation = parent.generation + 1;
        f.bondableAfter = time + fragmentCooldown;
        f.anchored = parent.anchored && f.bounds().min.y <= anchorLevel + anchorTolerance;
        return f;
    };
    // With m 1 and c 0.4, the negative part has half 0.7 centred at -0.3 and the positive part
    // half 0.3 centred at 0.7; together they tile the parent from -1 to 1.
    return {make((m + c) / 2.0, (c - m) / 2.0), make((m - c) / 2.0, (m + c) / 2.0)};
}

} // namespace vesk
