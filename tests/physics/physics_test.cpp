/*
 * A seeded fuzz test that drives a Physics world through 4000 random calls of its public
 * operations. Arguments come from Hostile, which mixes ordinary values with zeros, denormals, huge
 * magnitudes, infinities and NaN. Each round notes whether validate passed, performs one operation
 * chosen from ten weighted slots, and checks what trace and query return. Worlds that were sound
 * before the call must keep every piece centre finite afterwards. Final counts confirm the draws
 * reached additions, refusals and hits.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "earth/hash.h"
#include "physics/physics.h"
#include "tests/physics/rotations.h"
#include "tests/physics/world_pieces.h"

namespace vesk {
namespace {

// Draws of a fixed seed: mostly ordinary values, often extreme ones.
class Hostile {
public:
    // The counter advances by one per draw, so the same seed replays the same sequence.
    explicit Hostile(std::uint32_t seed) : next(seed) {}

    double unit() { return randomUnit(hash32(next++)); }
    bool chance(double p) { return unit() < p; }
    double between(double lo, double hi) { return lo + (hi - lo) * unit(); }
    // Scales a unit draw by n and truncates toward zero.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(unit() * n); }

    // An ordinary value from [lo, hi], or one of the values callers forget.
    double number(double lo, double hi, double hostility = 0.2)
    {
        // With probability hostility the value comes from the table of extremes; a hostility of 0
        // always gives an ordinary value.
        if (!chance(hostility)) return between(lo, hi);
        double const inf = std::numeric_limits<double>::infinity();
        double const nasty[] = {0.0,    -0.0,  1e-300, 5e-324, -1e-9, 1e6,   -1e6,  1e12, 2e12,
                                1e15,   -1e15, 1e300,  -1e300, inf,   -inf,  std::numeric_limits<double>::quiet_NaN(),
                                0x1p60, -1.0,  1e-3,   1e3};
        // Picks among the table's 20 entries.
        return nasty[below(sizeof nasty / sizeof nasty[0])];
    }
    Vec3 vec(double lo, double hi, double hostility = 0.2)
    {
        return {number(lo, hi, hostility), number(lo, hi, hostility), number(lo, hi, hostility)};
    }

private:
    std::uint32_t next;
};

MatterPiece drawPiece(Hostile& h)
{
    // 70% of pieces are sane, with every number in range. The rest get a 30% chance of an extreme
    // value in each component.
    bool const sane = h.chance(0.7);
    double const hostility = sane ? 0.0 : 0.3;
    MatterPiece piece = testing::block(h.vec(-20, 20, hostility),
                                       {h.number(0.1, 2, hostility), h.number(0.1, 2, hostility),
                                        h.number(0.1, 2, hostility)},
                                       h.chance(0.15));
    piece.orientation = testing::randomRotation(h.below(1u << 20));
    // For insane pieces, this orientation may have arbitrary length, since only w and x are drawn.
    if (h.chance(hostility)) piece.orientation = {h.number(-1, 1, 0.5), h.number(-1, 1, 0.5), 0, 0};
    piece.velocity = h.vec(-5, 5, hostility);
    piece.angularVelocity = h.vec(-2, 2, hostility);
    return piece;
}

// A world driven by a few thousand hostile calls of its public operations.
// Every call must return (the test finishes), the sanitizers must stay
// quiet, and a world that passed validate before a call must not come out
// of it with a piece whose centre is not finite.
TEST(PhysicsFuzz, HostileCallsReturnAndKeepSoundWorldsFinite)
{
    // A fixed seed keeps every failure reproducible.
    Hostile h(20261212);
    Physics world;
    int added = 0;
    int refused = 0;
    int hits = 0;
    for (int op = 0; op < 4000; ++op) {
        if (world.pieces.size() > 400) world.clear(); // keeps the sanitised run short
        // Soundness is judged before the call. Only worlds that passed are held to finite centres
        // afterwards.
        bool const wasSound = world.validate();
        auto const count = static_cast<std::uint32_t>(world.pieces.size());
        auto someId = [&] {
            // 80% of the time this is a plausible id from 1 to count. Otherwise it is 0, one past
            // the last id, or the largest uint32. std::max makes an empty world yield id 1.
            std::uint32_t const picks[] = {0u, count + 1, 0xFFFFFFFFu, 1 + h.below(std::max(count, 1u))};
            return h.chance(0.8) ? picks[3] : picks[h.below(3)];
        };
        switch (h.below(10)) {
        case 0:
        case 1: {
            // add returns 0 when it refuses a piece.
            if (world.add(drawPiece(h)) != 0)
                ++added;
            else
                ++refused;
            break;
        }
        case 2:
        case 3: {
            // One step in ten gets a dt that may be negative, zero, huge or non-finite.
            double const dt = h.chance(0.9) ? 1.0 / 60.0 : h.number(-1, 1, 0.8);
            world.step(dt);
            break;
        }
        case 4: {
            Impact blow{h.vec(-20, 20), h.vec(-5e4, 5e4), h.number(0, 1e6), h.number(1e-4, 1e-2),
                        h.number(1e-3, 1), h.number(0.05, 2), h.chance(0.5)};
            world.impact(someId(), blow);
            break;
        }
        case 5: {
            if (h.chance(0.3)) world.blast(h.vec(-20, 20), h.number(1e3, 3e6), h.number(0.5, 15));
            else world.addBond(someId(), someId());
            break;
        }
        case 6: {
            double const length = h.chance(0.5) ? h.between(1, 200) : h.number(1, 1e4, 0.8);
            Vec3 const origin = h.vec(-40, 40);
            Vec3 direction = h.vec(-1, 1);
            // Aiming at a piece centre, with an unnormalised direction, makes hits common enough
            // for the count check at the end.
            if (count > 0 && h.chance(0.6)) direction = world.pieces[h.below(count)].center - origin; // aimed
            TraceHit const hit = world.trace(origin, direction, length);
            if (hit.hit) {
                ++hits;
                EXPECT_TRUE(hit.distance >= 0.0 && hit.distance <= length) << op;
                EXPECT_LT(static_cast<std::uint32_t>(hit.piece), world.pieces.size()) << op;
            }
            break;
        }
        case 7: {
            Vec3 const c = h.vec(-30, 30);
            Vec3 const r = h.vec(0, 10);
            std::vector<std::uint32_t> const ids =
                world.query(h.chance(0.5) ? Box{c - r, c + r} : Box{h.vec(-1e3, 1e3, 0.5), h.vec(-1e3, 1e3, 0.5)});
            // Query results must come back sorted with no duplicates.
            EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << op;
            EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end()) == ids.end()) << op;
            break;
        }
        case 8: {
            double depth = 0.0;
            world.sweepBody(drawPiece(h), h.vec(-10, 10), depth);
            break;
        }
        default: {
            switch (h.below(4)) {
            case 0: world.contactImpulse(someId(), h.vec(-1e4, 1e4), h.vec(-20, 20)); break;
            case 1: world.refreshTopology(); break;
            case 2: world.compactHistory(); break;
            default: world.connectNew(someId()); break;
            }
            break;
        }
        }
        // After a call on an unsound world, non-finite centres are tolerated.
        if (!wasSound) continue;
        for (MatterPiece const& piece : world.pieces)
            ASSERT_TRUE(std::isfinite(piece.center.x) && std::isfinite(piece.center.y) && std::isfinite(piece.center.z))
                << "operation " << op << ", piece " << piece.id;
    }
    // The draws reached the interesting paths.
    EXPECT_GT(added, 300);
    // More than 50 refusals shows that add rejects many of the hostile pieces.
    EXPECT_GT(refused, 50);
    EXPECT_GT(hits, 20);
}

} // namespace
} // namespace vesk
