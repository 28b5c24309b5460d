#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "physics/contact_grid.h"
#include "physics/cells.h"
#include "physics/events.h"
#include "physics/exchange.h"
#include "physics/fine_index.h"
#include "physics/grid_stamp.h"
#include "physics/matter.h"
#include "physics/polyhedron.h"
#include "physics/pose_cache.h"
#include "physics/quaternion.h"
#include "physics/vec3.h"

namespace vesk {

// The rigid-block world. Its members are public on purpose: the laboratory,
// the ecology, the renderer and the terrain engine read and write them
// directly. Working storage reused between calls is private.
class Physics {
public:
    // One piece's registration in the spatial grid, as of its last rebuild.
    struct GridEntry {
        Vec3 center;
        Vec3 halfExtents{0.0, 0.0, 0.0};
        Quaternion orientation;
        bool alive = false;
        std::vector<std::uint64_t> cells;
    };

    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> grid; // cell key → ids
    std::vector<GridEntry> gridEntries;                                 // index id - 1
    double nextSlidingSound = 0.0;
    std::vector<std::vector<std::uint64_t>> adjacency; // per piece: indices of its intact bonds
    bool topologyDirty = true;
    std::unordered_set<std::uint64_t> brokenPairs; // (smaller id << 32) | larger id
    bool frozen = false;
    double pendingFreezeTime = -1.0;
    bool pendingFreeze = false;
    std::vector<MatterPiece> pieces;
    std::vector<Bond> bonds;
    std::vector<Assembly> assemblies;
    std::vector<CollisionSound> sounds;
    std::uint64_t piecesSplit = 0;
    std::uint64_t bondsBroken = 0;
    std::uint64_t bondsFormed = 0;
    std::uint64_t contactTests = 0;
    double time = 0.0;
    double lastImpactImpulse = 0.0;
    double impulseToBodies = 0.0;
    double impulseToGround = 0.0;
    bool impactExhausted = false;
    double groundLevel = -8.0;
    Vec3 gravity{0.0, -9.80665, 0.0};
    std::uint64_t fractureBudget = 256;
    double linearDrag = 0.12;
    double angularDrag = 2.4;
    double contactLinearDamping = 2.0;
    double contactAngularDamping = 12.0;
    double motionDeadline = 10.0;
    double lastFreezeTime = -1.0;
    std::vector<ExternalCollider> colliders;
    std::vector<ExternalImpulse> externalImpulses;

    // --- pieces, bonds, counters (world.cpp) ---

    // Appends the piece with id = count + 1 and mass from density 1200;
    // 0, with nothing changed, when the world is full or the piece fails the
    // per-piece rule of validate.
    std::uint32_t add(MatterPiece piece);
    // Appends a bond when the two pieces touch face to face. The caller
    // refreshes the topology.
    void addBond(std::uint32_t first, std::uint32_t second);
    void clear();
    std::uint64_t movingPieceCount() const;
    std::uint64_t aliveCount() const;
    std::uint64_t awakeCount() const;
    double totalMass() const;
    bool validate() const;
    // Whether one piece passes validate's per-piece rule (its id aside).
    static bool soundPiece(MatterPiece const& piece);

    // --- spatial grid and queries (grid.cpp, queries.cpp) ---

    static std::uint64_t gridKey(std::int64_t x, std::int64_t y, std::int64_t z);
    // Appends the key of every cell of the block, x outermost.
    static void appendKeys(CellRange const& cells, std::vector<std::uint64_t>& keys);
    void rebuildGrid();
    // Candidates that may meet the box: ascending ids without repeats.
    std::vector<std::uint32_t> query(Box box) const;
    // For a box the grid walks (worldGridWalks) over these cells: sets bit
    // id - 1 of `bits` for every id that query returns, as far as `bits`
    // reaches. An answer kept as bits holds while gridStamp is unchanged.
    void markQuery(CellRange const& cells, std::vector<std::uint64_t>& bits) const;
    std::uint64_t gridStamp() const { return stamp.get(); }
    TraceHit sweepBody(Polyhedron const& body, Vec3 displacement, double& depth) const;
    TraceHit trace(Vec3 origin, Vec3 direction, double maxDistance) const;
    // The work of the last grid query (cells and rows of cells visited) and
    // of the last trace (grid queries made), for tests that bound it.
    std::uint64_t lastQueryCells() const { return queryCells; }
    std::uint64_t lastTraceQueries() const { return traceQueries; }

    // --- topology (topology.cpp) ---

    void refreshTopology();
    // Pieces and bonds walked by every whole refresh so far, for tests that
    // bound the work of a burst of fracture.
    std::uint64_t topologyWork() const { return topologyWalked; }
    void rebuildAdjacency();
    void refreshLoadPaths();
    void rebuildAssemblies();

    // --- history (compaction.cpp) ---

    void compactHistory();
    // How often compactHistory has renumbered the pieces.
    std::uint64_t compactions() const { return compactionCount; }
    void reclaimHistoryIfNeeded();
    void connectNew(std::uint32_t first);
    void connectTouching();

    // --- time step and motion window (step.cpp, motion_window.cpp, impulses.cpp) ---

    // Advances the world by dt; ignored (apart from emptying externalImpulses)
    // unless dt is finite and positive.
    void step(double dt);
    // Ignored when the vector's length is not finite.
    void setGravity(Vec3 gravity);
    // A negative index means the static world; an index past the list is refused.
    void applyAssemblyImpulse(int assembly, Vec3 impulse, Vec3 point, bool wake);
    // Moves the member pieces rigidly after the assembly's centre or motion changed.
    void updateMembers(Assembly& assembly, Vec3 previousCenter, Quaternion rotation);
    // An outside push on a piece; wakes its assembly, briefly even when frozen.
    void contactImpulse(std::uint32_t piece, Vec3 impulse, Vec3 point);
    void expireMotion();
    void stopMotion();
    void beginWeaponImpact();

    // --- impacts and fracture (impact.cpp) ---

    static double stressAt(Impact const& impact, double distance);
    void impact(std::uint32_t id, Impact const& impact);
    void blast(Vec3 center, double energy, double radius);

    // --- collision sounds (sounds.cpp) ---

    void emitSound(MatterPiece const& piece, Vec3 position, double strength, bool fractured, double impulse);

private:
    // The resting frame of one step: up against gravity and two horizontal
    // axes; all zero without gravity.
    struct RestFrame {
        Vec3 up;
        Vec3 t1;
        Vec3 t2;
    };

    // What one step's contact passes learnt about one assembly.
    struct ContactRecord {
        bool touched = false;
        bool hardHit = false;
        Vec3 normalSum;          // first pass, from the assembly towards its partners
        double lightShare = 0.0; // largest partner share of the mass over hard hits
        double frictionSum = 0.0;
        Box support{{1e30, 1e30, 1e30}, {-1e30, -1e30, -1e30}}; // resting coordinates
    };

    void freezeAll();
    // Every piece the walk of a ray may meet, in any order and with repeats.
    void gatherRayCandidates(Vec3 origin, Vec3 direction, double maxDistance, std::vector<std::uint32_t>& out) const;
    // Factors of the integration shared by every assembly of a step.
    struct Drift {
        double e = 1.0; // velocity kept
        double c = 0.0; // weight of velocity and gravity in the centre and velocity
        double s = 0.0; // weight of gravity in the centre
        double spin = 0.0;      // exponent of the spin drag before the mass divisor
        double lightSpin = 1.0; // spin kept with divisor 1
    };

    Drift driftOver(double h) const;
    void integrateAssembly(Assembly& assembly, double h, Drift const& drift);
    void sweepColliders(Assembly& assembly, Vec3 previousCenter);
    void gatherContactCandidates(std::uint32_t id, Box box, std::vector<std::uint32_t>& out);
    void contactPass(int pass, double h, RestFrame const& frame);
    void restAssemblies(double h, RestFrame const& frame);
    void slidingSounds();
    void bondByRest();

    // Working storage of the step, kept to save reallocations.
    std::vector<ContactRecord> contactRecords;
    std::vector<std::pair<std::uint32_t, Impact>> impactQueue; // at most 2 per step
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stickList; // at most 16 per step
    std::vector<Box> colliderBounds;
    std::vector<Polyhedron> memberBoxes;
    std::vector<std::uint32_t> candidateScratch;
    std::vector<std::uint32_t> fineScratch;
    std::vector<std::uint64_t> keyScratch;
    std::vector<std::uint64_t> registrationScratch;
    // The world-grid cells each piece is registered in (index id - 1), kept
    // beside the entry's keys; empty for a piece registered nowhere.
    std::vector<CellRange> registeredCells;
    // Pieces whose cells number more than the grid lists for one piece: they
    // are in no cell of grid, their cells are kept in registeredCells, and
    // every grid query tests them by those cells. Ascending ids.
    std::vector<std::uint32_t> largePieces;
    // The union of registeredCells, with the number of ranges lying on each
    // of its faces (x0, x1, y0, y1, z0, z1); recomputed at the end of a
    // grid rebuild once a face lost its last range (extentStale).
    CellRange gridExtent;
    std::array<std::uint64_t, 6> extentEdges{};
    bool extentStale = false;
    void forgetRegistrations();
    GridStamp stamp; // renewed whenever grid or largePieces change
    // Hands query's grid walk over `cells` every id it lists, with repeats.
    template <class Visit>
    void walkCells(CellRange const& cells, std::uint64_t& visited, Visit visit) const;
    void recomputeExtent();
    void growExtent(CellRange const& r);
    void shrinkExtent(CellRange const& r);
    // rebuildGrid's parts: sizing the entries, and one piece's registration.
    void prepareGrid();
    void registerPiece(std::size_t index);
    // rebuildGrid for a world in which only these pieces (ascending ids) can
    // have changed since the last rebuild.
    void rebuildGridFor(std::vector<std::uint32_t> const& ids);
    mutable std::uint64_t queryCells = 0;
    mutable std::uint64_t traceQueries = 0;
    std::uint64_t compactionCount = 0;
    std::uint64_t topologyWalked = 0;
    ContactGrid contactGrid;
    std::vector<Box> boundsScratch;
    PoseCache poseCache; // turned extents and corners of pieces that only translate

    // A blast applies its impacts one after another to a world that nothing
    // else touches meanwhile. Once an impact of it has refreshed the
    // topology, every change until the next refresh is the impacts' own, so
    // the next impact updates grid, bonds and topology for what it changed
    // alone (blast.cpp, impact.cpp).
    bool blastSession = false;
    bool sessionFresh = false; // refreshed within the session, every change since known
    bool loadPathsSettled = false; // the last refresh's final load pass broke no bond
    std::vector<std::uint32_t> impulsedAssemblies; // moved by impulses since the last refresh
    FineIndex fractureIndex; // alive pieces by bounds during a session, for gluing fragments
    // The refresh after an impact whose changes (split parents, fragments,
    // bonds broken, bonds from firstNew on) all lie among anchored pieces:
    // what refreshTopology would give, without walking the world.
    void refreshAnchoredChanges(std::vector<std::uint32_t> const& parents,
                                std::vector<std::uint32_t> const& fragments,
                                std::vector<std::uint64_t> const& broken, std::size_t firstNew);
    void measureAssembly(std::size_t index);

    // Working lists of one impact, indexed by piece id and kept zeroed (or at
    // 1e30) between impacts, so an impact costs what it touches.
    std::vector<double> searchDistance;
    std::vector<std::uint32_t> rootScratch;
    std::vector<std::uint32_t> quotaScratch;
    std::vector<std::uint8_t> markScratch;

    // Working lists of the topology passes, kept to save reallocations.
    std::vector<std::int32_t> depthScratch;
    std::vector<std::uint32_t> orderScratch;
    std::vector<double> loadScratch;
    std::vector<std::uint8_t> visitedScratch;
};

} // namespace vesk
