#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ecology/block_work.h"
#include "ecology/kept_frame.h"
#include "ecology/organism.h"
#include "ecology/motion_grid.h"
#include "ecology/pair_cache.h"
#include "ecology/piece_sweep.h"
#include "ecology/species.h"
#include "physics/matter.h"
#include "physics/polyhedron.h"
#include "physics/quaternion.h"
#include "physics/vec3.h"

namespace vesk {

class EarthModel;
class Physics;

// Identifies a 64 m patch of terrain: its column, its row and the side of
// the planet. Ordered by i, then j, then the near side first.
struct PatchKey {
    std::int32_t i = 0;
    std::int32_t j = 0;
    bool farSide = false;

    friend bool operator<(PatchKey const& a, PatchKey const& b)
    {
        if (a.i != b.i)
            return a.i < b.i;
        if (a.j != b.j)
            return a.j < b.j;
        return !a.farSide && b.farSide;
    }
    friend bool operator==(PatchKey const&, PatchKey const&) = default;
};

// The living population: organisms, their adhesive bonds, species records,
// the habitat table, clocks, counters and the settings the controller pushes
// in every tick. Members are public: the controller, the renderer and the
// files read and write them directly.
class Ecology {
public:
    // A loaded 64 m square of terrain.
    struct Patch {
        std::uint64_t id = 0; // the origin of its organisms
        Vec3 center;
        std::vector<Vec3> waterPoints;
        double nextSprout = 0.0; // seconds of elapsed
    };

    // What an unloaded patch held.
    struct Archive {
        std::vector<Organism> organisms;
        std::vector<BioBond> bonds; // both ends inside the patch
        double dayClock = 0.0;      // day-clock time of unloading
    };

    std::map<PatchKey, Patch> patches;
    std::map<PatchKey, Archive> archives;
    std::map<PatchKey, std::uint64_t> archiveStamps;
    std::uint64_t stampCounter = 0;
    std::uint32_t nextId = 1;
    double elapsed = 0.0;
    double sinceStep = 0.0;
    double stepAccumulator = 0.0;
    std::vector<double> settingsValues;
    std::uint64_t capacity = 384;
    std::uint64_t softLimit = 288;
    bool bones = true;
    double adhesionHeight = 0.25;
    std::uint32_t adhesionMask = 15; // 1 blocks, 2 bones, 4 trees, 8 anything else
    std::vector<EcoProfile> habitats;
    std::vector<Organism> organisms;
    std::vector<BioBond> bonds;
    std::vector<BioAssembly> species;
    std::vector<BioAssembly> extras;
    std::uint64_t bondsBroken = 0;
    std::uint64_t bonesMade = 0;
    std::uint64_t resetReplications = 0;
    std::vector<BioAssembly> catalogue;
    Vec3 releaseCenter;
    double releaseRadius = 24.0;
    double thrustScale = 1.0;
    double thrustCostScale = 1.0;
    double metabolismScale = 1.0;
    bool useReleaseArea = false;
    double dayClock = 0.0; // days
    std::uint64_t births = 0;
    std::uint64_t deaths = 0;

    Ecology();

    // --- records (ecology.cpp) ---

    // Appends one organism standing on `position`, or nothing at the soft
    // limit or with too many clouds.
    void add(LifeKind kind, Vec3 position, std::uint64_t origin, std::uint32_t seed, EcoProfile const& profile,
             double age);

    // --- bodies, colliders, contact impulses and hits (bodies.cpp, colliders.cpp, hits.cpp) ---

    static Vec3 abilityColor(Ability ability);
    static double mass(Organism const& organism);
    // Always exactly one box; `body` is the same box without the list.
    static std::vector<Polyhedron> bodies(Organism const& organism);
    static Polyhedron body(Organism const& organism);
    static Box bounds(Organism const& organism);
    void syncColliders(Physics& physics) const;
    void receiveContacts(Physics& physics);
    // False, changing nothing, for a dead or missing organism and for a hit
    // that is not finite or below 1e-6 N s.
    bool impact(std::uint64_t index, Vec3 impulse, bool applied);
    // Hits every organism within 24 m radially away from the centre (+y at it).
    void blast(Vec3 center, double strength);

    // --- update, slow step, day clock, drawing and queries (update.cpp, day_clock.cpp, drawing.cpp, queries.cpp) ---

    void update(Physics& physics, EarthModel const& model, Vec3 avatar, Vec3 gravity, double dt, double timeScale);
    void step(Physics& physics, EarthModel const& model, Vec3 avatar, Vec3 gravity, double dt);
    static std::int32_t dawns(double from, double to, Vec3 position);
    static bool daylight(double time, Vec3 position);
    static void age(Organism& organism, double dayClock);
    static Vec3 color(Organism const& organism, double dayClock);
    std::vector<BioBox> boxes(bool airborne) const;
    EcoProfile const& profile(EarthModel const& model, Vec3 position) const;
    // Position in the list of the nearest organism hit (or -1) and its distance.
    std::pair<std::int32_t, double> trace(Vec3 origin, Vec3 direction, double maxDistance,
                                          std::uint32_t ignore) const;

    // --- motion (motion.cpp, spin.cpp, sweep.cpp) ---

    void moveBodies(Physics& physics, EarthModel const& model, Vec3 avatar, Vec3 gravity, double dt);

    // --- block forces (block_forces.cpp) ---

    void blockForces(Physics& physics, Vec3 avatar, double dt);

    // --- adhesion (adhesion.cpp) ---

    static double contactArea(Organism const& a, Polyhedron const& b, std::uint32_t mask, double reach);
    // `physics` may be null; it must be given for a matter end.
    bool connect(std::uint32_t a, std::uint32_t b, bool toMatter, Vec3 offset, Physics const* physics);

    // --- species identity and replication (topology_key.cpp, replication.cpp) ---

    static std::string topologyKey(BioAssembly const& assembly);
    void replicate(Physics const& physics, Vec3 avatar, std::vector<std::vector<std::uint64_t>> const& groups);

    // --- newborn blocks and species placement (newborn.cpp) ---

    void rainBlocks(Physics const& physics, Vec3 center, double radius, std::uint32_t seed, std::uint64_t count,
                    double heightBase, double heightSpan);
    void spawnAssembly(BioAssembly const& assembly, Vec3 spot, std::uint64_t origin);

    // --- atlas reader (atlas_reader.cpp) ---

    // Adopts the file's contents, or leaves the ecology unchanged and writes
    // the failure message into `error`.
    bool load(std::filesystem::path const& path, std::string& error);

    // --- terrain patches (patches.cpp) ---

    void populate(std::int32_t i, std::int32_t j, bool farSide, std::uint64_t owner,
                  std::vector<MatterPiece> const& pieces, EarthModel const& model);

    // --- free space and water splitting (clear_at.cpp, water_split.cpp) ---

    // Whether the organism's box is free of live matter pieces, the avatar
    // box and the other live organisms; the entry at `self` is skipped.
    bool clearAt(Organism const& organism, Physics const& physics, std::uint64_t self, Vec3 avatar) const;
    void fracture(std::uint64_t index);

private:
    // Steps of the motion step (placement.cpp, bones.cpp). `place` acts only
    // on a live organism that needs placement and kills it when no spot is
    // free; its lift follows the physics world's gravity.
    void place(std::uint64_t index, Physics const& physics, Vec3 avatar);
    void convertBones(Physics& physics);

    // Steps of the slow step that act on the patch maps (patch_steps.cpp).
    void unloadPatches(Vec3 avatar);
    void evictArchives();
    void sproutWater(Physics const& physics, EarthModel const& model);

    // Steps of the motion step (motion.cpp, spin.cpp, sweep.cpp). While the
    // step moves organisms one by one, `nearby` holds every organism's
    // current cells; the free-space test narrows its search through it too.
    // Organisms near a box: list positions in list order, each with the
    // bounds it is filed with (its current bounds).
    struct NearOrganisms {
        std::vector<std::uint32_t> positions;
        std::vector<Box> bounds;
    };
    // The list handed back is `out`, or the focus list.
    NearOrganisms const& gatherNear(Box const& box, NearOrganisms& out) const;
    Box nearBounds(std::size_t index) const;
    // While one organism takes its turn, the organisms and pieces near all
    // of it (its turn, pushes and passes) are gathered once: a question for
    // a box within `focus` is answered from them.
    void focusOn(std::size_t index, double dt);
    void focusOff();
    bool focused = false;
    Box focus;
    NearOrganisms focusNear;
    // The organisms' frames by list position, worked out again only when
    // one turns.
    mutable std::vector<KeptFrame> organismFrames;
    BoxFrame const& organismFrame(std::size_t index) const;
    mutable PairCache pairCache;
    MotionGrid nearby;
    NearOrganisms nearList;
    mutable NearOrganisms clearList;
    // The avatar's box for the free-space test, with the avatar and gravity it stands for.
    struct AvatarBox {
        Vec3 avatar;
        Vec3 gravity;
        Polyhedron box;
        Box bounds;
        bool known = false;
    };
    mutable AvatarBox clearAvatar;
    // The matter pieces of the world as the step found them; in use while
    // `nearby` is active, unless the literal scans are asked for.
    mutable PieceTable pieceTable;
    bool tableInUse() const { return nearby.active() && !literalScans; }
    mutable std::vector<std::uint32_t> pieceList;
    // The matter pieces `Physics::query` lists for a box (or those of them
    // whose bounds meet it), a piece's frame (`scratch` holds it when no
    // table is in use), and the first hit of a box moving among the pieces,
    // as `Physics::sweepBody` finds it; `clear` is built with !literalScans.
    std::span<std::uint32_t const> piecesNear(Physics const& physics, Box const& box) const;
    BoxFrame const& pieceFrame(Physics const& physics, std::uint32_t id, BoxFrame& scratch) const;
    TraceHit sweepWorld(Physics const& physics, PreparedSweep const& sweep, ClearOf const& clear, double& depth) const;
    friend struct MotionProbe;  // tests run the literal scans beside the fast ones
    bool literalScans = false;  // every organism and piece scanned, no shortcuts (tests)
    void spinBlock(std::uint64_t index, Physics& physics, Vec3 avatar, double dt);
    void sweepOrganism(std::uint64_t index, Physics& physics, EarthModel const& model, Vec3 avatar, Vec3 up,
                       Polyhedron const& avatarBody, Box const& avatarBounds, double dt);

    // Stages of the block forces (block_forces.cpp, bond_springs.cpp,
    // bending.cpp, adhesion_pass.cpp, structures.cpp, energy_use.cpp).
    friend struct BlockForcesProbe; // tests run the literal adhesion and feeding beside the fast ones
    void forgetRenumberedPieces(Physics const& physics);
    void indexLive();
    void pullSprings(Physics& physics, double dt);
    void bend(Physics& physics, double dt);
    void dropBrokenBonds();
    void adhere(Physics& physics);
    void adhereLiterally(std::uint64_t index, Physics& physics);
    bool tryBond(std::uint64_t a, std::uint64_t b);
    bool tryMatterBond(std::uint64_t a, std::uint32_t piece, Physics const& physics);
    void noteBond(BioBond const& bond);
    void formStructures();
    std::uint32_t root(std::uint32_t index);
    void spendEnergy(double dt);
    void feed(std::uint64_t index, std::uint32_t group, double fill, double dt);
    void shareEnergy();
    BlockWork blockWork;
    std::uint64_t compactionsSeen = 0; // the physics world's compaction count when last looked at
    bool literalPasses = false;        // adhesion and feeding without their broad phase (tests)

    // The tests drive the private steps through it.
    friend struct EcologyTestAccess;
};

} // namespace vesk
