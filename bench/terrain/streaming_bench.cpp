/*
 * Drives EarthEngine streaming along a walk round a 2 km square and reports timings, chunk counts
 * and memory estimates. walk steps physics and ecology every frame, then calls engine.update, and
 * treats a frame as a generation pass when the engine's timer was due. It also breaks bonds in
 * chunks near the start, and at the end checks that those owners are loaded and pinned, failing
 * the run otherwise. backToBack calls update with zero elapsed time at 50 m intervals to measure
 * generation alone. onSquare and onGround turn a walked distance into a viewer at ground level and
 * a heading.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

#include "terrain/earth_engine.h"
#include "physics/physics.h"

namespace {

using vesk::Bond;
using vesk::EarthEngine;
using vesk::MatterPiece;
using vesk::Physics;
using vesk::Vec3;

constexpr double side = 2000.0; // the walk goes round a closed square of this side
constexpr double speed = 10.0;  // m/s
// One 60 Hz frame; at 10 m/s the viewer moves 1/6 m per frame.
constexpr double frame = 1.0 / 60.0;

// Measures CPU time of the calling thread only, so work done on other threads is not counted in
// passCpu.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Position and heading after `walked` metres round the square from the
// origin: east, north, west, south.
void onSquare(double walked, Vec3& at, Vec3& dir)
{
    // Example: walked 10500 wraps to s = 2500, which gives leg 1 and t = 500, so the viewer is at
    // {2000, 0, 500} heading +z. std::min keeps leg inside the four cases if s / side rounds up to
    // 4.
    double const s = std::fmod(walked, 4.0 * side);
    int const leg = std::min(3, static_cast<int>(s / side));
    double const t = s - leg * side;
    switch (leg) {
    case 0: at = {t, 0.0, 0.0}; dir = {1.0, 0.0, 0.0}; break;
    case 1: at = {side, 0.0, t}; dir = {0.0, 0.0, 1.0}; break;
    case 2: at = {side - t, 0.0, side}; dir = {-1.0, 0.0, 0.0}; break;
    default: at = {0.0, 0.0, side - t}; dir = {0.0, 0.0, -1.0}; break;
    }
}

Vec3 onGround(EarthEngine const& engine, Vec3 at)
{
    // Surface height at the point; a non-finite result is replaced by 0 so the viewer still gets a
    // usable height.
    double const h = engine.model.surface(at.x, at.z, false);
    return {at.x, std::isfinite(h) ? h : 0.0, at.z};
}

// Breaks one bond between two pieces of the chunk under the viewer; its
// owner, or 0 when the chunk has no such bond.
std::uint64_t disturb(EarthEngine const& engine, Physics& physics, Vec3 viewer)
{
    // Chunk key from the 64 m cell under the viewer; floor sends x = -1 to column -1, not to
    // column 0.
    auto const cell = engine.chunkOwners.find({static_cast<std::int32_t>(std::floor(viewer.x / 64.0)),
                                               static_cast<std::int32_t>(std::floor(viewer.z / 64.0)), false});
    if (cell == engine.chunkOwners.end())
        return 0;
    for (Bond& bond : physics.bonds) {
        // Piece ids are 1-based here, hence the - 1. A bond is broken only if both of its ends
        // belong to this chunk's owner, and only the first such bond found is broken.
        if (bond.intact && physics.pieces[bond.first - 1].owner == cell->second &&
            physics.pieces[bond.second - 1].owner == cell->second) {
            bond.intact = false;
            physics.topologyDirty = true;
            return cell->second;
        }
    }
    return 0;
}

// Every cell whose centre lies within 160 m of the viewer is loaded.
bool nearCellsLoaded(EarthEngine const& engine, Vec3 viewer)
{
    // The 9 × 9 block around the viewer's cell covers every centre within 160 m, since such
    // centres lie at most 3 cells away.
    auto const c = static_cast<std::int32_t>(std::floor(viewer.x / 64.0));
    auto const r = static_cast<std::int32_t>(std::floor(viewer.z / 64.0));
    for (std::int32_t z = r - 4; z <= r + 4; ++z)
        for (std::int32_t x = c - 4; x <= c + 4; ++x) {
            // Centres are placed on the ground, so the distance also includes the height
            // difference to the viewer.
            Vec3 const centre = onGround(engine, {(x + 0.5) * 64.0, 0.0, (z + 0.5) * 64.0});
            if (length(centre - viewer) <= 160.0 && !engine.chunkOwners.contains({x, z, false}))
                return false;
        }
    return true;
}

std::size_t bytesOfWorld(Physics const& physics)
{
    // An estimate from vector capacities; brokenPairs is counted by size, at two 64-bit values per
    // entry.
    return physics.pieces.capacity() * sizeof(MatterPiece) + physics.bonds.capacity() * sizeof(Bond) +
           physics.brokenPairs.size() * 2 * sizeof(std::uint64_t);
}

std::size_t bytesOfSaved(EarthEngine const& engine)
{
    std::size_t bytes = 0;
    // For each saved chunk: its own struct plus the capacity of its three vectors.
    for (auto const& [owner, saved] : engine.savedChunks)
        bytes += sizeof(saved) + saved.pieces.capacity() * sizeof(MatterPiece) +
                 saved.bonds.capacity() * sizeof(Bond) + saved.brokenPairs.capacity() * sizeof(std::uint64_t);
    return bytes;
}

std::size_t bytesOfEcology(vesk::Ecology const& ecology)
{
    std::size_t bytes = ecology.organisms.capacity() * sizeof(vesk::Organism) +
                        ecology.bonds.capacity() * sizeof(vesk::BioBond);
    // Archived organisms and bonds are added to the live ones.
    for (auto const& [key, archive] : ecology.archives)
        bytes += archive.organisms.capacity() * sizeof(vesk::Organism) +
                 archive.bonds.capacity() * sizeof(vesk::BioBond);
    return bytes;
}

// The viewer walks the square once at 10 m/s; every frame the world steps,
// the ecology updates and the engine is called, as an owner would. A few
// chunks near the start are disturbed on the way out and must be back when
// the walk closes.
void walk(benchmark::State& state)
{
    for (auto _ : state) {
        // Each iteration starts from a freshly built engine and world.
        EarthEngine engine;
        Physics physics;
        engine.initialize(physics);
        // frames = 48000 / argument. With 1 the whole 8000 m square is walked; with 40 the walk is
        // 1200 frames, which is 2000 m, the first leg only.
        std::uint64_t const frames = static_cast<std::uint64_t>(4.0 * side / speed / frame / static_cast<double>(state.range(0)));
        double passTime = 0.0, worst = 0.0, passCpu = 0.0, stepTime = 0.0, ecologyTime = 0.0;
        std::uint64_t passes = 0, generated = 0;
        std::uint64_t maxLoaded = 0, maxPieces = 0, maxBonds = 0, maxSaved = 0, maxSavedPieces = 0;
        std::size_t maxBytes = 0;
        bool nearKept = true;
        std::vector<std::uint64_t> disturbed;
        // Distances in metres at which a disturbance is tried, once each. A try under a chunk with
        // no intact internal bond records nothing.
        double const disturbAt[] = {20.0, 150.0, 300.0};
        std::size_t nextDisturb = 0;
        for (std::uint64_t f = 0; f < frames; ++f) {
            double const walked = speed * frame * static_cast<double>(f);
            Vec3 at, dir;
            onSquare(walked, at, dir);
            Vec3 const viewer = onGround(engine, at);
            // At most one try is made per frame; at 1/6 m per frame, each distance is reached on a
            // frame of its own.
            if (nextDisturb < std::size(disturbAt) && walked >= disturbAt[nextDisturb]) {
                if (std::uint64_t const owner = disturb(engine, physics, viewer); owner != 0)
                    disturbed.push_back(owner);
                ++nextDisturb;
            }
            // The physics step and the ecology update are timed separately from the engine call,
            // and each is summed over all frames.
            auto const s0 = std::chrono::steady_clock::now();
            physics.step(frame);
            auto const s1 = std::chrono::steady_clock::now();
            engine.ecology.update(physics, engine.model, viewer, physics.gravity, frame, 1.0);
            auto const s2 = std::chrono::steady_clock::now();
            // Kept 10 s ahead of the physics clock on every frame, before the engine runs.
            physics.motionDeadline = physics.time + 10.0;
            stepTime += std::chrono::duration<double, std::micro>(s1 - s0).count();
            ecologyTime += std::chrono::duration<double, std::micro>(s2 - s1).count();

            double const cpu0 = cpuSeconds();
            auto const t0 = std::chrono::steady_clock::now();
            // The timer is read before update. If it held at most one frame, the countdown ran out
            // this frame and a pass is counted. Example: 0.01 − 1/60 < 0 counts as a pass, while
            // 0.05 − 1/60 > 0 does not; the negated test also counts a NaN timer.
            double const timerBefore = engine.timer;
            engine.update(physics, viewer, dir, frame);
            auto const t1 = std::chrono::steady_clock::now();
            double const cpu1 = cpuSeconds();
            if (!(timerBefore - frame > 0.0)) { // a pass ran
                double const us = std::chrono::duration<double, std::micro>(t1 - t0).count();
                passTime += us;
                worst = std::max(worst, us);
                passCpu += cpu1 - cpu0;
                ++passes;
                generated += engine.loadedThisPass;
                // Near cells are checked only on passes after the first 30 m walked; a single miss
                // keeps nearKept false for the rest of the walk.
                if (walked > 30.0)
                    nearKept = nearKept && nearCellsLoaded(engine, viewer);
                // Peak values are sampled only on pass frames.
                maxLoaded = std::max<std::uint64_t>(maxLoaded, engine.chunks.size());
                maxPieces = std::max<std::uint64_t>(maxPieces, physics.pieces.size());
                maxBonds = std::max<std::uint64_t>(maxBonds, physics.bonds.size());
                maxSaved = std::max<std::uint64_t>(maxSaved, engine.savedChunks.size());
                maxSavedPieces = std::max<std::uint64_t>(maxSavedPieces, engine.savedPieces);
                // Memory peak: world, saved chunks, overview capacity and ecology, all computed by
                // the estimates above.
                maxBytes = std::max(maxBytes, bytesOfWorld(physics) + bytesOfSaved(engine) +
                                                  engine.overview.capacity() * sizeof(MatterPiece) +
                                                  bytesOfEcology(engine.ecology));
            }
        }
        // Back at the start: the disturbed chunks are loaded again under
        // their own ids.
        bool back = !disturbed.empty();
        // back starts false when nothing was disturbed, so the check fails unless at least one
        // bond was broken. Each disturbed owner must be both loaded and pinned.
        for (std::uint64_t owner : disturbed)
            back = back && engine.chunks.contains(owner) && engine.chunks.at(owner).pinned;

        // Pass time is averaged over counted passes; step time and ecology time are averaged over
        // all frames.
        state.counters["pass_us_mean"] = passTime / static_cast<double>(passes);
        state.counters["step_us_mean"] = stepTime / static_cast<double>(frames);
        state.counters["ecology_us_mean"] = ecologyTime / static_cast<double>(frames);
        state.counters["pass_us_worst"] = worst;
        state.counters["chunks_per_cpu_s"] = static_cast<double>(generated) / passCpu;
        state.counters["chunks_generated"] = static_cast<double>(generated);
        state.counters["loaded_max"] = static_cast<double>(maxLoaded);
        state.counters["loaded_end"] = static_cast<double>(engine.chunks.size());
        state.counters["pinned_end"] = static_cast<double>(engine.pinnedChunks());
        state.counters["pieces_max"] = static_cast<double>(maxPieces);
        state.counters["bonds_max"] = static_cast<double>(maxBonds);
        state.counters["saved_max"] = static_cast<double>(maxSaved);
        state.counters["saved_pieces_max"] = static_cast<double>(maxSavedPieces);
        state.counters["evicted"] = static_cast<double>(engine.evictedChunks);
        state.counters["organisms_end"] = static_cast<double>(engine.ecology.organisms.size());
        state.counters["MB_max"] = static_cast<double>(maxBytes) / 1e6;
        state.counters["MB_world_end"] = static_cast<double>(bytesOfWorld(physics)) / 1e6;
        state.counters["MB_saved_end"] = static_cast<double>(bytesOfSaved(engine)) / 1e6;
        state.counters["MB_overview_end"] =
            static_cast<double>(engine.overview.capacity() * sizeof(MatterPiece)) / 1e6;
        state.counters["MB_ecology_end"] = static_cast<double>(bytesOfEcology(engine.ecology)) / 1e6;
        state.counters["near_cells_kept"] = nearKept ? 1.0 : 0.0;
        state.counters["disturbed"] = static_cast<double>(disturbed.size());
        state.counters["disturbed_back"] = back ? 1.0 : 0.0;
        // Marks the run as failed with this message.
        if (!back || !nearKept)
            state.SkipWithError("a disturbed chunk did not come back or a near cell was missing");
    }
}
// One iteration each, for the full walk (argument 1) and the shortened one (argument 40).
BENCHMARK(walk)->Arg(1)->Arg(40)->Iterations(1)->Unit(benchmark::kSecond);

// Generation at full tilt: passes back to back, the viewer 50 m further
// round the square each time, nothing else running.
void backToBack(benchmark::State& state)
{
    for (auto _ : state) {
        EarthEngine engine;
        Physics physics;
        engine.initialize(physics);
        std::uint64_t generated = 0, passes = 0;
        double worst = 0.0, total = 0.0;
        // The CPU time covers the whole loop, including onSquare and onGround, not only update.
        double const cpu0 = cpuSeconds();
        // walked takes the values 0, 50, …, 7950: 160 passes, one per position.
        for (double walked = 0.0; walked < 4.0 * side; walked += 50.0) {
            Vec3 at, dir;
            onSquare(walked, at, dir);
            auto const t0 = std::chrono::steady_clock::now();
            // Elapsed time is 0 here, unlike walk, which passes one frame.
            engine.update(physics, onGround(engine, at), dir, 0.0);
            double const us =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            worst = std::max(worst, us);
            total += us;
            generated += engine.loadedThisPass;
            ++passes;
        }
        double const cpu = cpuSeconds() - cpu0;
        state.counters["chunks_per_cpu_s"] = static_cast<double>(generated) / cpu;
        state.counters["pass_us_mean"] = total / static_cast<double>(passes);
        state.counters["pass_us_worst"] = worst;
        state.counters["passes"] = static_cast<double>(passes);
    }
}
BENCHMARK(backToBack)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
