#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "lab/lab.h"

#if __has_include("lab/atlas_file.h")
#include "lab/atlas_file.h"
#define OMBREL_HAS_ATLAS_WRITER 1
#endif

namespace {

constexpr std::uint64_t minute = 60 * 60; // ticks

// Processor time of this thread: on a shared machine it shows the trend of
// the tick's cost far more steadily than the wall clock.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Census {
    std::size_t organisms = 0;
    std::size_t live = 0;
    std::size_t blocks = 0;
    std::size_t trees = 0;
    std::size_t species = 0;
    double largestTemplateEnergy = 0.0;
    std::size_t largestSpecies = 0; // blocks
    std::uint64_t replications = 0;
    std::size_t pieces = 0;
    std::size_t livePieces = 0;
    std::size_t bonds = 0;
    std::size_t bioBonds = 0;
    std::size_t matterBonds = 0;
};

Census census(ombrel::Lab const& lab)
{
    Census c;
    c.organisms = lab.ecology.organisms.size();
    for (vesk::Organism const& o : lab.ecology.organisms) {
        if (!o.alive)
            continue;
        ++c.live;
        if (o.kind == vesk::LifeKind::Tree)
            ++c.trees;
        else if (o.kind == vesk::LifeKind::Block)
            ++c.blocks;
    }
    c.species = lab.ecology.catalogue.size();
    for (vesk::BioAssembly const& s : lab.ecology.catalogue) {
        c.largestSpecies = std::max(c.largestSpecies, s.blocks.size());
        c.replications += s.replications;
        for (vesk::BioTemplate const& t : s.blocks)
            c.largestTemplateEnergy = std::max(c.largestTemplateEnergy, t.energy);
    }
    c.pieces = lab.physics.pieces.size();
    for (vesk::MatterPiece const& p : lab.physics.pieces)
        c.livePieces += p.alive ? 1 : 0;
    c.bonds = lab.physics.bonds.size();
    c.bioBonds = lab.ecology.bonds.size();
    for (vesk::BioBond const& b : lab.ecology.bonds)
        c.matterBonds += b.toMatter ? 1 : 0;
    return c;
}

// Whether the run's atlas still saves, or the message that refuses it.
std::string atlasVerdict([[maybe_unused]] ombrel::Lab const& lab)
{
#ifdef OMBREL_HAS_ATLAS_WRITER
    std::filesystem::path const path = std::filesystem::temp_directory_path() / "ombrel_long_run.veskeco";
    try {
        ombrel::writeAtlas(path, lab.ecology, &lab.settings);
        std::uintmax_t const size = std::filesystem::file_size(path);
        std::filesystem::remove(path);
        return "saved (" + std::to_string(size) + " bytes)";
    } catch (std::exception const& e) {
        return std::string("refused: ") + e.what();
    }
#else
    return "no atlas writer in this build";
#endif
}

// Simulated minutes at the default parameters (the first argument), with a
// census at the end of every span (the second argument, in minutes) printed
// as it goes: how the population, the catalogue and the physics world grow
// over a long run, and the mean and 99th percentile of the processor time
// per tick within each span.
void BM_LongRun(benchmark::State& state)
{
    std::uint64_t const runLength = static_cast<std::uint64_t>(state.range(0)) * minute;
    std::uint64_t const reportEvery = static_cast<std::uint64_t>(state.range(1)) * minute;
    Census last;
    std::vector<double> span;
    for (auto _ : state) {
        ombrel::Lab lab;
        std::printf("%6s %9s %6s %6s %5s %7s %10s %8s %6s %10s %7s %8s %7s %9s %8s\n", "minute", "organisms", "live",
                    "blocks", "trees", "species", "maxEnergy", "maxSize", "copies", "pieces", "bonds", "bioBonds",
                    "toMatter", "msPerTick", "p99ms");
        span.clear();
        while (lab.steps < runLength) {
            double const start = threadSeconds();
            lab.step();
            span.push_back(threadSeconds() - start);
            if (lab.steps % reportEvery == 0) {
                double sum = 0.0;
                for (double t : span)
                    sum += t;
                double const perTick = sum * 1e3 / static_cast<double>(span.size());
                std::sort(span.begin(), span.end());
                double const p99 = span[span.size() * 99 / 100] * 1e3;
                span.clear();
                Census const c = census(lab);
                std::printf("%6llu %9zu %6zu %6zu %5zu %7zu %10.4g %8zu %6llu %4zu/%-5zu %7zu %8zu %7zu %9.3f %8.3f\n",
                            static_cast<unsigned long long>(lab.steps / minute), c.organisms, c.live, c.blocks,
                            c.trees, c.species, c.largestTemplateEnergy, c.largestSpecies,
                            static_cast<unsigned long long>(c.replications), c.livePieces, c.pieces, c.bonds,
                            c.bioBonds, c.matterBonds, perTick, p99);
                std::fflush(stdout);
            }
        }
        last = census(lab);
        std::printf("atlas: %s\n", atlasVerdict(lab).c_str());
    }
    state.counters["species"] = static_cast<double>(last.species);
    state.counters["organisms"] = static_cast<double>(last.organisms);
    state.counters["pieces"] = static_cast<double>(last.pieces);
}
// Two hours in ten-minute spans: the saw-tooth of the loose pieces, which
// the clean-up culls once they pass 1,024, shows in the tick's cost.
BENCHMARK(BM_LongRun)->Args({120, 10})->ArgNames({"minutes", "span"})->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
