/*
 * Admits pieces and bonds into the physics world, resets it to its starting state, counts over its
 * contents and rechecks its rules. A piece's id is its list position plus one, so 0 is free to
 * mean refusal; add and clear mark the topology dirty so the next refresh rebuilds from what they
 * changed. validate repeats add's soundness test and the id and bond rules that add and addBond
 * keep on entry.
 */
#include <cmath>

#include "physics/face_contact.h"
#include "physics/physics.h"

namespace vesk {

namespace {

constexpr std::uint64_t listLimit = 4294967293u; // ids stop at 0xFFFFFFFE

bool finite(double v) { return std::isfinite(v); }

} // namespace

std::uint32_t Physics::add(MatterPiece piece)
{
    // The last accepted piece arrives at size 4294967293 and gets id 4294967294; any later one is
    // refused with 0.
    if (pieces.size() > listLimit) return 0;
    // A piece the world could not hold whole (no mass, no finite place, no
    // rotation, more cells than memory) is refused rather than poisoning the
    // step.
    if (!soundPiece(piece)) return 0;
    piece.id = static_cast<std::uint32_t>(pieces.size() + 1);
    Vec3 const h = piece.halfExtents;
    // Mass is the box's full volume times 1200: half extents 0.5, 1.35, 0.5 give 8 × 0.3375 = 2.7,
    // so 3240; any mass the caller set is overwritten.
    piece.mass = 8.0 * h.x * h.y * h.z * 1200.0;
    // A negative touchedAt is taken as unset and replaced by the current time.
    if (piece.touchedAt < 0.0) piece.touchedAt = time;
    pieces.push_back(piece);
    topologyDirty = true;
    return piece.id;
}

void Physics::addBond(std::uint32_t first, std::uint32_t second)
{
    if (bonds.size() > listLimit) return;
    // Refuse what would index past the list or glue a piece to itself.
    if (first == 0 || second == 0 || first == second) return;
    if (first > pieces.size() || second > pieces.size()) return;
    Bond bond;
    // The bond is kept only when faceContact reports true; otherwise nothing is added and the
    // caller is not told.
    if (faceContact(pieces[first - 1], pieces[second - 1], bond)) bonds.push_back(bond);
}

void Physics::clear()
{
    colliders.clear();
    externalImpulses.clear();
    pieces.clear();
    bonds.clear();
    brokenPairs.clear();
    assemblies.clear();
    sounds.clear();
    grid.clear();
    gridEntries.clear();
    forgetRegistrations();
    adjacency.clear();
    gravity = {0.0, -9.80665, 0.0};
    time = 0.0;
    motionDeadline = 10.0;
    lastFreezeTime = -1.0;
    pendingFreezeTime = -1.0;
    frozen = false;
    pendingFreeze = false;
    nextSlidingSound = 0.0;
    // Dirty so the first refresh after refilling rebuilds everything.
    topologyDirty = true;
    piecesSplit = 0;
    bondsBroken = 0;
    bondsFormed = 0;
    contactTests = 0;
}

std::uint64_t Physics::movingPieceCount() const
{
    std::uint64_t count = 0;
    // Counts members of awake assemblies; a piece in no assembly is never counted.
    for (Assembly const& assembly : assemblies)
        if (!assembly.asleep) count += assembly.members.size();
    return count;
}

std::uint64_t Physics::aliveCount() const
{
    std::uint64_t count = 0;
    for (MatterPiece const& piece : pieces)
        if (piece.alive) ++count;
    return count;
}

std::uint64_t Physics::awakeCount() const
{
    std::uint64_t count = 0;
    for (Assembly const& assembly : assemblies)
        if (!assembly.asleep) ++count;
    return count;
}

double Physics::totalMass() const
{
    double sum = 0.0;
    for (MatterPiece const& piece : pieces)
        if (piece.alive) sum += piece.mass;
    return sum;
}

bool Physics::soundPiece(MatterPiece const& p)
{
    double const c = length(p.center);
    if (!finite(c) || c > 1e12) return false;
    if (!finite(length(p.velocity)) || !finite(length(p.angularVelocity))) return false;
    Quaternion const q = p.orientation;
    // n is the squared norm, and the 0.01 tolerance applies to it: a quaternion of length 1.004
    // gives about 1.008 and passes.
    double const n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    if (!finite(n) || std::fabs(n - 1.0) > 0.01) return false;
    Vec3 const h = p.halfExtents;
    // Written so that NaN extents fail too.
    if (!(h.x >= 0.001 && h.y >= 0.001 && h.z >= 0.001)) return false;
    double const hl = length(h);
    return finite(hl) && hl <= 1000.0;
}

bool Physics::validate() const
{
    // Matches add's limit, under which ids run up to 4294967294.
    if (pieces.size() > 4294967294u || bonds.size() > 4294967294u) return false;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].id != i + 1) return false;
        if (!soundPiece(pieces[i])) return false;
    }
    for (Bond const& b : bonds) {
        if (b.first == 0 || b.second == 0 || b.first > pieces.size() || b.second > pieces.size() ||
            b.first == b.second)
            return false;
        if (!finite(b.area) || !(b.area > 0.0)) return false;
    }
    return true;
}

} // namespace vesk
