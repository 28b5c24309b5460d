#include <benchmark/benchmark.h>

#include <vector>

#include "earth/earth_model.h"
#include "ecology/ecology.h"
#include "physics/physics.h"

namespace {

using vesk::BioAssembly;
using vesk::BioTemplate;
using vesk::EarthModel;
using vesk::Ecology;
using vesk::MatterPiece;
using vesk::Physics;
using vesk::Vec3;

constexpr Vec3 gravity{0.0, -9.80665, 0.0};

EarthModel const& planet()
{
    static EarthModel const model;
    return model;
}

// A chunk's worth of pieces: 64 ground tiles of 8 m, the last row of them
// sea, as the terrain engine would pass them.
std::vector<MatterPiece> chunkPieces(std::int32_t i, std::int32_t j)
{
    std::vector<MatterPiece> pieces;
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b) {
            MatterPiece p;
            p.center = {64.0 * i + 8.0 * a + 4.0, -0.5, 64.0 * j + 8.0 * b + 4.0};
            p.halfExtents = {4.0, 0.5, 4.0};
            p.color = b == 7 ? Vec3{0.13, 0.30, 0.43} : Vec3{0.35, 0.30, 0.20};
            p.anchored = true;
            pieces.push_back(p);
        }
    return pieces;
}

BioAssembly species()
{
    BioAssembly a;
    a.blocks.resize(6);
    for (std::size_t k = 0; k < a.blocks.size(); ++k) {
        a.blocks[k].center = {0.8 * static_cast<double>(k), 0.0, 0.0};
        if (k > 0)
            a.bonds.emplace_back(k - 1, k);
    }
    a.id = "species-bench";
    return a;
}

// A new chunk near the frame's origin gets trees, a creature, a cloud and a
// pool (weights raised so that every kind of content is made).
void BM_PopulateNewChunk(benchmark::State& state)
{
    std::vector<MatterPiece> const pieces = chunkPieces(0, 0);
    Ecology fresh;
    std::fill(fresh.habitats.begin(), fresh.habitats.end(), vesk::EcoProfile{10.0, 12.0, 3.0});
    fresh.species = {species()};
    std::size_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Ecology ecology = fresh;
        state.ResumeTiming();
        ecology.populate(0, 0, false, 2, pieces, planet());
        made = ecology.organisms.size();
        benchmark::DoNotOptimize(made);
    }
    state.counters["organisms"] = static_cast<double>(made);
}
BENCHMARK(BM_PopulateNewChunk);

// One patch of 48 organisms and 40 bonds among 300 others is unloaded by a
// slow step and restored by populating its key again.
void BM_UnloadAndRestorePatch(benchmark::State& state)
{
    Physics physics;
    Ecology ecology;
    ecology.softLimit = ecology.capacity = 400;
    ecology.populate(0, 0, false, 2, {}, planet());
    for (std::uint32_t k = 0; k < 348; ++k) {
        vesk::Organism o;
        o.id = ecology.nextId++;
        o.origin = k < 48 ? 2 : 0;
        o.center = {32.0 + k % 16, 1.0, 32.0 + k / 16};
        o.halfExtents = {0.4, 0.4, 0.4};
        ecology.organisms.push_back(o);
        if (k > 0 && k < 41) {
            vesk::BioBond b;
            b.first = o.id - 1;
            b.second = o.id;
            ecology.bonds.push_back(b);
        }
    }
    Vec3 const near{32.0, 0.0, 32.0};
    Vec3 const far{1.0e6, 0.0, 1.0e6};
    std::uint64_t owner = 2;
    for (auto _ : state) {
        ecology.step(physics, planet(), far, gravity, 0.05);
        ecology.populate(0, 0, false, ++owner, {}, planet());
        // Restored bonds pile up beside the deactivated ones; the block forces
        // would compact them.
        std::erase_if(ecology.bonds, [](vesk::BioBond const& b) { return !b.active; });
    }
    ecology.step(physics, planet(), near, gravity, 0.05);
    state.counters["organisms"] = static_cast<double>(ecology.organisms.size());
}
BENCHMARK(BM_UnloadAndRestorePatch);

} // namespace
