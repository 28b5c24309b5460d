/*
 * Resolves contacts between matter pieces for one physics step. For each piece of an awake
 * assembly it gathers candidate partners, runs the narrow test, then applies normal and friction
 * impulses and positional correction, and keeps the assemblies' contact records. Candidates come
 * from the fine contact grid when the world grid would walk the box, filtered back to what the
 * world grid query would have returned. The pass number selects extra work: normals, friction
 * totals and hard hits are recorded only on pass 0, and bond candidates only on pass 2. Partners
 * without an assembly, and sleeping ones touched gently, act as immovable ground.
 */
#include <algorithm>
#include <cmath>

#include "physics/cells.h"
#include "physics/physics.h"

namespace vesk {

namespace {

constexpr double bounce = 1.08; // one plus the restitution of 0.08
constexpr double frictionCap = 0.68;  // friction impulse at most this share of the normal impulse
constexpr double hardApproach = 0.5;  // m/s: hard hit and contact sound above this
// Approach speed in m/s above which a hard hit may also queue a fracture impact.
constexpr double impactApproach = 2.0;
// Threshold on impulse divided by step time and contact area; only hits exceeding it queue an
// impact.
constexpr double fracturePressure = 4.5e7;
// At most two impacts and sixteen stick pairs are queued; further candidates are dropped without
// notice.
constexpr std::size_t impactQueueCap = 2;
constexpr std::size_t stickListCap = 16;

// Divides each component by the matching inertia component, so the inertia is treated as diagonal
// in the frame v is given in.
Vec3 inverseInertia(Assembly const& a, Vec3 v) { return {v.x / a.inertia.x, v.y / a.inertia.y, v.z / a.inertia.z}; }

// n · ((I⁻¹ (r × n)) × r): the turning part of the effective inverse mass along n.
double turning(Assembly const& a, Vec3 r, Vec3 n) { return dot(n, cross(inverseInertia(a, cross(r, n)), r)); }

// Coordinates of c along t1, up and t2, so the y component is height in the rest frame.
Vec3 resting(Vec3 c, Vec3 t1, Vec3 up, Vec3 t2) { return {dot(c, t1), dot(c, up), dot(c, t2)}; }

} // namespace

// The pieces the world grid's query would hand out for box and that can
// possibly touch it: those registered in one of the box's 32 m cells whose
// present bounds meet the box. The others fail the narrow test anyway.
void Physics::gatherContactCandidates(std::uint32_t id, Box box, std::vector<std::uint32_t>& out)
{
    // The early return for an empty fine answer relies on this clear.
    out.clear();
    // When the world grid would not walk the box, its own query is used unchanged.
    if (!worldGridWalks(box)) {
        out = query(box);
        return;
    }
    fineScratch.clear();
    // The fine answer comes in ascending id order, and out keeps that order.
    contactGrid.gatherAround(id, box, fineScratch);
    if (fineScratch.empty()) return;
    CellRange const cells = worldCells(box);
    // A shared cell number means a shared key; only pieces whose registration
    // misses the box's cells need their keys compared.
    bool keyed = false;
    for (std::uint32_t other : fineScratch) {
        // Ids without a world-grid entry are dropped, since the world query could not return them.
        if (other > gridEntries.size()) continue;
        // Ids past registeredCells fall through to the key comparison.
        if (other <= registeredCells.size()) {
            if (meets(registeredCells[other - 1], cells)) {
                out.push_back(other);
                continue;
            }
        }
        // The box's keys are built at most once per call, and only when some candidate needs them.
        if (!keyed) {
            keyScratch.clear();
            appendKeys(cells, keyScratch);
            keyed = true;
        }
        // This cells shadows the box's cell range; it holds the keys the other piece is registered
        // under.
        std::vector<std::uint64_t> const& cells = gridEntries[other - 1].cells;
        bool const listed = std::any_of(cells.begin(), cells.end(), [this](std::uint64_t key) {
            return std::find(keyScratch.begin(), keyScratch.end(), key) != keyScratch.end();
        });
        if (listed) out.push_back(other);
    }
}

void Physics::contactPass(int pass, double h, RestFrame const& frame)
{
    Vec3 const margin{0.02, 0.02, 0.02};
    // Dead pieces, pieces without an assembly and pieces of sleeping assemblies never start a
    // pair; they only appear as partners.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        MatterPiece& A = pieces[i];
        if (!A.alive || A.assembly < 0) continue;
        int const a = A.assembly;
        if (static_cast<std::size_t>(a) >= assemblies.size() || assemblies[static_cast<std::size_t>(a)].asleep)
            continue;
        Assembly& own = assemblies[static_cast<std::size_t>(a)];
        ContactRecord& ownRecord = contactRecords[static_cast<std::size_t>(a)];

        Box const reach = poseCache.bounds(i, A);
        // The 2 cm margin lets pieces that are just apart still be tested.
        gatherContactCandidates(A.id, Box{reach.min - margin, reach.max + margin}, candidateScratch);
        for (std::uint32_t id : candidateScratch) {
            MatterPiece& B = pieces[id - 1];
            // Ids are one-based, so the partner sits at id - 1.
            if (!B.alive || B.id == A.id || B.assembly == a) continue;
            int const b = B.assembly;
            bool dynamic = false;
            if (b >= 0) {
                if (static_cast<std::size_t>(b) >= assemblies.size()) continue;
                bool const partnerAsleep = assemblies[static_cast<std::size_t>(b)].asleep;
                if (B.id < A.id && !partnerAsleep) continue; // B's own walk handles the pair
                // A gentle touch on a sleeper treats it as ground, so piles stay asleep.
                dynamic = !(partnerAsleep && length(A.velocity) < 1.0);
            }

            ++contactTests;
            Contact contact;
            if (!collide(A, B, contact)) continue;
            Vec3 const n = contact.normal;
            Vec3 const P = contact.point;

            // n points from A towards B, since A is pushed along -n. A dot below -0.7 means B lies
            // under A, within about 46 degrees of straight down. A's corners within 3 cm of its
            // lowest then widen its support box in rest-frame coordinates; this code only ever
            // grows the box.
            if (!dynamic && dot(n, frame.up) < -0.7) {
                std::array<Vec3, 8> const corners = poseCache.vertices(i, A);
                Vec3 local[8];
                double lowest = 1e300;
                for (int k = 0; k < 8; ++k) {
                    local[k] = resting(corners[k], frame.t1, frame.up, frame.t2);
                    lowest = std::min(lowest, local[k].y);
                }
                Box& support = ownRecord.support;
                for (Vec3 const& c : local) {
                    if (!(c.y < lowest + 0.03)) continue;
                    support.min = {std::min(support.min.x, c.x), std::min(support.min.y, c.y),
                                   std::min(support.min.z, c.z)};
                    support.max = {std::max(support.max.x, c.x), std::max(support.max.y, c.y),
                                   std::max(support.max.z, c.z)};
                }
            }

            // Only dynamic partners get an assembly and a record; static ones take no impulse or
            // correction.
            Assembly* other = dynamic ? &assemblies[static_cast<std::size_t>(b)] : nullptr;
            ContactRecord* otherRecord = dynamic ? &contactRecords[static_cast<std::size_t>(b)] : nullptr;
            ownRecord.touched = true;
            if (dynamic) otherRecord->touched = true;
            // Normals are summed on pass 0 alone, so repeated passes do not count a contact twice;
            // B records the opposite direction.
            if (pass == 0) {
                ownRecord.normalSum += n;
                if (dynamic) otherRecord->normalSum -= n;
            }

            double const massA = own.mass;
            double const massB = dynamic ? other->mass : 0.0;
            Vec3 const rA = P - own.center;
            Vec3 const vA = own.velocity + cross(own.angularVelocity, rA);
            Vec3 rB;
            Vec3 vB;
            if (dynamic) {
                rB = P - other->center;
                vB = other->velocity + cross(other->angularVelocity, rB);
            }
            // vn < 0 means the pieces are closing along n.
            Vec3 const vrel = vB - vA;
            double const vn = dot(vrel, n);
            double invM = 1.0 / massA;
            if (dynamic) invM += 1.0 / massB;

            if (vn < 0.0) {
                double K = invM + turning(own, rA, n);
                if (dynamic) K += turning(*other, rB, n);
                // Example against ground with no turning, massA 2 kg and vn -3 m/s: K = 0.5 and j
                // = 1.08 * 3 / 0.5 = 6.48 N s. A's normal velocity changes by 3.24 m/s, so it
                // leaves at 0.24 m/s, 8 percent of its approach.
                double const j = -bounce * vn / std::max(K, 1e-12);
                if (j > 0.0) { // also keeps an undefined impulse out
                    bool const hard = pass == 0 && std::fabs(vn) > hardApproach;
                    if (hard) {
                        ownRecord.hardHit = true;
                        if (!dynamic) {
                            // lightShare keeps the largest share of the pair's mass that lies on
                            // the other side. Against a static partner, that piece's own mass
                            // stands in for an assembly mass.
                            ownRecord.lightShare = std::max(ownRecord.lightShare, B.mass / (massA + B.mass));
                        } else {
                            ownRecord.lightShare = std::max(ownRecord.lightShare, massB / (massA + massB));
                            otherRecord->hardHit = true;
                            otherRecord->lightShare = std::max(otherRecord->lightShare, massA / (massB + massA));
                        }
                    }

                    // A is woken only by a dynamic partner moving faster than 1 m/s at the contact
                    // point, and only when the impulse changes A's speed by more than 0.3 m/s.
                    bool const wakeA = dynamic && length(vB) > 1.0 && j / massA > 0.3;
                    applyAssemblyImpulse(a, -j * n, P, wakeA);
                    if (dynamic) {
                        bool const wakeB = length(vA) > 1.0 && j / massB > 0.3;
                        applyAssemblyImpulse(b, j * n, P, wakeB);
                    }

                    // The slip uses the velocities from before the normal impulse.
                    Vec3 const vt = vrel - n * vn;
                    double const slide = length(vt);
                    if (slide > 0.01) {
                        Vec3 const t = vt / slide;
                        double Kt = invM + turning(own, rA, t);
                        if (dynamic) Kt += turning(*other, rB, t);
                        // The impulse that would stop the slip outright is capped at 0.68 of the
                        // normal impulse. Applied to A along t, it drags A along with the
                        // partner's slip.
                        double const jt = std::min(slide / std::max(Kt, 1e-12), frictionCap * j);
                        if (pass == 0) ownRecord.frictionSum += slide * jt;
                        applyAssemblyImpulse(a, jt * t, P, false);
                        if (dynamic) applyAssemblyImpulse(b, -jt * t, P, false);
                    }

                    if (hard) {
                        double const approach = std::fabs(vn);
                        emitSound(A, P, 0.5 * j * approach, false, j);
                        if (approach > impactApproach && impactQueue.size() < impactQueueCap) {
                            Vec3 const e = A.halfExtents;
                            // area is the smallest product of two half-extents, at least 0.002.
                            // For example, with h = 1/60 s and area 0.002, j must exceed 4.5e7 *
                            // 0.002 / 60 = 1500 N s to queue an impact.
                            double const area = std::max(std::min({e.x * e.y, e.y * e.z, e.z * e.x}), 0.002);
                            if (j / (h * area) > fracturePressure)
                                impactQueue.push_back({A.id, Impact{P, -j * n, 0.5 * j * approach, h, area, 0.3, false}});
                        }
                    }
                }
            }

            // Depth beyond a 3 mm slop is corrected by 60 percent; a depth of 0.013 m gives corr
            // 0.006 m.
            double const corr = contact.depth > 0.003 ? 0.6 * (contact.depth - 0.003) : 0.0;
            // Dividing by invM splits corr by inverse mass. Against ground A moves all of it;
            // between equal masses each side moves half.
            double const s = corr / std::max(invM, 1e-12);
            Vec3 const ownBefore = own.center;
            own.center -= n * s / massA;
            // The identity rotation means the correction only translates the assembly's members.
            updateMembers(own, ownBefore, Quaternion{});
            if (dynamic) {
                Vec3 const otherBefore = other->center;
                other->center += n * s / massB;
                updateMembers(*other, otherBefore, Quaternion{});
            }

            // Stick candidates are taken only on pass 2, for slow, nearly resting pairs that are
            // not in brokenPairs, once both pieces are past their bondableAfter times.
            if (pass == 2 && time > A.bondableAfter && time > B.bondableAfter && std::fabs(vn) < 0.2 &&
                length(vrel) < 0.4 && stickList.size() < stickListCap && !brokenPairs.contains(pairKey(A.id, B.id)))
                stickList.push_back({A.id, B.id});
        }
    }
}

} // namespace vesk
