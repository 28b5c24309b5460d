#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "terrain/earth_engine.h"

namespace vesk {

namespace {

constexpr double radius = 6371000.0;
constexpr Vec3 planetCenter{0.0, -6371004.0, 0.0};

// No square is split once leaves and waiting squares reach this many.
constexpr std::size_t squareBudget = 1020;
constexpr std::int32_t finestSplitLevel = 17;
constexpr double splitAngle = 0.12; // radians

// Where a square of the cube meets the sphere, and its outward normal.
struct SpherePoint {
    Vec3 point;
    Vec3 normal;
    double groundSize = 0.0;
};

SpherePoint spherePoint(EarthEngine::Patch const& patch)
{
    Vec3 const q = patch.center + patch.axisU * patch.u + patch.axisV * patch.v;
    double const ql = length(q);
    Vec3 const p = ql <= 1e-9 ? planetCenter : planetCenter + radius * q / ql;
    Vec3 const out = p - planetCenter;
    return {p, out / length(out), radius * patch.size};
}

// A square waiting in the heap: its priority and its place among the
// squares queued so far. Among equal priorities the earlier offer leaves
// first, whatever the heap's internals.
struct Waiting {
    double priority = 0.0;
    std::uint32_t square = 0;
};

bool leavesLater(Waiting const& a, Waiting const& b)
{
    if (a.priority != b.priority)
        return a.priority < b.priority;
    return a.square > b.square;
}

class Tree {
public:
    Tree(Vec3 viewer, Vec3 viewDir) : viewer_(viewer), viewDir_(viewDir) {}

    // Drops the square when it lies beyond the horizon or behind the view
    // cone; otherwise queues it by its apparent size.
    void offer(EarthEngine::Patch patch)
    {
        SpherePoint const sp = spherePoint(patch);
        double a = sp.groundSize;
        if (dot(viewer_ - sp.point, sp.normal) < -a)
            return;
        double const d = length(sp.point - viewer_);
        double l = 0.0;
        if (d > 1e-9) {
            l = dot((sp.point - viewer_) / d, viewDir_);
            if (d > 1.0)
                a = a / d;
        }
        if (l < -0.2 - a)
            return;
        patch.priority = a;
        heap_.push_back({a, static_cast<std::uint32_t>(queued_.size())});
        queued_.push_back(patch);
        std::push_heap(heap_.begin(), heap_.end(), leavesLater);
    }

    std::vector<EarthEngine::Patch> settle()
    {
        std::vector<EarthEngine::Patch> leaves;
        leaves.reserve(squareBudget + 3);
        while (!heap_.empty()) {
            std::pop_heap(heap_.begin(), heap_.end(), leavesLater);
            EarthEngine::Patch const square = queued_[heap_.back().square];
            heap_.pop_back();
            if (square.priority > splitAngle && square.level <= finestSplitLevel &&
                leaves.size() + heap_.size() < squareBudget) {
                for (double const a : {-1.0, 1.0}) {
                    for (double const b : {-1.0, 1.0}) {
                        EarthEngine::Patch child = square;
                        child.u = square.u + a * square.size / 4.0;
                        child.v = square.v + b * square.size / 4.0;
                        child.size = square.size / 2.0;
                        child.level = square.level + 1;
                        offer(child);
                    }
                }
            } else {
                leaves.push_back(square);
            }
        }
        return leaves;
    }

private:
    Vec3 viewer_;
    Vec3 viewDir_;
    std::vector<Waiting> heap_;
    std::vector<EarthEngine::Patch> queued_; // every square queued, in offer order
};

// The shortest turn taking +y to the unit vector n; the half turn about x
// when n is -y, where the shortest turn has no axis.
Quaternion upTo(Vec3 n)
{
    Quaternion const q{1.0 + n.y, n.z, 0.0, -n.x};
    double const l = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (l <= 1e-8)
        return {0.0, 1.0, 0.0, 0.0};
    return {q.w / l, q.x / l, q.y / l, q.z / l};
}

} // namespace

std::vector<EarthEngine::Patch> EarthEngine::overviewLeaves(Vec3 viewer, Vec3 viewDir)
{
    Tree tree(viewer, viewDir);
    for (double const s : {-1.0, 1.0}) {
        tree.offer({{s, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, 0.0, 0.0, 2.0, 0.0, 0});
        tree.offer({{0.0, s, 0.0}, {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, 0.0, 0.0, 2.0, 0.0, 0});
        tree.offer({{0.0, 0.0, s}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, 0.0, 0.0, 2.0, 0.0, 0});
    }
    return tree.settle();
}

void EarthEngine::updateOverview(Vec3 viewer, Vec3 viewDir)
{
    std::vector<Patch> const leaves = overviewLeaves(viewer, viewDir);
    overview.clear();
    // The streamed chunks cover the ground near the viewer, and the landmark
    // pieces the area around the origin while the viewer is there.
    bool const nearLandmark = length(viewer) < 2600.0;
    for (Patch const& leaf : leaves) {
        SpherePoint const sp = spherePoint(leaf);
        Vec3 const p = sp.point;
        double const g = sp.groundSize;
        if (length(p - viewer) - g < 480.0)
            continue;
        if (nearLandmark && std::abs(p.x) < 1100.0 + g && std::abs(p.z) < 1100.0 + g && p.y > -2000.0)
            continue;

        GeoPoint const place = EarthModel::coordinates(p);
        EarthRegion const region = model.sample(place.latitude, place.longitude, 0.25);
        double height = region.elevation < 0.0 ? 0.0 : region.elevation;
        double const ground = model.surface(p.x, p.z, p.y < -6371000.0);
        if (std::isfinite(ground))
            height = EarthModel::coordinates({p.x, ground, p.z}).altitude;
        // Thick enough to hide the curvature under its own top face.
        double const halfThickness = (g * g / 12742000.0 + 64.0) * 0.5;

        MatterPiece piece;
        piece.center = p + (height - halfThickness) * sp.normal;
        piece.halfExtents = {0.58 * g, halfThickness, 0.58 * g};
        piece.orientation = upTo(sp.normal);
        piece.color = EarthModel::color(region.biome);
        overview.push_back(piece);
    }
}

} // namespace vesk
