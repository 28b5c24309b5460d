#include <algorithm>
#include <cmath>
#include <limits>

#include "physics/face_contact.h"
#include "physics/fracture.h"
#include "physics/physics.h"

namespace vesk {

namespace {

constexpr std::size_t searchLimit = 512;          // queue entries of the bond search
constexpr std::uint32_t lastSplittingGeneration = 17;
constexpr std::uint64_t pieceRoomForSplit = 4294967292u; // two more ids must stay below 0xFFFFFFFF
constexpr double kickShare = 0.15;                // of the energy left after splitting
constexpr double shortestSplit = 0.045;          // half extent below which a piece stays whole

double falloffRadius(Impact const& impact) { return std::max(impact.radius, 0.02); }

// Heaviest first, equal masses in the given (ascending id) order. A mass
// that is not a number sorts last so the order stays strict.
void sortHeaviestFirst(std::vector<std::uint32_t>& ids, std::vector<MatterPiece> const& pieces)
{
    auto key = [&](std::uint32_t id) {
        double const m = pieces[id - 1].mass;
        return std::isnan(m) ? -std::numeric_limits<double>::infinity() : m;
    };
    std::stable_sort(ids.begin(), ids.end(), [&](std::uint32_t a, std::uint32_t b) { return key(a) > key(b); });
}

double component(Vec3 const& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

// Lookups around one fragment give a handful of ids: a plain insertion sort
// beats the general one there.
void sortIds(std::vector<std::uint32_t>& ids)
{
    if (ids.size() > 32) {
        std::sort(ids.begin(), ids.end());
        return;
    }
    for (std::size_t k = 1; k < ids.size(); ++k) {
        std::uint32_t const v = ids[k];
        std::size_t j = k;
        for (; j > 0 && ids[j - 1] > v; --j) ids[j] = ids[j - 1];
        ids[j] = v;
    }
}

} // namespace

double Physics::stressAt(Impact const& impact, double distance)
{
    double const base =
        length(impact.impulse) / (std::max(impact.duration, 1e-5) * std::max(impact.area, 1e-6));
    double const falloff = distance / falloffRadius(impact) + 1.0;
    return base / (falloff * falloff);
}

void Physics::impact(std::uint32_t id, Impact const& blow)
{
    if (id == 0 || id > pieces.size() || !pieces[id - 1].alive) return;

    if (blow.opensWindow) {
        beginWeaponImpact();
    } else if (time >= motionDeadline) {
        return;
    }

    // The search walks adjacency lists, which a direct append to pieces
    // would leave short.
    if (topologyDirty || adjacency.size() != pieces.size()) {
        refreshTopology();
        sessionFresh = blastSession;
    }
    // Within a blast, after a refresh: grid, adjacency and topology are
    // current and nothing but impacts changed since, so this impact may
    // update them for what it changes alone.
    bool const local = blastSession && sessionFresh;

    impactExhausted = false;
    impulseToBodies = 0.0;
    lastImpactImpulse = length(blow.impulse);

    Vec3 const normal = nearestFaceNormal(pieces[id - 1], blow.point, true);

    double const strength = stressAt(blow, 0.0) / fractureThreshold;
    double const reach = strength > 1.0 ? blow.radius * (std::sqrt(strength) - 1.0) : 0.0;

    // Label-correcting search along intact bonds; a piece is queued again
    // whenever its distance improves.
    std::size_t const initialCount = pieces.size();
    if (searchDistance.size() < initialCount) searchDistance.resize(initialCount, 1e30);
    std::vector<double>& distance = searchDistance;
    std::vector<std::uint32_t> queue;
    queue.reserve(searchLimit);
    distance[id - 1] = 0.0;
    queue.push_back(id);
    for (std::size_t next = 0; next < queue.size(); ++next) {
        std::uint32_t const current = queue[next];
        MatterPiece const& here = pieces[current - 1];
        for (std::uint64_t b : adjacency[current - 1]) {
            Bond const& bond = bonds[b];
            std::uint32_t const other = bond.first != current ? bond.first : bond.second;
            double const d = length(pieces[other - 1].center - here.center) + distance[current - 1];
            if (d < reach && d < distance[other - 1] && queue.size() < searchLimit) {
                distance[other - 1] = d;
                queue.push_back(other);
            }
        }
    }
    for (std::uint32_t q : queue) distance[q - 1] = 1e30;
    std::vector<std::uint32_t> affected = queue;
    std::sort(affected.begin(), affected.end());
    affected.erase(std::unique(affected.begin(), affected.end()), affected.end());

    expireMotion();

    std::uint64_t const allotment = fractureAllotment(fractureBudget, movingPieceCount());

    std::vector<std::uint32_t> candidates;
    double volumeSum = 0.0;
    for (std::uint32_t a : affected) {
        MatterPiece const& piece = pieces[a - 1];
        if (stressAt(blow, boxDistance(blow.point, piece)) > fractureThreshold &&
            piece.generation <= lastSplittingGeneration) {
            candidates.push_back(a);
            volumeSum += piece.mass / 1200.0;
        }
    }
    sortHeaviestFirst(candidates, pieces);
    std::vector<double> volumes;
    volumes.reserve(candidates.size());
    for (std::uint32_t c : candidates) volumes.push_back(pieces[c - 1].mass / 1200.0);
    std::vector<std::uint32_t> const candidateQuotas = splitQuotas(volumes, volumeSum, allotment);

    // Indexed by piece id, with room for every fragment this impact may add.
    std::size_t const slots = initialCount + 2 * allotment + 1;
    if (rootScratch.size() < slots) {
        rootScratch.resize(slots, 0);
        quotaScratch.resize(slots, 0);
    }
    std::vector<std::uint32_t>& root = rootScratch;
    std::vector<std::uint32_t>& quota = quotaScratch;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        root[candidates[i]] = candidates[i];
        quota[candidates[i]] = candidateQuotas[i];
    }

    std::vector<std::uint32_t> work = affected;
    sortHeaviestFirst(work, pieces);
    double energy = blow.energy;
    std::uint64_t splits = 0;
    std::vector<std::uint32_t> fragments;
    std::vector<std::uint32_t> parents;
    for (std::size_t next = 0; next < work.size(); ++next) {
        std::uint32_t const w = work[next];
        if (!pieces[w - 1].alive) continue;
        MatterPiece const parent = pieces[w - 1];
        double const d = boxDistance(blow.point, parent);
        double const p = stressAt(blow, d);
        pieces[w - 1].stress = p;
        if (!(p > fractureThreshold) || parent.generation > lastSplittingGeneration) continue;

        int const axis = splitAxis(parent.halfExtents);
        double const m = component(parent.halfExtents, axis);
        if (0.6 * d + 0.06 > 2.0 * m || m < shortestSplit) continue;

        Vec3 const h = parent.halfExtents;
        double const section = 4.0 * (axis == 0 ? h.y * h.z : (axis == 1 ? h.x * h.z : h.x * h.y));
        double const cost = 1.5 * section;
        if (cost > energy) continue;

        std::uint32_t const r = root[w];
        if (splits >= allotment || r == 0 || quota[r] == 0 || pieces.size() > pieceRoomForSplit) {
            impactExhausted = true;
            continue;
        }

        Fragments const parts = cutPiece(parent, axis, blow.point, time, groundLevel);
        // A parent the world could not have accepted (written into the list
        // directly) would give fragments add refuses: it stays whole.
        if (!soundPiece(parts.negative) || !soundPiece(parts.positive)) continue;
        pieces[w - 1].alive = false;
        parents.push_back(w);
        std::uint32_t const a = add(parts.negative);
        std::uint32_t const b = add(parts.positive);
        work.push_back(a);
        work.push_back(b);
        fragments.push_back(a);
        fragments.push_back(b);
        root[a] = r;
        root[b] = r;
        --quota[r];
        ++splits;
        ++piecesSplit;
        energy -= cost;
    }

    for (std::uint32_t c : candidates) {
        root[c] = 0;
        quota[c] = 0;
    }
    for (std::uint32_t f : fragments) root[f] = 0;

    // Whether every change of this impact stays among anchored pieces, which
    // no load path, support or assembly of a free piece can notice.
    auto anchored = [this](std::uint32_t p) { return pieces[p - 1].anchored; };
    bool anchoredOnly = std::all_of(affected.begin(), affected.end(), anchored) &&
                        std::all_of(fragments.begin(), fragments.end(), anchored);
    std::vector<std::uint64_t> broken; // bonds that lost intact here, by index
    if (local) {
        // Only parents and fragments changed since the grid was last rebuilt,
        // and a parent's intact bonds are its adjacency list.
        std::vector<std::uint32_t> changed = parents;
        changed.insert(changed.end(), fragments.begin(), fragments.end());
        std::sort(changed.begin(), changed.end());
        rebuildGridFor(changed);
        for (std::uint32_t p : parents) {
            if (p > adjacency.size()) continue; // a fragment split again: no bonds yet
            for (std::uint64_t b : adjacency[p - 1]) {
                Bond& bond = bonds[b];
                if (!bond.intact) continue;
                bond.intact = false;
                broken.push_back(b);
                anchoredOnly = anchoredOnly && anchored(bond.first) && anchored(bond.second);
            }
        }
    } else {
        rebuildGrid();
        for (Bond& bond : bonds)
            if (!pieces[bond.first - 1].alive || !pieces[bond.second - 1].alive) bond.intact = false;
    }
    std::size_t const firstNew = bonds.size();

    // Glue each fragment to what it touches; pairs of fragments are tried
    // once, from the lower id. Face contact needs bounds within 0.035 of
    // each other, so a piece whose bounds miss a fragment's bounds grown by
    // 0.04 cannot bond to it: one query over all fragments, filtered by
    // bounds, tries the same pieces in the same order as a query per
    // fragment, without testing every piece of each 32 m cell against each.
    Vec3 const pad{0.04, 0.04, 0.04};
    Box reachOfAll{{1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}};
    std::vector<Box> reachOf(fragments.size());
    bool anyFragment = false;
    for (std::size_t k = 0; k < fragments.size(); ++k) {
        if (!pieces[fragments[k] - 1].alive) continue;
        Box const b = pieces[fragments[k] - 1].bounds();
        reachOf[k] = Box{b.min - pad, b.max + pad};
        reachOfAll = unite(reachOfAll, reachOf[k]);
        anyFragment = true;
    }
    if (anyFragment && local) {
        // The session's fine index holds every piece the grid registered.
        if (fractureIndex.empty()) {
            for (std::size_t i = 0; i < initialCount; ++i)
                if (pieces[i].alive && !isEmpty(registeredCells[i])) fractureIndex.insert(pieces[i].id, pieces[i].bounds());
        }
        for (std::uint32_t f : fragments)
            if (pieces[f - 1].alive && !isEmpty(registeredCells[f - 1])) fractureIndex.insert(f, pieces[f - 1].bounds());
    }
    if (anyFragment && local && worldGridWalks(reachOfAll)) {
        // What the grid query gives, narrowed to bounds meeting a fragment's
        // reach: the alive pieces registered in the grid whose bounds meet
        // it; looked up per fragment in fine cells, in the same order.
        std::vector<std::uint32_t> found;
        for (std::size_t k = 0; k < fragments.size(); ++k) {
            std::uint32_t const f = fragments[k];
            if (!pieces[f - 1].alive) continue;
            found.clear();
            fractureIndex.gather(reachOf[k], found);
            sortIds(found);
            found.erase(std::unique(found.begin(), found.end()), found.end());
            for (std::uint32_t other : found) {
                if (other == f || (other > initialCount && other < f)) continue;
                if (other > pieces.size() || !pieces[other - 1].alive || isEmpty(registeredCells[other - 1])) continue;
                if (!overlaps(reachOf[k], poseCache.bounds(other - 1, pieces[other - 1]))) continue;
                addBond(f, other);
            }
        }
    } else if (anyFragment) {
        std::vector<std::uint32_t> near;
        std::vector<Box> nearBounds;
        for (std::uint32_t other : query(reachOfAll)) {
            if (other > pieces.size() || !pieces[other - 1].alive) continue;
            Box const b = pieces[other - 1].bounds();
            if (!overlaps(reachOfAll, b)) continue;
            near.push_back(other);
            nearBounds.push_back(b);
        }
        for (std::size_t k = 0; k < fragments.size(); ++k) {
            std::uint32_t const f = fragments[k];
            if (!pieces[f - 1].alive) continue;
            for (std::size_t n = 0; n < near.size(); ++n) {
                std::uint32_t const other = near[n];
                if (other == f || (other > initialCount && other < f)) continue;
                if (!overlaps(reachOf[k], nearBounds[n])) continue;
                addBond(f, other);
            }
        }
    }

    for (std::size_t b = firstNew; b < bonds.size(); ++b)
        anchoredOnly = anchoredOnly && anchored(bonds[b].first) && anchored(bonds[b].second);

    // Bonds near the blow give way. Each bond's outcome is its own, so the
    // order they are taken in, and taking one twice, change nothing.
    auto loosen = [&](std::uint64_t index) {
        Bond& bond = bonds[index];
        if (!bond.intact) return;
        anchoredOnly = anchoredOnly && anchored(bond.first) && anchored(bond.second);
        double const p = stressAt(blow, length(bond.point - blow.point));
        bond.stress = p;
        if (p > fractureThreshold) {
            bond.intact = false;
            ++bondsBroken;
            broken.push_back(index);
        }
    };
    if (local) {
        // The intact bonds at a marked piece: those of its adjacency list
        // (fragments have none yet) and the bonds glued just now.
        for (std::uint32_t a : affected)
            for (std::uint64_t b : adjacency[a - 1]) loosen(b);
        for (std::size_t b = firstNew; b < bonds.size(); ++b) loosen(b);
    } else {
        std::vector<std::uint8_t>& marked = markScratch;
        if (marked.size() < pieces.size() + 1) marked.resize(pieces.size() + 1, 0);
        for (std::uint32_t a : affected) marked[a] = 1;
        for (std::uint32_t f : fragments) marked[f] = 1;
        for (std::size_t b = 0; b < bonds.size(); ++b)
            if (marked[bonds[b].first] || marked[bonds[b].second]) loosen(b);
        for (std::uint32_t a : affected) marked[a] = 0;
        for (std::uint32_t f : fragments) marked[f] = 0;
    }
    topologyDirty = true;
    if (local && anchoredOnly && loadPathsSettled && time + 1e-9 < motionDeadline)
        refreshAnchoredChanges(parents, fragments, broken, firstNew);
    else
        refreshTopology();
    sessionFresh = blastSession;

    struct Weighted {
        std::uint32_t id;
        double weight;
    };
    std::vector<Weighted> weighted;
    double weightSum = 0.0;
    for (std::uint32_t w : work) {
        MatterPiece const& piece = pieces[w - 1];
        if (!piece.alive) continue;
        double const falloff = boxDistance(blow.point, piece) / falloffRadius(blow) + 1.0;
        double const weight = std::min(piece.mass, 1.0) / (falloff * falloff);
        weighted.push_back({w, weight});
        weightSum += weight;
    }

    if (blow.opensWindow) {
        for (Weighted const& entry : weighted) {
            Vec3 const share = blow.impulse * entry.weight / std::max(weightSum, 1e-20);
            applyAssemblyImpulse(pieces[entry.id - 1].assembly, share, blow.point, true);
            impulseToBodies += length(share);
        }
    }

    // Loose debris of a standing structure flies off the struck face.
    if (splits > 0 && energy > 0.0) {
        bool anySupported = false;
        double looseSum = 0.0;
        for (Weighted const& entry : weighted) {
            if (pieces[entry.id - 1].supported) anySupported = true;
            else looseSum += entry.weight;
        }
        if (anySupported) {
            Vec3 total;
            for (Weighted const& entry : weighted) {
                MatterPiece const& piece = pieces[entry.id - 1];
                if (piece.supported) continue;
                Vec3 const c = piece.center;
                double const mass = piece.mass;
                std::int32_t const assembly = piece.assembly;
                Vec3 const r = c - blow.point;
                Vec3 const across = r - normal * dot(r, normal);
                double const acrossLength = length(across);
                Vec3 const spread = acrossLength > 1e-9 ? across * 0.7 / acrossLength : Vec3{};
                Vec3 const sum = normal + spread;
                double const sumLength = length(sum);
                Vec3 const direction = sumLength > 1e-9 ? sum / sumLength : Vec3{};
                double const magnitude =
                    std::sqrt(2.0 * mass * kickShare * energy * entry.weight / std::max(looseSum, 1e-20));
                Vec3 const kick = direction * magnitude;
                applyAssemblyImpulse(assembly, kick, c, true);
                total += kick;
            }
            double const reaction = length(total);
            if (reaction >= 1e-12) impulseToGround += reaction;
        }
    }

    expireMotion();
    if (!weighted.empty())
        emitSound(pieces[weighted.front().id - 1], blow.point, blow.energy, splits > 0, 0.0);
}

} // namespace vesk
