/*
 * Streams terrain around a viewer in square cells, one chunk per owner id. A pass runs at most
 * every passPeriod seconds. It pins chunks whose pieces were disturbed and drops chunks that are
 * out of range, keeping copies of the pinned ones within a piece and chunk budget. It then
 * restores saved chunks the viewer returns to, rebuilds the landmark chunk from its baseline copy,
 * generates up to chunksPerPass new cells nearest first, and bonds the new pieces. initialize must
 * run first, since it hands every existing piece to the landmark chunk and records baseline.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "terrain/chunk_store.h"
#include "terrain/earth_engine.h"
#include "physics/physics.h"

namespace vesk {

namespace {

constexpr double chunkSize = 64.0;
constexpr double passPeriod = 0.1;        // seconds between passes
// Unloading only past 640 while loading reaches 384 leaves a band where a chunk neither loads nor
// unloads, so a viewer pacing near the edge does not churn it each pass.
constexpr double unloadRange = 640.0;
constexpr double landmarkUnloadRange = 2600.0;
constexpr double restoreRange = 384.0;
constexpr double landmarkRange = 2300.0;
constexpr double loadRange = 384.0;
constexpr double aroundRange = 160.0;     // loaded whatever the view direction
constexpr double viewCone = 0.25;         // cosine of the cone's half angle
// Six cells of 64 on each side make 384, the load range, so the search covers 13 by 13 cells.
constexpr std::int32_t searchReach = 6;   // cells on each side of the viewer's
constexpr std::uint64_t chunksPerPass = 2;
constexpr std::uint64_t savedChunkLimit = 160;
constexpr std::uint64_t savedPieceLimit = 24000;
// A viewer with y below this is on the far side, and cell keys, surface heights and generation all
// use that side.
constexpr double farSideBelow = -6371000.0;
// No column of the planet reaches past this; beyond it (and for a viewer
// that is not finite) the cell numbers could not even be formed.
constexpr double searchLimit = 6372000.0;

// Ids held outside the world lose their meaning at compaction: the
// ecology's bonds to matter pieces go first, the rest keep their order.
void compact(Physics& physics, Ecology& ecology)
{
    std::erase_if(ecology.bonds, [](BioBond const& bond) { return bond.toMatter; });
    physics.compactHistory();
}

} // namespace

// Resets every streaming structure and compacts. It then gives every existing piece to the
// landmark chunk, anchored at the ground level, and keeps a copy of those pieces in baseline for
// each later rebuild of the landmark.
void EarthEngine::initialize(Physics& physics)
{
    chunks.clear();
    savedChunks.clear();
    chunkOwners.clear();
    savedPieces = 0;
    evictedChunks = 0;
    passFlag = false;
    // Owner ids for generated chunks start here and go up by one per chunk until the next
    // initialize.
    nextOwner = 2;
    timer = 0.0;
    compact(physics, ecology);
    for (MatterPiece& piece : physics.pieces) {
        piece.owner = landmarkOwner;
        piece.anchorHeight = physics.groundLevel;
    }
    baseline = physics.pieces;
    chunks[landmarkOwner] = Chunk{};
}

std::uint64_t EarthEngine::pinnedChunks() const
{
    return static_cast<std::uint64_t>(
        std::count_if(chunks.begin(), chunks.end(), [](auto const& entry) { return entry.second.pinned; }));
}

// Counts timer down by dt and runs a pass only when it runs out. From 0.1 with dt 0.016, six calls
// bring it to 0.004, and the seventh runs a pass and sets it back to 0.1, dropping the overshoot.
// A dt of zero, a negative dt or NaN runs a pass at once.
void EarthEngine::update(Physics& physics, Vec3 viewer, Vec3 viewDir, double dt)
{
    loadedThisPass = 0;
    double const t = timer - dt;
    if (t > 0.0 && dt > 0.0) {
        timer = t;
        return;
    }
    passFlag = false;
    timer = passPeriod;

    updateOverview(viewer, viewDir);

    // Pinning. Pieces of one chunk mostly sit together in the world, so the
    // last chunk looked up is tried first.
    auto lastChunk = chunks.end();
    auto const chunkOf = [this, &lastChunk](std::uint64_t owner) {
        if (lastChunk == chunks.end() || lastChunk->first != owner)
            lastChunk = chunks.find(owner);
        return lastChunk;
    };
    for (MatterPiece const& piece : physics.pieces) {
        // A piece pins its chunk unless it is alive, of generation 0, supported and never touched;
        // because the test is negated, a NaN touchedAt counts as untouched.
        if (piece.alive && piece.generation == 0 && piece.supported && !(piece.touchedAt > 0.0))
            continue;
        if (auto const chunk = chunkOf(piece.owner); chunk != chunks.end())
            chunk->second.pinned = true;
    }
    for (Bond const& bond : physics.bonds) {
        if (bond.intact)
            continue;
        for (std::uint32_t id : {bond.first, bond.second})
            if (id >= 1 && id <= physics.pieces.size())
                if (auto const chunk = chunkOf(physics.pieces[id - 1].owner); chunk != chunks.end())
                    chunk->second.pinned = true;
    }

    // Unloading.
    std::vector<std::uint64_t> leaving;
    // leaving follows the iteration order of chunks, and the binary searches below need it in
    // ascending order.
    for (auto const& [owner, chunk] : chunks) {
        double const range = owner == landmarkOwner ? landmarkUnloadRange : unloadRange;
        if (length(chunk.center - viewer) > range)
            leaving.push_back(owner);
    }
    if (!leaving.empty()) {
        std::vector<std::uint64_t> pinned;
        for (std::uint64_t owner : leaving)
            if (chunks.at(owner).pinned)
                pinned.push_back(owner);
        // Only pinned chunks are saved; unpinned ones are simply dropped and, with their cell key
        // erased below, become candidates to be generated again.
        std::vector<SavedChunk> saved(pinned.size());
        saveChunks(physics, pinned, saved);
        for (std::size_t k = 0; k < pinned.size(); ++k) {
            Chunk const& chunk = chunks.at(pinned[k]);
            SavedChunk& copy = saved[k];
            copy.center = chunk.center;
            copy.pinned = chunk.pinned;
            copy.savedAt = physics.time;
            for (auto const& [key, owner] : chunkOwners)
                if (owner == pinned[k])
                    copy.key = key;
            savedPieces += copy.pieces.size();
            // An owner id is never handed out twice, so nothing should be
            // replaced; should it be, the count stays the sum all the same.
            if (auto const old = savedChunks.find(pinned[k]); old != savedChunks.end()) {
                savedPieces -= old->second.pieces.size();
                old->second = std::move(copy);
            } else {
                savedChunks.emplace(pinned[k], std::move(copy));
            }
        }
        // Evicts from the front of savedChunks until both caps hold; an evicted chunk's changes
        // are lost, and evictedChunks counts it.
        while (savedPieces > savedPieceLimit || savedChunks.size() > savedChunkLimit) {
            auto const oldest = savedChunks.begin();
            savedPieces -= oldest->second.pieces.size();
            savedChunks.erase(oldest);
            ++evictedChunks;
        }
        for (MatterPiece& piece : physics.pieces)
            if (std::binary_search(leaving.begin(), leaving.end(), piece.owner))
                piece.alive = false;
        for (std::uint64_t owner : leaving)
            chunks.erase(owner);
        std::erase_if(chunkOwners, [&leaving](auto const& entry) {
            return std::binary_search(leaving.begin(), leaving.end(), entry.second);
        });
        compact(physics, ecology);
    }

    // Restoring.
    bool restored = false;
    // Runs before the candidate search, with the same 384 range and the same center the chunk got
    // when generated, so a saved cell comes back and takes its key before it could be generated
    // anew.
    for (auto it = savedChunks.begin(); it != savedChunks.end();) {
        std::uint64_t const owner = it->first;
        SavedChunk const& saved = it->second;
        double const range = owner == landmarkOwner ? landmarkRange : restoreRange;
        if (!(length(saved.center - viewer) <= range)) {
            ++it;
            continue;
        }
        restoreChunk(physics, saved);
        chunks[owner] = Chunk{saved.center, saved.pinned};
        if (owner != landmarkOwner) {
            chunkOwners[saved.key] = owner;
            ecology.populate(saved.key.x, saved.key.z, saved.key.farSide, owner, saved.pieces, model);
        }
        savedPieces -= saved.pieces.size();
        it = savedChunks.erase(it);
        restored = true;
    }
    if (restored)
        physics.refreshTopology();

    // Restored pieces lie below this mark, so the bonding at the end covers only the landmark
    // rebuild and the new chunks.
    std::size_t const before = physics.pieces.size();

    // The landmark chunk, rebuilt from its pristine copy.
    if (!chunks.contains(landmarkOwner) && length(viewer) < landmarkRange) {
        // The rebuild range is measured from the origin, not from a chunk center; if restoring
        // above brought the landmark back, chunks already holds it and nothing is rebuilt.
        for (MatterPiece piece : baseline) {
            piece.assembly = -1;
            piece.touchedAt = 0.0;
            physics.add(piece);
        }
        chunks[landmarkOwner] = Chunk{};
    }

    // Candidates: cells near the viewer, and ahead of it farther out.
    struct Candidate {
        std::int32_t cx = 0;
        std::int32_t cz = 0;
        double distance = 0.0;
        Vec3 center;
    };
    std::vector<Candidate> candidates;
    bool const farSide = viewer.y < farSideBelow;
    // The bound keeps the cell cast defined: 6372000 / 64 is about 99562, well inside int32, while
    // an infinite or far larger coordinate would not fit.
    bool const searchable = std::isfinite(viewer.x) && std::isfinite(viewer.z) &&
                            std::abs(viewer.x) <= searchLimit && std::abs(viewer.z) <= searchLimit;
    if (searchable) {
        auto const c = static_cast<std::int32_t>(std::floor(viewer.x / chunkSize));
        auto const r = static_cast<std::int32_t>(std::floor(viewer.z / chunkSize));
        for (std::int32_t z = r - searchReach; z <= r + searchReach; ++z) {
            for (std::int32_t x = c - searchReach; x <= c + searchReach; ++x) {
                if (chunkOwners.contains(ChunkKey{x, z, farSide}))
                    continue;
                double const X = (x + 0.5) * chunkSize;
                double const Z = (z + 0.5) * chunkSize;
                double const h = model.surface(X, Z, farSide);
                if (!std::isfinite(h))
                    continue;
                Vec3 const center{X, h, Z};
                Vec3 const offset = center - viewer;
                double const d = length(offset);
                if (!(d <= loadRange))
                    continue;
                // Within 160 any direction qualifies, which also keeps a d of 0 away from the
                // division. Farther out, the unit offset must lie in the cone, its dot with
                // viewDir at least 0.25 when viewDir has unit length.
                if (d <= aroundRange || dot(offset / d, viewDir) >= viewCone)
                    candidates.push_back({x, z, d, center});
            }
        }
    }
    // Ties on distance fall to cx and then cz, so which cells win the two slots does not depend on
    // the order of the search.
    std::sort(candidates.begin(), candidates.end(), [](Candidate const& a, Candidate const& b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        if (a.cx != b.cx)
            return a.cx < b.cx;
        return a.cz < b.cz;
    });

    // Generation, nearest first.
    for (Candidate const& candidate : candidates) {
        if (loadedThisPass >= chunksPerPass)
            break;
        std::vector<MatterPiece> pieces = generate(candidate.cx, candidate.cz, farSide);
        std::uint64_t const owner = nextOwner++;
        // Pieces below this index existed before this chunk, so the scan below sees the landmark
        // and earlier chunks, never this chunk's own pieces.
        std::size_t const landmarkEnd = physics.pieces.size();
        for (MatterPiece piece : pieces) {
            piece.owner = owner;
            piece.touchedAt = 0.0;
            physics.add(piece);
        }
        // Landmark pieces standing where near-side ground was left out are
        // part of what the ecology sees of this chunk.
        double const x0 = chunkSize * candidate.cx;
        double const z0 = chunkSize * candidate.cz;
        Vec3 const centre = candidate.center;
        if (!farSide && reservedMin.x < centre.x && centre.x < reservedMax.x && reservedMin.z < centre.z &&
            centre.z < reservedMax.z) {
            for (std::size_t i = 0; i < landmarkEnd; ++i) {
                MatterPiece const& piece = physics.pieces[i];
                // Half-open bounds give a piece on a shared edge to one cell only; matches go into
                // the local list for the ecology, not into physics again.
                if (piece.alive && piece.owner == landmarkOwner && x0 <= piece.center.x &&
                    piece.center.x < x0 + chunkSize && z0 <= piece.center.z && piece.center.z < z0 + chunkSize)
                    pieces.push_back(piece);
            }
        }
        ecology.populate(candidate.cx, candidate.cz, farSide, owner, pieces, model);
        chunkOwners[ChunkKey{candidate.cx, candidate.cz, farSide}] = owner;
        chunks[owner] = Chunk{candidate.center, false};
        ++loadedThisPass;
    }

    // Bonding of everything added since the restoring.
    if (physics.pieces.size() > before) {
        // connectNew takes the 1-based id of the first new piece: with 500 pieces before, it gets
        // 501.
        physics.connectNew(static_cast<std::uint32_t>(before + 1));
        if (std::any_of(physics.bonds.begin(), physics.bonds.end(), [](Bond const& b) { return !b.intact; }))
            compact(physics, ecology);
    }
}

} // namespace vesk
