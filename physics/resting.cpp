/*
 * Ends each step's contact handling. restAssemblies damps and snaps every awake assembly using the
 * ContactRecord at the same index, and in time puts it to sleep. bondByRest turns each pair in
 * stickList into a new bond, unless the pair is broken, already bonded or the bond list is over
 * its limit. restAssemblies relies on contactRecords having an entry for every assembly index.
 */
#include <algorithm>
#include <cmath>

#include "physics/face_contact.h"
#include "physics/physics.h"
#include "physics/spin_scale.h"

namespace vesk {

namespace {

constexpr double tipHeight = 4.0;  // centre of mass this far above the support may tip
// Margin by which the centre must lie outside the support's range on t1 or t2 to count as tipping.
constexpr double tipWidening = 0.05;
// Below these, the speed of a touched assembly that is not tipping, or each of its spin
// components, is set to zero.
constexpr double snapSpeed = 0.12;
constexpr double snapSpin = 0.08;
// Only speed under sleepSpeed together with spin length under sleepSpin counts as rest; sleepAfter
// seconds of it in a row put the assembly to sleep.
constexpr double sleepSpeed = 0.08;
constexpr double sleepSpin = 0.04;
constexpr double sleepAfter = 1.0; // seconds at rest
constexpr std::uint64_t bondLimit = 4294967293u;

} // namespace

void Physics::restAssemblies(double h, RestFrame const& frame)
{
    for (std::size_t i = 0; i < assemblies.size(); ++i) {
        Assembly& assembly = assemblies[i];
        if (assembly.asleep) continue;
        ContactRecord const& record = contactRecords[i];
        Box const& support = record.support;
        Vec3 const G = assembly.center;

        // A body far above the edge of what holds it keeps moving: it is about to tip.
        double const across = dot(G, frame.t1);
        double const along = dot(G, frame.t2);
        // Tipping needs both conditions: the centre more than tipHeight above the support's lowest
        // y, and its position along t1 or t2 beyond the support's x or z range by more than
        // tipWidening. For example, a centre 5 above and 0.1 past support.max.x tips.
        bool const tipping = dot(G, frame.up) - support.min.y > tipHeight &&
                             (across < support.min.x - tipWidening || across > support.max.x + tipWidening ||
                              along < support.min.z - tipWidening || along > support.max.z + tipWidening);
        if (tipping) {
            // Setting activeSince and each member's touchedAt to now marks the assembly as still
            // in motion.
            assembly.activeSince = time;
            for (std::uint32_t m : assembly.members) pieces[m - 1].touchedAt = time;
        }

        if (record.touched) {
            Vec3 nrm;
            double const sumLength = length(record.normalSum);
            if (sumLength > 1e-9) nrm = record.normalSum / sumLength;
            // pressed tests the raw sum, so a non-zero sum shorter than 1e-9 damps along a zero
            // nrm: kept is then zero and the whole velocity decays.
            bool const pressed = !(record.normalSum == Vec3{});
            if (pressed && !tipping) {
                Vec3 const v = assembly.velocity;
                Vec3 const kept = nrm * dot(v, nrm);
                // Only the part of the velocity across the normal decays, by exp(-damping·h), with
                // negative damping clamped to zero; spin decays likewise, more slowly for heavy
                // assemblies through spinScale.
                assembly.velocity = kept + (v - kept) * std::exp(-std::max(contactLinearDamping, 0.0) * h);
                assembly.angularVelocity = assembly.angularVelocity *
                                           std::exp(-std::max(contactAngularDamping, 0.0) * h / spinScale(assembly.mass));
            }
            if (record.hardHit) {
                double const keep = 1.0 - record.lightShare;
                Vec3 const w = assembly.angularVelocity;
                // Removes the share 1 - keep² of the spin about the normal: lightShare 0 removes
                // none, 1 removes all, and 0.5 removes three quarters.
                assembly.angularVelocity = w - nrm * dot(w, nrm) * (1.0 - keep * keep);
            }
            if (!tipping) {
                if (length(assembly.velocity) <= snapSpeed) assembly.velocity = {};
                Vec3 const w = assembly.angularVelocity;
                if (std::fabs(w.x) <= snapSpin && std::fabs(w.y) <= snapSpin && std::fabs(w.z) <= snapSpin)
                    assembly.angularVelocity = {};
            }
            updateMembers(assembly, G, Quaternion{});
        }

        if (tipping) {
            assembly.restTime = 0.0;
        } else if (length(assembly.velocity) < sleepSpeed && length(assembly.angularVelocity) < sleepSpin) {
            assembly.restTime += h;
            if (assembly.restTime > sleepAfter) {
                assembly.asleep = true;
                assembly.velocity = {};
                assembly.angularVelocity = {};
                // Members are zeroed and marked asleep too, so the pieces match their sleeping
                // assembly.
                for (std::uint32_t m : assembly.members) {
                    MatterPiece& piece = pieces[m - 1];
                    piece.asleep = true;
                    piece.velocity = {};
                    piece.angularVelocity = {};
                }
            }
        } else {
            assembly.restTime = 0.0;
        }
    }
}

void Physics::bondByRest()
{
    for (auto const& [first, second] : stickList) {
        // Pairs whose key is in brokenPairs are never bonded again.
        if (brokenPairs.contains(pairKey(first, second))) continue;
        // A piece index past adjacency has no bond list, so the already-glued check is skipped for
        // it and the new bond is not linked from it.
        if (first - 1 < adjacency.size()) {
            std::vector<std::uint64_t> const& held = adjacency[first - 1];
            bool const glued = std::any_of(held.begin(), held.end(), [&](std::uint64_t b) {
                return bonds[b].first == second || bonds[b].second == second;
            });
            if (glued) continue;
        }
        // Once bonds holds more than bondLimit entries, no further bonds are added.
        if (bonds.size() > bondLimit) continue;

        MatterPiece const& A = pieces[first - 1];
        MatterPiece const& B = pieces[second - 1];
        Bond bond;
        // faceContact supplies the bond when it succeeds; otherwise a collision contact is used,
        // and a pair found by neither gets no bond.
        if (!faceContact(A, B, bond)) {
            Contact contact;
            if (!collide(A, B, contact)) continue;
            bond = Bond{};
            bond.first = A.id;
            bond.second = B.id;
            // The area is the smaller product of one piece's x half extent with the other's z half
            // extent, at least 0.002: A (1,·,2) and B (3,·,0.5) give min(3·2, 1·0.5) = 0.5.
            bond.area = std::max(std::min(B.halfExtents.x * A.halfExtents.z, A.halfExtents.x * B.halfExtents.z), 0.002);
            bond.stress = 0.0;
            bond.point = contact.point;
            bond.normal = contact.normal;
            bond.intact = true;
        }
        // The bond's position in bonds is its index in both adjacency lists; topologyDirty makes
        // step refresh the topology afterwards.
        std::uint64_t const index = bonds.size();
        bonds.push_back(bond);
        if (first - 1 < adjacency.size()) adjacency[first - 1].push_back(index);
        if (second - 1 < adjacency.size()) adjacency[second - 1].push_back(index);
        ++bondsFormed;
        topologyDirty = true;
    }
}

} // namespace vesk
