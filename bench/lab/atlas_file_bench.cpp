/*
 * Benchmarks saving, loading and exporting atlas files built from synthetic catalogues.
 * `catalogue` builds an Ecology of ring-shaped species, and `scratch` gives each benchmark a path
 * inside a temporary folder named for this process. The save and export benchmarks write to the
 * same path or folder on every iteration. The load benchmarks write their file once before the
 * timed loop, so only `Ecology::load` is timed, and a failed load is reported through
 * `SkipWithError`.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "lab/atlas_file.h"
#include "lab/gallery.h"

namespace {

namespace fs = std::filesystem;

// A catalogue of `count` species, each a ring of eight touching adhesion
// cubes with eight bonds.
vesk::Ecology catalogue(int count)
{
    vesk::Ecology ecology;
    for (int s = 0; s < count; ++s) {
        vesk::BioAssembly species;
        for (int k = 0; k < 8; ++k) {
            vesk::BioTemplate block;
            block.ability = vesk::Ability::Adhesion;
            block.halfExtents = {0.5, 0.5, 0.5};
            block.bondLimit = 3;
            // The first four blocks run along y = 0 at x = 0 to 3, and the last four come back
            // along y = 1 at x = 3 to 0, so block 3 sits under block 4 and block 7 under block 0.
            block.center = {k < 4 ? static_cast<double>(k) : static_cast<double>(7 - k), k < 4 ? 0.0 : 1.0, 0.0};
            species.blocks.push_back(block);
        }
        for (int k = 0; k < 8; ++k) {
            // The modulo wraps the last bond back to the first block: 7 bonds to 0, which closes
            // the ring.
            int const j = (k + 1) % 8;
            species.bonds.emplace_back(k, j);
            species.strengths.push_back(500.0);
            // Each offset is the vector from block k to its neighbour, for example (0, 1, 0) from
            // block 3 to block 4.
            species.offsets.push_back(species.blocks[j].center - species.blocks[k].center);
            species.rotations.push_back({});
        }
        species.id = "species-" + std::to_string(s);
        // Every species, including species-0 itself, names species-0 as its parent.
        species.parents = {"species-0"};
        species.replications = 1;
        ecology.catalogue.push_back(std::move(species));
    }
    return ecology;
}

fs::path scratch(std::string const& name)
{
    // The process id in the folder name keeps concurrent runs from sharing files.
    fs::path const folder = fs::temp_directory_path() / ("atlas_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder / name;
}

void SaveThousandSpecies(benchmark::State& state)
{
    vesk::Ecology const ecology = catalogue(1000);
    ombrel::Settings const settings;
    fs::path const path = scratch("save.veskeco");
    for (auto _ : state)
        ombrel::writeAtlas(path, ecology, &settings);
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
}
BENCHMARK(SaveThousandSpecies)->Unit(benchmark::kMillisecond);

void LoadThousandSpecies(benchmark::State& state)
{
    fs::path const path = scratch("load.veskeco");
    ombrel::writeAtlas(path, catalogue(1000), nullptr);
    std::string error;
    for (auto _ : state) {
        vesk::Ecology ecology;
        if (!ecology.load(path, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(ecology.species.data());
    }
}
BENCHMARK(LoadThousandSpecies)->Unit(benchmark::kMillisecond);

void ExportThousandSpecies(benchmark::State& state)
{
    vesk::Ecology const ecology = catalogue(1000);
    ombrel::Settings const settings;
    fs::path const target = scratch("gallery");
    for (auto _ : state) {
        // The old folder is cleared before each export, and that removal falls inside the timed
        // region.
        fs::remove_all(target);
        ombrel::exportGallery(target, ecology, &settings);
    }
}
BENCHMARK(ExportThousandSpecies)->Unit(benchmark::kMillisecond);

// One record of n touching cubes in layers of 50 × 50, chained by bonds
// from layer to layer: the overlap and bond checks dominate.
void LoadLargeRecord(benchmark::State& state)
{
    int const n = static_cast<int>(state.range(0));
    vesk::Ecology ecology;
    vesk::BioAssembly species;
    for (int k = 0; k < n; ++k) {
        vesk::BioTemplate block;
        block.ability = vesk::Ability::Adhesion;
        block.halfExtents = {0.5, 0.5, 0.5};
        // Blocks fill x-layers of 50 × 50: k = 51 lands at (-20, -24, -24), and k = 2500 starts
        // the next layer at (-19, -25, -25).
        block.center = {(k / 2500) * 1.0 - 20.0, (k / 50 % 50) * 1.0 - 25.0, (k % 50) * 1.0 - 25.0};
        species.blocks.push_back(block);
    }
    // This bonds block k to the same position one layer up. With n = 10000 that gives three bonds,
    // at k = 0, 2500 and 5000.
    for (int k = 0; k + 2500 < n; k += 2500) {
        species.bonds.emplace_back(k, k + 2500);
        species.strengths.push_back(500.0);
        species.offsets.push_back({1.0, 0.0, 0.0});
        species.rotations.push_back({});
    }
    species.id = "species-large";
    species.replications = 1;
    ecology.catalogue.push_back(std::move(species));
    fs::path const path = scratch("large.veskeco");
    ombrel::writeAtlas(path, ecology, nullptr);
    std::string error;
    for (auto _ : state) {
        vesk::Ecology reader;
        if (!reader.load(path, error))
            state.SkipWithError(error.c_str());
    }
}
BENCHMARK(LoadLargeRecord)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
