// The species list over a full atlas (4,096 species, the most an atlas
// holds), as the atlas page rebuilds it every second: when a species has
// copied itself again (every row compared, then all rebuilt), and when
// nothing changed (every row compared, the list left alone).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/control_table.h"
#include "app/pages.h"
#include "app/platform/application.h"
#include "app/platform/window.h"
#include "app/proc.h"
#include "app/species_list.h"
#include "app/state.h"
#include "ecology/species.h"
#include "lab/lab.h"

namespace {

namespace platform = ombrel::platform;

constexpr int speciesCount = 4096;

// The laboratory's window with its controls and a full catalogue, on the
// atlas page.
void fullAtlas()
{
    ombrel::resetState();
    ombrel::State& s = ombrel::state();
    s.lab = std::make_unique<ombrel::Lab>();
    for (int i = 0; i < speciesCount; ++i) {
        vesk::BioAssembly species;
        char id[32];
        std::snprintf(id, sizeof id, "species-%016x", static_cast<unsigned>(i) * 2654435761u);
        species.id = id;
        species.blocks.resize(1 + i % 40);
        species.replications = 1 + static_cast<std::uint64_t>(i) * 7;
        s.lab->ecology.catalogue.push_back(species);
    }
    platform::createWindow({u"VESK OMBREL — 生物演化实验室"}, ombrel::proc);
    s.window = true;
    ombrel::createControls();
    platform::showWindow();
    ombrel::mode(true);
    platform::processEvents();
}

// Runs the benchmark body inside a running toolkit, off-screen.
template <typename Body>
void withToolkit(Body body)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    {
        int argc = 1;
        char name[] = "species_list_bench";
        char* argv[] = {name, nullptr};
        platform::Application application(argc, argv);
        fullAtlas();
        body();
        platform::destroyWindow();
        platform::quit(0);
        platform::run();
        ombrel::resetState();
    }
}

void RefreshListChanged(benchmark::State& state)
{
    withToolkit([&] {
        auto& catalogue = ombrel::state().lab->ecology.catalogue;
        for (auto _ : state) {
            // The last row differs: every row is compared, then all are rebuilt.
            catalogue.back().replications += 1;
            ombrel::refreshList();
        }
        state.counters["species"] = speciesCount;
    });
}
BENCHMARK(RefreshListChanged)->Unit(benchmark::kMillisecond)->UseRealTime();

void RefreshListUnchanged(benchmark::State& state)
{
    withToolkit([&] {
        for (auto _ : state)
            ombrel::refreshList();
        state.counters["species"] = speciesCount;
    });
}
BENCHMARK(RefreshListUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
