#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "terrain/earth_engine.h"

namespace {

vesk::EarthEngine const& engine()
{
    static vesk::EarthEngine const built;
    return built;
}

struct Chunk {
    std::int32_t cx = 0;
    std::int32_t cz = 0;
};

// A near-side chunk with a five-floor building (16 slabs + 71 pieces):
// searched around the centre of the first near-side land cell developed
// enough for five floors.
Chunk tallBuildingChunk()
{
    std::vector<vesk::EarthRegion> const& regions = engine().model.regions;
    for (std::size_t c = 0; c < regions.size(); ++c) {
        if (!(regions[c].elevation > 0.0 && regions[c].development > 12000.0))
            continue;
        vesk::Vec3 const centre = vesk::EarthModel::geographic(static_cast<double>(c / 72) * 5.0 - 87.5,
                                                               static_cast<double>(c % 72) * 5.0 - 177.5, 0.0);
        if (centre.y < -6371004.0)
            continue;
        auto const cx = static_cast<std::int32_t>(std::floor(centre.x / 64.0));
        auto const cz = static_cast<std::int32_t>(std::floor(centre.z / 64.0));
        for (std::int32_t dz = -30; dz <= 30; ++dz)
            for (std::int32_t dx = -30; dx <= 30; ++dx)
                if (engine().generate(cx + dx, cz + dz, false).size() == 16 + 14 * 5 + 1)
                    return {cx + dx, cz + dz};
    }
    return {};
}

void run(benchmark::State& state, Chunk chunk, bool far)
{
    std::size_t pieces = 0;
    for (auto _ : state) {
        std::vector<vesk::MatterPiece> const list = engine().generate(chunk.cx, chunk.cz, far);
        pieces = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["pieces"] = static_cast<double>(pieces);
}

void nearFiveFloors(benchmark::State& state) { run(state, tallBuildingChunk(), false); }
BENCHMARK(nearFiveFloors);

// The antipode of the origin: ground slabs with roads and rivers.
void farSide(benchmark::State& state) { run(state, {0, 0}, true); }
BENCHMARK(farSide);

// A plain chunk near the origin with strips or a one-floor building.
void nearOrigin(benchmark::State& state) { run(state, {-39, -40}, false); }
BENCHMARK(nearOrigin);

} // namespace
