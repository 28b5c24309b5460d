#include "physics/contact_grid.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr double cellSize = 1.0;
constexpr std::int64_t maxCellsPerAxis = 4; // larger pieces are tested against every box
constexpr double reach = 1e12;              // beyond this, cell numbers are not trusted

bool near(Box const& b)
{
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) && std::isfinite(b.max.x) &&
           std::isfinite(b.max.y) && std::isfinite(b.max.z) && std::fabs(b.min.x) < reach &&
           std::fabs(b.min.y) < reach && std::fabs(b.min.z) < reach && std::fabs(b.max.x) < reach &&
           std::fabs(b.max.y) < reach && std::fabs(b.max.z) < reach;
}

std::int64_t cellOf(double v) { return static_cast<std::int64_t>(std::floor(v / cellSize)); }

std::uint64_t bucketKey(std::int64_t x, std::int64_t y, std::int64_t z)
{
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9e3779b97f4a7c15u;
    h ^= static_cast<std::uint64_t>(y) * 0xc2b2ae3d27d4eb4fu;
    h ^= static_cast<std::uint64_t>(z) * 0x165667b19e3779f9u;
    return h ^ (h >> 29);
}

struct CellRange {
    std::int64_t x0, x1, y0, y1, z0, z1;
};

CellRange rangeOf(Box const& b)
{
    return {cellOf(b.min.x), cellOf(b.max.x), cellOf(b.min.y), cellOf(b.max.y), cellOf(b.min.z), cellOf(b.max.z)};
}

bool small(CellRange const& r)
{
    return r.x1 - r.x0 < maxCellsPerAxis && r.y1 - r.y0 < maxCellsPerAxis && r.z1 - r.z0 < maxCellsPerAxis;
}

} // namespace

void ContactGrid::build(std::vector<MatterPiece> const& pieces)
{
    std::size_t const n = pieces.size();
    built.resize(n);
    current.resize(n);
    registered.assign(n, 0);
    stamp.assign(n, 0);
    serial = 0;
    slack = 0.0;
    large.clear();

    std::size_t entries = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!pieces[i].alive) continue;
        Box const b = pieces[i].bounds();
        built[i] = b;
        current[i] = b;
        registered[i] = 1;
        if (!near(b)) {
            large.push_back(static_cast<std::uint32_t>(i + 1));
            continue;
        }
        CellRange const r = rangeOf(b);
        if (!small(r)) {
            large.push_back(static_cast<std::uint32_t>(i + 1));
            continue;
        }
        entries += static_cast<std::size_t>((r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1) * (r.z1 - r.z0 + 1));
        registered[i] = 2;
    }

    std::size_t buckets = 64;
    while (buckets < 2 * entries) buckets *= 2;
    mask = buckets - 1;
    bucketStart.assign(buckets + 1, 0);
    auto each = [&](auto&& visit) {
        for (std::size_t i = 0; i < n; ++i) {
            if (registered[i] != 2) continue;
            CellRange const r = rangeOf(built[i]);
            for (std::int64_t x = r.x0; x <= r.x1; ++x)
                for (std::int64_t y = r.y0; y <= r.y1; ++y)
                    for (std::int64_t z = r.z0; z <= r.z1; ++z) visit(bucketKey(x, y, z) & mask, i);
        }
    };
    each([&](std::uint64_t bucket, std::size_t) { ++bucketStart[bucket + 1]; });
    for (std::size_t k = 0; k < buckets; ++k) bucketStart[k + 1] += bucketStart[k];
    bucketIds.resize(entries);
    std::vector<std::uint32_t> fill(bucketStart.begin(), bucketStart.end() - 1);
    // Pieces are visited in id order, so each bucket lists its ids ascending.
    each([&](std::uint64_t bucket, std::size_t i) { bucketIds[fill[bucket]++] = static_cast<std::uint32_t>(i + 1); });
}

void ContactGrid::widen(std::size_t index)
{
    Box const& b = built[index];
    Box const& c = current[index];
    double const moved = std::max({std::fabs(c.min.x - b.min.x), std::fabs(c.min.y - b.min.y),
                                   std::fabs(c.min.z - b.min.z), std::fabs(c.max.x - b.max.x),
                                   std::fabs(c.max.y - b.max.y), std::fabs(c.max.z - b.max.z)});
    // A piece that is no longer finite meets nothing (collide refuses it).
    if (!std::isfinite(moved)) return;
    slack = std::max(slack, moved);
}

void ContactGrid::shift(std::uint32_t id, Vec3 delta)
{
    std::size_t const i = id - 1;
    if (i >= registered.size() || !registered[i]) return;
    current[i].min += delta;
    current[i].max += delta;
    widen(i);
}

void ContactGrid::replace(std::uint32_t id, Box bounds)
{
    std::size_t const i = id - 1;
    if (i >= registered.size() || !registered[i]) return;
    current[i] = bounds;
    widen(i);
}

void ContactGrid::gather(Box box, std::vector<std::uint32_t>& out)
{
    std::size_t const first = out.size();
    if (++serial == 0) {
        std::fill(stamp.begin(), stamp.end(), 0u);
        serial = 1;
    }
    Vec3 const grow{slack, slack, slack};
    Box const wide{box.min - grow, box.max + grow};
    if (near(wide)) {
        CellRange const r = rangeOf(wide);
        // A box wider than the whole table would revisit buckets: let the
        // stamps absorb repeats, but cap the walk by scanning everything.
        std::uint64_t const cells = static_cast<std::uint64_t>(r.x1 - r.x0 + 1) *
                                    static_cast<std::uint64_t>(r.y1 - r.y0 + 1) *
                                    static_cast<std::uint64_t>(r.z1 - r.z0 + 1);
        if (cells <= mask + 1) {
            for (std::int64_t x = r.x0; x <= r.x1; ++x)
                for (std::int64_t y = r.y0; y <= r.y1; ++y)
                    for (std::int64_t z = r.z0; z <= r.z1; ++z) {
                        std::uint64_t const bucket = bucketKey(x, y, z) & mask;
                        for (std::uint32_t k = bucketStart[bucket]; k < bucketStart[bucket + 1]; ++k) {
                            std::uint32_t const id = bucketIds[k];
                            if (stamp[id - 1] == serial) continue;
                            stamp[id - 1] = serial;
                            if (overlaps(current[id - 1], box)) out.push_back(id);
                        }
                    }
        } else {
            for (std::size_t i = 0; i < registered.size(); ++i)
                if (registered[i] == 2 && overlaps(current[i], box)) out.push_back(static_cast<std::uint32_t>(i + 1));
        }
    } else {
        for (std::size_t i = 0; i < registered.size(); ++i)
            if (registered[i] == 2 && overlaps(current[i], box)) out.push_back(static_cast<std::uint32_t>(i + 1));
    }
    for (std::uint32_t id : large)
        if (overlaps(current[id - 1], box)) out.push_back(id);
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

} // namespace vesk
