/*
 * Drives EarthEngine::update over a Physics world to check chunk streaming: the pass timer, which
 * 64 m cells load and in what order, dropping or saving chunks by distance, restoring a disturbed
 * chunk with its bonds and organisms, evicting saved chunks past limits, the landmark chunk,
 * ecology patches and compaction, and rejecting bad viewer positions. Each test builds a Stream,
 * which copies one shared prototype engine and owns its own Physics. Pieces meant as landmark must
 * be added before start(), which runs initialize and must precede any pass. pass() calls update
 * with dt 0, which the timer test shows always runs a pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "terrain/earth_engine.h"
#include "physics/physics.h"

namespace vesk {
namespace {

// Default view direction for passes, along +x.
constexpr Vec3 east{1.0, 0.0, 0.0};

// The planet model takes a while to build under the sanitizers: every test
// copies one engine.
EarthEngine const& prototype()
{
    // Built on the first call only; every later call returns the same instance, and the tests copy
    // it instead of building their own.
    static EarthEngine const built;
    return built;
}

// Centre of a 64 m cell on the ground the model reports there; for example cell (0, 0) gives x = z
// = 32 and cell (-1, 0) gives x = -32.
Vec3 cellCenter(EarthEngine const& engine, std::int32_t cx, std::int32_t cz)
{
    double const x = (cx + 0.5) * 64.0;
    double const z = (cz + 0.5) * 64.0;
    return {x, engine.model.surface(x, z, false), z};
}

// An engine initialized over `physics` (empty unless the test filled it).
struct Stream {
    // A copy, so each Stream starts from an unmodified prototype and changes made by one test
    // never reach another.
    EarthEngine engine = prototype();
    Physics physics;

    // Tests that pre-fill physics do it before this call, so initialize sees those pieces.
    void start() { engine.initialize(physics); }
    void pass(Vec3 viewer, Vec3 dir = east) { engine.update(physics, viewer, dir, 0.0); }
    // Passes until nothing more loads here.
    void settle(Vec3 viewer, Vec3 dir = east)
    {
        // A do-while, so at least one pass runs even when nothing is left to load; it ends on the
        // first pass that loads no chunk.
        do
            pass(viewer, dir);
        while (engine.loadedThisPass > 0);
    }
    // 0 means no near-side chunk is loaded at that cell; owner ids start at 2 in these tests, so 0
    // never names a real chunk.
    std::uint64_t ownerOf(std::int32_t cx, std::int32_t cz) const
    {
        auto const it = engine.chunkOwners.find({cx, cz, false});
        return it == engine.chunkOwners.end() ? 0 : it->second;
    }
    // Only live pieces count, so dead slots that compaction has not yet removed are skipped.
    std::vector<MatterPiece> piecesOf(std::uint64_t owner) const
    {
        std::vector<MatterPiece> out;
        for (MatterPiece const& p : physics.pieces)
            if (p.alive && p.owner == owner)
                out.push_back(p);
        return out;
    }
};

// The expected pattern shows the timer starts expired, two 0.05 s steps together reach the next
// pass, 0.09 s alone does not but 0.02 s more does, and a dt of 0 or less runs a pass at once.
TEST(Streaming, TimerRunsAPassWhenItRunsOutOrDtIsNotPositive)
{
    Stream s;
    s.start();
    // Nothing is pinned before any chunk has been disturbed.
    EXPECT_EQ(s.engine.pinnedChunks(), 0u);
    Vec3 const viewer = cellCenter(s.engine, 0, 0);
    // dt, then whether that call ran a pass (a pass here always loads).
    struct Call {
        double dt;
        bool pass;
    };
    Call const calls[] = {{0.05, true}, {0.05, false}, {0.05, true}, {0.02, false}, {0.0, true},
                          {-1.0, true}, {0.09, false}, {0.02, true}};
    for (Call const& c : calls) {
        s.engine.update(s.physics, viewer, east, c.dt);
        // From a fresh start with many cells missing, every pass that runs loads exactly two
        // chunks.
        EXPECT_EQ(s.engine.loadedThisPass, c.pass ? 2u : 0u) << "dt " << c.dt;
    }
}

TEST(Streaming, StillViewerGetsTwoChunksPerPassNearestFirstWithinTheViewCone)
{
    Stream s;
    s.start();
    // Eye height above the centre of cell (0, 0), looking toward -z.
    Vec3 const viewer = cellCenter(s.engine, 0, 0) + Vec3{0.0, 1.7, 0.0};
    Vec3 const dir{0.0, 0.0, -1.0};
    std::vector<std::uint64_t> perPass;
    do {
        s.pass(viewer, dir);
        perPass.push_back(s.engine.loadedThisPass);
    } while (s.engine.loadedThisPass > 0);
    // The last two entries are skipped: the final loading pass may load a single leftover chunk,
    // and the pass that ends the loop loads none.
    for (std::size_t k = 0; k + 2 < perPass.size(); ++k)
        EXPECT_EQ(perPass[k], 2u);

    // What should be there: the 13 by 13 cells around the viewer within
    // 160 m, or within 384 m and the cone.
    std::set<std::pair<std::int32_t, std::int32_t>> expected;
    // Cell centres 6 cells out lie 384 m away along an axis, so this 13 by 13 block holds every
    // cell that can qualify; a dot product of 0.25 means within about 75.5 degrees of dir.
    for (std::int32_t z = -6; z <= 6; ++z) {
        for (std::int32_t x = -6; x <= 6; ++x) {
            Vec3 const c = cellCenter(s.engine, x, z);
            double const d = length(c - viewer);
            if (d <= 384.0 && (d <= 160.0 || dot((c - viewer) / d, dir) >= 0.25))
                expected.insert({x, z});
        }
    }
    std::set<std::pair<std::int32_t, std::int32_t>> loaded;
    double last = 0.0;
    // Owners are issued 2, 3, 4, ... in load order; chunkOwners is ordered by key, so byOwner
    // re-sorts the chunks by id.
    std::uint64_t nextId = 2;
    // Owner ids in order of generation, nearest first.
    std::map<std::uint64_t, EarthEngine::ChunkKey> byOwner;
    for (auto const& [key, owner] : s.engine.chunkOwners) {
        loaded.insert({key.x, key.z});
        byOwner[owner] = key;
    }
    // Consecutive ids with non-decreasing distance prove nearest-first loading; beyond 160 m only
    // cone cells load, and with dir toward -z those lie at negative z.
    for (auto const& [owner, key] : byOwner) {
        EXPECT_EQ(owner, nextId++);
        double const d = length(s.engine.chunks.at(owner).center - viewer);
        EXPECT_GE(d, last);
        last = d;
        if (d > 160.0) {
            EXPECT_LT(key.z, 0) << "behind the viewer beyond 160 m";
        }
    }
    EXPECT_EQ(loaded, expected);
    // Measured flat, the 160 m disc holds 21 cell centres (offsets with dx squared plus dz squared
    // at most 6.25), so more than 21 means cone cells loaded too.
    EXPECT_GT(expected.size(), 21u); // the disc of 160 m and some of the cone
}

TEST(Streaming, UntouchedChunkIsDroppedBeyond640MetresAndComesBackUnderANewOwner)
{
    Stream s;
    s.start();
    Vec3 const home = cellCenter(s.engine, 0, 0);
    // Loads everything around home so cell (0, 0) has an owner.
    s.settle(home);
    std::uint64_t const first = s.ownerOf(0, 0);
    ASSERT_NE(first, 0u);
    // Untouched, the chunk is not pinned, which is why it is later dropped rather than saved.
    ASSERT_FALSE(s.engine.chunks.at(first).pinned);

    // Moving 640 m along x puts the viewer exactly 640 m from the chunk centre, which is the last
    // distance at which it stays loaded.
    s.pass(home + Vec3{640.0, 0.0, 0.0});
    EXPECT_EQ(s.ownerOf(0, 0), first) << "at 640 m it stays";
    s.pass(home + Vec3{641.0, 0.0, 0.0});
    EXPECT_EQ(s.ownerOf(0, 0), 0u);
    // Dropped outright: neither loaded nor saved, and its pieces are gone from physics.
    EXPECT_FALSE(s.engine.chunks.contains(first));
    EXPECT_FALSE(s.engine.savedChunks.contains(first));
    EXPECT_TRUE(s.piecesOf(first).empty());

    s.pass(home);
    std::uint64_t const again = s.ownerOf(0, 0);
    // Regenerated under a newer owner id, with as many pieces as generate gives for that cell.
    EXPECT_GT(again, first);
    EXPECT_EQ(s.piecesOf(again).size(), s.engine.generate(0, 0, false).size());
}

// A chunk with a broken bond, a knocked loose piece and a split one, plus
// the organisms of its patch, taken 1 km away (beyond the chunk's 640 m and
// the patch's 704 m) and brought back.
class NothingLost : public testing::TestWithParam<bool> {};

TEST_P(NothingLost, DisturbedChunkComesBackAsItWasLeft)
{
    // Whether physics is frozen while the chunk is away; restored velocities depend on it.
    bool const freezeMeanwhile = GetParam();
    Stream s;
    s.start();
    Vec3 const home = cellCenter(s.engine, 0, 0);
    s.settle(home);
    Vec3 const gravity = s.physics.gravity;
    s.engine.ecology.update(s.physics, s.engine.model, home, gravity, 0.1, 1.0);

    // The chunk to disturb: the first one that has a bond between two of its
    // own pieces.
    std::uint64_t owner = 0;
    // Takes the first chunk, in key order, with a bond between two of its own pieces. Piece ids
    // are 1-based, so piece id n sits at pieces[n - 1].
    EarthEngine::ChunkKey key;
    for (auto const& [k, o] : s.engine.chunkOwners) {
        for (Bond const& b : s.physics.bonds)
            if (s.physics.pieces[b.first - 1].owner == o && s.physics.pieces[b.second - 1].owner == o) {
                owner = o;
                key = k;
                break;
            }
        if (owner != 0)
            break;
    }
    ASSERT_NE(owner, 0u);
    // The inner break above leaves only the inner loop, so the bond is found again here with the
    // same predicate to get its index.
    std::size_t const bondIndex = static_cast<std::size_t>(std::find_if(s.physics.bonds.begin(), s.physics.bonds.end(),
        [&](Bond const& b) { return s.physics.pieces[b.first - 1].owner == owner && s.physics.pieces[b.second - 1].owner == owner; }) -
        s.physics.bonds.begin());
    std::uint32_t const brokenA = s.physics.bonds[bondIndex].first;
    std::uint32_t const brokenB = s.physics.bonds[bondIndex].second;
    // Broken in place; refreshTopology below records the pair in brokenPairs, which the assert
    // checks.
    s.physics.bonds[bondIndex].intact = false;
    std::vector<std::uint32_t> own;
    for (MatterPiece const& p : s.physics.pieces)
        if (p.owner == owner)
            own.push_back(p.id);
    // At least three pieces ensure the first and last pieces, edited differently below, are not
    // the same piece.
    ASSERT_GE(own.size(), 3u);
    // Knocked: the last piece moves, spins and is stamped.
    MatterPiece& knocked = s.physics.pieces[own.back() - 1];
    knocked.anchored = false;
    knocked.center = knocked.center + Vec3{0.25, 3.0, -0.5};
    knocked.velocity = {1.0, 2.0, 3.0};
    knocked.angularVelocity = {0.1, 0.2, 0.3};
    knocked.touchedAt = 2.5;
    knocked.color = {0.9, 0.1, 0.5};
    // Split: the first piece halves along x and a fragment joins the chunk.
    MatterPiece& parent = s.physics.pieces[own.front() - 1];
    parent.generation = 1;
    parent.halfExtents.x *= 0.5;
    parent.stress = 1234.5;
    MatterPiece fragment = parent;
    // Centres one full new width apart, so the halved parent and the fragment sit side by side; a
    // half extent of 2 halved to 1 puts the fragment 2 m along x.
    fragment.center.x += 2.0 * parent.halfExtents.x;
    fragment.touchedAt = -1.0;
    s.physics.add(fragment);
    s.physics.refreshTopology();
    ASSERT_TRUE(s.physics.brokenPairs.contains(pairKey(brokenA, brokenB)));

    // A tree of the patch beside what populate made.
    Ecology& eco = s.engine.ecology;
    // The tree's origin is the chunk's owner, so it belongs to that chunk's patch and must travel
    // with it.
    eco.add(LifeKind::Tree, home + Vec3{3.0, 0.0, 3.0}, owner, 77, eco.profile(s.engine.model, home), 0.0);
    eco.update(s.physics, s.engine.model, home, gravity, 0.1, 1.0);
    std::vector<Organism> organisms;
    for (Organism const& o : eco.organisms)
        if (o.alive && o.origin == owner)
            organisms.push_back(o);
    ASSERT_FALSE(organisms.empty());

    // What the chunk holds now.
    std::vector<MatterPiece> pieces = s.piecesOf(owner);
    // Later used to turn world ids into the chunk-local ids a saved chunk uses.
    std::map<std::uint32_t, std::uint32_t> position; // world id -> index in `pieces`
    for (std::size_t k = 0; k < pieces.size(); ++k)
        position[pieces[k].id] = static_cast<std::uint32_t>(k);
    std::vector<Bond> bonds;
    // Only intact bonds with both ends in this chunk are expected in the save.
    for (Bond const& b : s.physics.bonds)
        if (b.intact && position.contains(b.first) && position.contains(b.second))
            bonds.push_back(b);
    ASSERT_FALSE(bonds.empty());

    // A pass after the edits pins the chunk; pinned chunks are saved when they unload instead of
    // being dropped.
    s.pass(home); // pins it
    EXPECT_TRUE(s.engine.chunks.at(owner).pinned);
    EXPECT_EQ(s.engine.pinnedChunks(), 1u);

    // 1000 m is beyond both the chunk's 640 m and the patch's 704 m, so both unload.
    Vec3 const away = home + Vec3{1000.0, 0.0, 0.0};
    s.pass(away);
    eco.update(s.physics, s.engine.model, away, gravity, 0.1, 1.0);
    ASSERT_TRUE(s.engine.savedChunks.contains(owner));
    EXPECT_FALSE(s.engine.chunks.contains(owner));
    EXPECT_FALSE(eco.patches.contains(PatchKey{key.x, key.z, key.farSide}));
    EXPECT_TRUE(eco.archives.contains(PatchKey{key.x, key.z, key.farSide}));
    {
        EarthEngine::SavedChunk const& saved = s.engine.savedChunks.at(owner);
        EXPECT_TRUE(saved.key == key);
        EXPECT_EQ(s.engine.savedPieces, saved.pieces.size());
        ASSERT_EQ(saved.pieces.size(), pieces.size());
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            // Saved pieces are renumbered 1..n in their order in physics, and assembly is cleared
            // to -1.
            EXPECT_EQ(saved.pieces[k].id, k + 1);
            EXPECT_EQ(saved.pieces[k].stress, pieces[k].stress);
            EXPECT_EQ(saved.pieces[k].assembly, -1);
        }
        EXPECT_EQ(saved.bonds.size(), bonds.size());
        ASSERT_EQ(saved.brokenPairs.size(), 1u);
        // The broken pair is stored in local ids: position plus one, matching the renumbering.
        EXPECT_EQ(saved.brokenPairs[0], pairKey(position[brokenA] + 1, position[brokenB] + 1));
    }

    // Up above the chunk: most of what was loaded out there unloads, and
    // nothing comes back yet.
    s.pass(home + Vec3{0.0, 500.0, 0.0});
    // Still unloaded while the viewer is 500 m straight above it.
    EXPECT_FALSE(s.engine.chunks.contains(owner));
    if (freezeMeanwhile) {
        // Setting the deadline to now and refreshing makes the world freeze, and the later
        // deadline is set only afterwards; the restored pieces then come back asleep with zero
        // velocity.
        s.physics.motionDeadline = s.physics.time;
        s.physics.refreshTopology();
        s.physics.motionDeadline = s.physics.time + 10.0;
    }
    // A dead piece the world still holds: ids come after it.
    MatterPiece dead;
    // A piece far from everything, killed once added; its slot stays, so restored ids begin after
    // it.
    dead.center = {5000.0, 0.0, 5000.0};
    dead.halfExtents = {1.0, 1.0, 1.0};
    s.physics.add(dead);
    s.physics.pieces.back().alive = false;
    std::size_t const base = s.physics.pieces.size();

    s.pass(home);
    eco.update(s.physics, s.engine.model, home, gravity, 0.1, 1.0);
    // No compaction has run, so the restored pieces start exactly at index base.
    ASSERT_FALSE(s.physics.pieces[base - 1].alive) << "no compaction since";
    EXPECT_EQ(s.ownerOf(key.x, key.z), owner);
    ASSERT_TRUE(s.engine.chunks.contains(owner));
    EXPECT_TRUE(s.engine.chunks.at(owner).pinned);
    EXPECT_FALSE(s.engine.savedChunks.contains(owner));
    EXPECT_EQ(s.engine.savedPieces, 0u);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        MatterPiece const& was = pieces[k];
        MatterPiece const& now = s.physics.pieces[base + k];
        // Restored pieces follow the dead slot with fresh ids; with base 500 the first comes back
        // as id 501.
        EXPECT_EQ(now.id, base + k + 1);
        EXPECT_EQ(now.owner, owner);
        EXPECT_TRUE(now.alive);
        EXPECT_EQ(now.center, was.center);
        EXPECT_EQ(now.halfExtents, was.halfExtents);
        EXPECT_EQ(now.orientation.w, was.orientation.w);
        EXPECT_EQ(now.color, was.color);
        EXPECT_EQ(now.anchored, was.anchored);
        EXPECT_EQ(now.generation, was.generation);
        EXPECT_EQ(now.touchedAt, was.touchedAt);
        if (freezeMeanwhile) {
            EXPECT_TRUE(now.asleep);
            EXPECT_EQ(now.velocity, (Vec3{0.0, 0.0, 0.0}));
            EXPECT_EQ(now.angularVelocity, (Vec3{0.0, 0.0, 0.0}));
        } else {
            EXPECT_EQ(now.velocity, was.velocity);
            EXPECT_EQ(now.angularVelocity, was.angularVelocity);
        }
    }
    // Old world id to new world id: base plus the piece's local index plus one.
    auto const mapped = [&](std::uint32_t worldId) { return static_cast<std::uint32_t>(base + position[worldId] + 1); };
    for (Bond const& b : bonds) {
        bool found = false;
        for (Bond const& now : s.physics.bonds)
            found = found || (now.first == mapped(b.first) && now.second == mapped(b.second) && now.area == b.area);
        EXPECT_TRUE(found) << b.first << "-" << b.second;
    }
    EXPECT_TRUE(s.physics.brokenPairs.contains(pairKey(mapped(brokenA), mapped(brokenB))));

    // The patch came back from its archive, under the same owner.
    PatchKey const patch{key.x, key.z, key.farSide};
    ASSERT_TRUE(eco.patches.contains(patch));
    // The patch returns from its archive under the chunk's owner id, not a new one.
    EXPECT_EQ(eco.patches.at(patch).id, owner);
    EXPECT_FALSE(eco.archives.contains(patch));
    for (Organism const& o : organisms) {
        auto const back = std::find_if(eco.organisms.begin(), eco.organisms.end(),
                                       [&](Organism const& n) { return n.id == o.id; });
        ASSERT_NE(back, eco.organisms.end()) << "organism " << o.id;
        EXPECT_EQ(back->origin, owner);
        EXPECT_EQ(back->kind, o.kind);
    }
}

// Names each instance after the parameter so failures show which case ran.
INSTANTIATE_TEST_SUITE_P(Streaming, NothingLost, testing::Bool(),
                         [](auto const& info) { return info.param ? "WorldFrozeMeanwhile" : "WorldKeptMoving"; });

// One loaded pinned chunk of `count` pieces far from the viewer at the
// origin, owner `owner`; unloading it saves it.
void farPinnedChunk(Stream& s, std::uint64_t owner, std::size_t count)
{
    // A pinned chunk centred 5000 m out in cell x 78, which spans 4992 to 5056 m.
    s.engine.chunks[owner] = EarthEngine::Chunk{{5000.0, 0.0, 0.0}, true};
    s.engine.chunkOwners[{78, 0, false}] = owner;
    for (std::size_t k = 0; k < count; ++k) {
        MatterPiece p;
        // Pieces 3 m apart with half extents of 1 leave a 1 m gap between neighbours.
        p.center = {5000.0 + 3.0 * static_cast<double>(k), 0.0, 0.0};
        p.halfExtents = {1.0, 1.0, 1.0};
        p.anchored = true;
        p.owner = owner;
        s.physics.add(p);
    }
}

// Only the number of pieces matters for eviction, so the pieces are default-constructed and the
// centre is arbitrary.
EarthEngine::SavedChunk savedOf(std::size_t count)
{
    EarthEngine::SavedChunk saved;
    saved.center = {-9000.0, 0.0, 0.0};
    saved.pieces.resize(count);
    return saved;
}

// The cases show a limit of 160 saved chunks and 24000 saved pieces. For two small ones go: 2 + 2
// + 23996 = 24000, plus 3 makes 24003; evicting owner 2 leaves 24001, still over, so owner 3 goes
// too, leaving 23999.
TEST(Streaming, EvictionDropsTheSmallestOwnerIdsPastTheLimits)
{
    struct Case {
        char const* name;
        std::vector<std::size_t> stored; // pieces of saved chunks under owners 2, 3, ...
        std::size_t unloaded;            // pieces of the chunk unloaded now
        std::size_t evicted;             // owners 2.. evicted
    };
    std::vector<Case> const cases = {
        {"160 saved, one more", std::vector<std::size_t>(160, 1), 1, 1},
        {"159 saved, one more", std::vector<std::size_t>(159, 1), 1, 0},
        {"24000 pieces, five more", {10, 23990}, 5, 1},
        {"24003 pieces, two small ones go", {2, 2, 23996}, 3, 2},
        {"23995 pieces, five more", {5, 23990}, 5, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Stream s;
        s.start();
        std::uint64_t owner = 2;
        for (std::size_t count : c.stored) {
            s.engine.savedChunks[owner++] = savedOf(count);
            // savedPieces is kept in step by hand because savedChunks is filled directly here.
            s.engine.savedPieces += count;
        }
        std::uint64_t const fresh = 1000;
        farPinnedChunk(s, fresh, c.unloaded);
        // The viewer at the origin is 5000 m from the pinned chunk, so this pass unloads and saves
        // it, then evicts.
        s.pass({0.0, 0.0, 0.0});
        EXPECT_EQ(s.engine.evictedChunks, c.evicted);
        ASSERT_TRUE(s.engine.savedChunks.contains(fresh));
        EXPECT_EQ(s.engine.savedChunks.at(fresh).pieces.size(), c.unloaded);
        // Eviction goes by smallest owner id, so the first remaining key is 2 plus the evicted
        // count, or the fresh chunk when all stored ones went.
        EXPECT_EQ(s.engine.savedChunks.begin()->first, c.evicted < c.stored.size() ? 2 + c.evicted : fresh);
        std::uint64_t sum = 0;
        for (auto const& [o, saved] : s.engine.savedChunks)
            sum += saved.pieces.size();
        EXPECT_EQ(s.engine.savedPieces, sum);
        EXPECT_LE(s.engine.savedChunks.size(), 160u);
        EXPECT_LE(s.engine.savedPieces, 24000u);
    }
}

// Runs once with the landmark untouched and once with one piece touched.
TEST(Streaming, LandmarkUnloadsBeyond2600AndReturnsWithin2300)
{
    for (bool touched : {false, true}) {
        SCOPED_TRACE(touched ? "touched" : "untouched");
        Stream s;
        MatterPiece p;
        p.halfExtents = {1.0, 1.0, 1.0};
        p.anchored = true;
        for (double x : {0.0, 2.0, 4.0}) {
            p.center = {x, -7.0, 0.0};
            s.physics.add(p);
        }
        // Pieces present at start become the landmark baseline, owned by landmarkOwner.
        s.start();
        ASSERT_EQ(s.engine.baseline.size(), 3u);
        for (MatterPiece const& b : s.engine.baseline) {
            EXPECT_EQ(b.owner, EarthEngine::landmarkOwner);
            EXPECT_EQ(b.anchorHeight, s.physics.groundLevel);
        }
        s.physics.refreshTopology();
        if (touched)
            s.physics.pieces[1].touchedAt = 3.0;
        // Viewer positions along x at height 0; whether the landmark chunk
        // is loaded after the pass there.
        struct Step {
            double x;
            bool loaded;
        };
        // At 2400 m, after unloading at 2601 m, it stays unloaded; it returns only at 2299 m,
        // inside 2300 m.
        Step const steps[] = {{0.0, true}, {2600.0, true}, {2601.0, false}, {2400.0, false}, {2299.0, true}};
        for (Step const& step : steps) {
            s.pass({step.x, 0.0, 0.0});
            EXPECT_EQ(s.engine.chunks.contains(EarthEngine::landmarkOwner), step.loaded) << step.x;
            EXPECT_EQ(s.piecesOf(EarthEngine::landmarkOwner).size(), step.loaded ? 3u : 0u) << step.x;
            if (step.x == 2601.0) {
                EXPECT_EQ(s.engine.savedChunks.contains(EarthEngine::landmarkOwner), touched);
            }
        }
        std::vector<MatterPiece> const back = s.piecesOf(EarthEngine::landmarkOwner);
        // An untouched landmark is rebuilt from the baseline, so the stamp reads 0.
        EXPECT_EQ(back[1].touchedAt, touched ? 3.0 : 0.0);
        EXPECT_EQ(s.engine.chunks.at(EarthEngine::landmarkOwner).pinned, touched);
        EXPECT_FALSE(s.engine.savedChunks.contains(EarthEngine::landmarkOwner));
        // Never a patch of its own.
        for (auto const& [key, patch] : s.engine.ecology.patches)
            EXPECT_NE(patch.id, EarthEngine::landmarkOwner);
    }
}

// The upper piece's centre is 2 m above the anchored one and both have half extents of 1, so their
// faces meet.
TEST(Streaming, RebuiltLandmarkBondsToItsNeighbours)
{
    Stream s;
    MatterPiece p;
    p.halfExtents = {1.0, 1.0, 1.0};
    p.anchored = true;
    p.center = {0.0, -7.0, 0.0};
    s.physics.add(p);
    p.anchored = false;
    p.center = {0.0, -5.0, 0.0};
    s.physics.add(p);
    s.start();
    // 3000 m unloads the landmark, and the origin lies within 2300 m, so it is rebuilt.
    s.pass({3000.0, 0.0, 0.0});
    s.pass({0.0, 0.0, 0.0});
    std::vector<MatterPiece> const back = s.piecesOf(EarthEngine::landmarkOwner);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(back[1].supported) << "bonded to the anchored piece below";
    EXPECT_EQ(back[1].assembly, -1);
}

TEST(Streaming, PopulationCoversGeneratedChunksAndLandmarkPiecesInTheReservedRectangle)
{
    Stream s;
    // A blue landmark piece in cell (0, 0), inside the reserved rectangle,
    // and one in cell (1, 0), outside it.
    MatterPiece water;
    // The water point is the top centre of the piece: centre y 1 plus half height 0.5 gives 1.5.
    water.halfExtents = {1.0, 0.5, 1.0};
    water.color = {0.1, 0.2, 0.8};
    water.anchored = true;
    water.center = {10.0, 1.0, 10.0};
    s.physics.add(water);
    water.center = {100.0, 1.0, 10.0};
    s.physics.add(water);
    // Covers x and z from -64 to 64, so cell (0, 0), spanning 0 to 64, is inside, and x = 100 in
    // cell (1, 0) is outside.
    s.engine.reservedMin = {-64.0, 0.0, -64.0};
    s.engine.reservedMax = {64.0, 0.0, 64.0};
    s.start();
    s.settle(cellCenter(s.engine, 0, 0));

    Ecology const& eco = s.engine.ecology;
    // Every loaded chunk has exactly one patch, with the chunk's owner as its id.
    EXPECT_EQ(eco.patches.size(), s.engine.chunkOwners.size());
    for (auto const& [key, owner] : s.engine.chunkOwners) {
        auto const patch = eco.patches.find(PatchKey{key.x, key.z, key.farSide});
        ASSERT_NE(patch, eco.patches.end());
        EXPECT_EQ(patch->second.id, owner);
    }
    EXPECT_TRUE(s.piecesOf(s.ownerOf(0, 0)).empty()) << "no ground inside the rectangle";
    Ecology::Patch const& inside = eco.patches.at(PatchKey{0, 0, false});
    ASSERT_EQ(inside.waterPoints.size(), 1u);
    EXPECT_EQ(inside.waterPoints[0], (Vec3{10.0, 1.5, 10.0}));
    for (Vec3 point : eco.patches.at(PatchKey{1, 0, false}).waterPoints)
        EXPECT_NE(point, (Vec3{100.0, 1.5, 10.0}));
}

// The ecology's bonds to matter pieces name ids that compaction changes:
// every way the engine compacts drops them first, keeping the others.
TEST(Streaming, CompactionDropsTheEcologysBondsToMatterKeepingTheRest)
{
    // Three triggers: initialize, unloading a chunk, and a broken bond in the world; each runs a
    // compaction.
    enum class Trigger { Initialize, Unloading, Bonding };
    for (Trigger trigger : {Trigger::Initialize, Trigger::Unloading, Trigger::Bonding}) {
        SCOPED_TRACE(static_cast<int>(trigger));
        Stream s;
        MatterPiece p;
        p.halfExtents = {1.0, 1.0, 1.0};
        p.center = {0.0, 100.0, 0.0};
        s.physics.add(p);
        if (trigger != Trigger::Initialize)
            s.start();
        if (trigger == Trigger::Unloading) {
            // An unpinned chunk 5000 m away now owns the single piece, so a pass unloads it and
            // the piece leaves.
            s.engine.chunks[50] = EarthEngine::Chunk{{5000.0, 0.0, 0.0}, false};
            s.physics.pieces[0].owner = 50;
        }
        if (trigger == Trigger::Bonding) {
            s.physics.add(p);
            Bond broken;
            broken.first = 1;
            broken.second = 2;
            broken.intact = false;
            s.physics.bonds.push_back(broken);
        }
        std::vector<BioBond>& bonds = s.engine.ecology.bonds;
        // Four bio bonds with firsts 10 to 13; the odd ones point at matter, so only firsts 10 and
        // 12 survive.
        bonds.assign(4, BioBond{});
        for (std::uint32_t k = 0; k < 4; ++k) {
            bonds[k].first = 10 + k;
            bonds[k].second = 1;
            bonds[k].toMatter = k % 2 == 1;
        }
        std::uint64_t const before = s.physics.compactions();
        if (trigger == Trigger::Initialize)
            s.start();
        else
            s.pass(cellCenter(s.engine, 0, 0));
        // Proves that a compaction ran, so the drop happened because of it.
        EXPECT_GT(s.physics.compactions(), before);
        ASSERT_EQ(bonds.size(), 2u);
        EXPECT_EQ(bonds[0].first, 10u);
        EXPECT_EQ(bonds[1].first, 12u);
    }
}

TEST(Streaming, ViewerOffThePlanetOrNotFiniteLoadsNothing)
{
    double const inf = std::numeric_limits<double>::infinity();
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // Non-finite coordinates and positions far from the origin, including one just over 6372 km
    // out along x; each must load nothing.
    Vec3 const viewers[] = {{nan, 0.0, 0.0}, {0.0, 0.0, nan},   {inf, 0.0, 0.0},       {0.0, 0.0, -inf},
                            {7e6, 0.0, 0.0}, {0.0, 0.0, -7e6}, {1e300, 0.0, 1e300}, {6372001.0, 0.0, 0.0}};
    for (Vec3 viewer : viewers) {
        SCOPED_TRACE(testing::Message() << viewer.x << " " << viewer.z);
        Stream s;
        s.start();
        s.pass(viewer);
        EXPECT_EQ(s.engine.loadedThisPass, 0u);
        EXPECT_TRUE(s.engine.chunkOwners.empty());
        // No chunk was generated, so the world stays empty.
        EXPECT_TRUE(s.physics.pieces.empty());
    }
}

} // namespace
} // namespace vesk
