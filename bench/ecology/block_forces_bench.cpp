#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "ecology/ecology.h"
#include "physics/physics.h"

namespace vesk {

// Runs the stages of one block-forces call one by one, timing each.
struct BlockForcesProbe {
    static constexpr int stages = 10;
    static constexpr char const* names[stages] = {"index",    "springs", "bending",   "dropBroken", "adhesion",
                                                  "grouping", "spending", "sharing", "dropAgain",  "replication"};

    static void literal(Ecology& ecology) { ecology.literalPasses = true; }

    static void timed(Ecology& e, Physics& physics, Vec3 avatar, double dt, std::array<double, stages>& seconds)
    {
        using Clock = std::chrono::steady_clock;
        auto mark = Clock::now();
        auto const lap = [&](int stage) {
            auto const now = Clock::now();
            seconds[static_cast<std::size_t>(stage)] += std::chrono::duration<double>(now - mark).count();
            mark = now;
        };
        e.forgetRenumberedPieces(physics);
        e.indexLive();
        lap(0);
        e.pullSprings(physics, dt);
        lap(1);
        e.bend(physics, dt);
        lap(2);
        e.dropBrokenBonds();
        lap(3);
        e.adhere(physics);
        lap(4);
        e.formStructures();
        lap(5);
        e.spendEnergy(dt);
        lap(6);
        e.shareEnergy();
        lap(7);
        e.dropBrokenBonds();
        lap(8);
        e.replicate(physics, avatar, e.blockWork.groups);
        lap(9);
    }
};

} // namespace vesk

namespace {

using namespace vesk;

constexpr Vec3 avatar{45.0, 1.0, 45.0};
constexpr double dt = 1.0 / 60.0;

struct Container {
    Ecology ecology;
    Physics physics;
};

// The laboratory's default full container after the first releases have
// settled: six anchored walls around a 48 m cube whose floor is y = 0, 81
// trees on a 2 m grid at the floor centre, and newborn blocks up to the soft
// limit (288 organisms) lying on the floor and on the trees in clusters of
// one to three blocks side by side, glued where they touch.
Container fullContainer()
{
    Container c;
    struct Wall {
        Vec3 center;
        Vec3 half;
    };
    Wall const walls[6] = {{{0, -1, 0}, {26, 1, 26}},  {{0, 49, 0}, {26, 1, 26}}, {{-25, 24, 0}, {1, 24, 26}},
                           {{25, 24, 0}, {1, 24, 26}}, {{0, 24, -25}, {24, 24, 1}}, {{0, 24, 25}, {24, 24, 1}}};
    for (Wall const& w : walls) {
        MatterPiece piece;
        piece.center = w.center;
        piece.halfExtents = w.half;
        piece.anchored = true;
        c.physics.add(piece);
    }
    c.physics.refreshTopology();
    c.physics.rebuildGrid();

    Ecology& e = c.ecology;
    for (int j = -4; j <= 4; ++j)
        for (int i = -4; i <= 4; ++i) {
            Organism tree;
            tree.id = e.nextId++;
            tree.kind = LifeKind::Tree;
            tree.center = {2.0 * j, 0.55, 2.0 * i};
            tree.halfExtents = {0.9, 0.55, 0.9};
            tree.food = 6.0;
            e.organisms.push_back(tree);
        }
    std::size_t const trees = e.organisms.size();
    for (std::uint32_t round = 0; e.organisms.size() < e.softLimit && round < 200; ++round)
        e.rainBlocks(c.physics, {0.0, 0.0, 0.0}, 9.0, 71u + round * 7919u, e.softLimit - e.organisms.size(), 18.0,
                     20.0);

    // Lay the blocks out in small structures: chains of 1, 2, 3, 2 blocks,
    // every fifth on a tree, the others on a 4 m grid of the floor around the
    // trees. Neighbours of which one glues are bonded at their rest length
    // (at the middle block's rest angle for a bent chain), the others touch.
    std::size_t k = trees;
    int cluster = 0;
    int spot = 0;
    int tree = 0;
    static constexpr int sizes[4] = {1, 2, 3, 2};
    auto const glues = [](Organism const& o) { return o.ability == Ability::Adhesion; };
    while (k < e.organisms.size()) {
        int const size = sizes[cluster % 4];
        Vec3 base;
        double floor = 0.0;
        if (cluster % 5 == 4 && tree < static_cast<int>(trees)) {
            base = e.organisms[static_cast<std::size_t>(tree)].center;
            floor = 1.1;
            tree += 7;
        } else {
            for (;;) {
                int const gx = spot % 12;
                int const gz = spot / 12;
                ++spot;
                base = {-22.0 + 4.0 * gx, 0.0, -22.0 + 4.0 * gz};
                if (std::abs(base.x) > 10.5 || std::abs(base.z) > 10.5)
                    break;
            }
        }
        bool previousBonded = false;
        for (int b = 0; b < size && k < e.organisms.size(); ++b, ++k) {
            Organism& o = e.organisms[k];
            o.orientation = {};
            o.velocity = {};
            o.angularVelocity = {};
            if (o.ability != Ability::Propulsion)
                o.direction = {0.0, -1.0, 0.0};
            if (b == 0) {
                o.center = {base.x - 1.0, floor + o.halfExtents.y, base.z};
                continue;
            }
            Organism const& p = e.organisms[k - 1];
            bool const bonded = glues(p) || glues(o);
            if (!bonded) {
                o.center = {p.center.x + p.halfExtents.x + o.halfExtents.x, floor + o.halfExtents.y, base.z};
                previousBonded = false;
                continue;
            }
            double rest = 0.0;
            int ends = 0;
            for (Organism const* end : {&p, static_cast<Organism const*>(&o)})
                if (glues(*end)) {
                    rest += end->naturalLength;
                    ++ends;
                }
            rest /= ends;
            Vec3 direction{1.0, 0.0, 0.0};
            if (b == 2 && previousBonded && glues(p))
                direction = {-std::cos(p.angle), 0.0, std::sin(p.angle)};
            o.center = p.center + rest * direction;
            o.center.y = floor + o.halfExtents.y;
            Organism const& gluer = glues(p) ? p : o;
            Organism const& other = glues(p) ? o : p;
            BioBond bond;
            bond.first = gluer.id;
            bond.second = other.id;
            bond.offset = other.center - gluer.center;
            bond.strength = gluer.stickiness * 0.3;
            e.bonds.push_back(bond);
            previousBonded = true;
        }
        ++cluster;
    }

    // A few calls glue what touches; velocities are cleared after each, as if
    // the blocks had not moved.
    for (int call = 0; call < 4; ++call) {
        e.blockForces(c.physics, avatar, dt);
        for (Organism& o : e.organisms)
            o.velocity = {};
        e.elapsed += dt;
    }
    return c;
}

void describe(benchmark::State& state, Container const& c)
{
    std::uint64_t adhesion = 0;
    for (Organism const& o : c.ecology.organisms)
        adhesion += o.kind == LifeKind::Block && o.ability == Ability::Adhesion ? 1 : 0;
    std::uint64_t matter = 0;
    for (BioBond const& b : c.ecology.bonds)
        matter += b.toMatter ? 1 : 0;
    state.counters["organisms"] = static_cast<double>(c.ecology.organisms.size());
    state.counters["adhesion"] = static_cast<double>(adhesion);
    state.counters["bonds"] = static_cast<double>(c.ecology.bonds.size());
    state.counters["toMatter"] = static_cast<double>(matter);
}

// One call on the same prepared container each time.
void BM_BlockForcesFullContainer(benchmark::State& state)
{
    Container const prepared = fullContainer();
    Container work = prepared;
    bool const literal = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        work = prepared;
        if (literal)
            BlockForcesProbe::literal(work.ecology);
        state.ResumeTiming();
        work.ecology.blockForces(work.physics, avatar, dt);
    }
    describe(state, prepared);
}
BENCHMARK(BM_BlockForcesFullContainer)->ArgName("literal")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The stages' shares of one call, in microseconds per call.
void BM_BlockForcesStages(benchmark::State& state)
{
    Container const prepared = fullContainer();
    Container work = prepared;
    bool const literal = state.range(0) != 0;
    std::array<double, BlockForcesProbe::stages> seconds{};
    std::uint64_t calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        work = prepared;
        if (literal)
            BlockForcesProbe::literal(work.ecology);
        state.ResumeTiming();
        BlockForcesProbe::timed(work.ecology, work.physics, avatar, dt, seconds);
        ++calls;
    }
    for (int s = 0; s < BlockForcesProbe::stages; ++s)
        state.counters[BlockForcesProbe::names[s]] = 1e6 * seconds[static_cast<std::size_t>(s)] / static_cast<double>(calls);
}
BENCHMARK(BM_BlockForcesStages)->ArgName("literal")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
