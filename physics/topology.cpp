#include <algorithm>
#include <cmath>

#include "physics/physics.h"

namespace vesk {

namespace {

constexpr double normalStressLimit = 4.5e7; // pascals
constexpr double bendingStressLimit = 2.5e7;
constexpr int maxLoadIterations = 8; // bounds the cost of a breaking cascade per refresh

std::uint32_t otherEnd(Bond const& bond, std::uint32_t id) { return bond.first == id ? bond.second : bond.first; }

// The angular velocity whose angular momentum is L under the full inertia
// tensor: diagonal `inertia`, products of inertia `products` (xy, xz, yz).
// Dividing by the diagonal alone would turn a rigid spin about an
// off-diagonal axis into a faster one at every refresh, so a body refreshed
// every tick would spin up without bound. Without products (a lone piece,
// pieces in a row along an axis) it is the plain division.
Vec3 spinFromMomentum(Vec3 L, Vec3 inertia, Vec3 products)
{
    if (products == Vec3{})
        return {L.x / inertia.x, L.y / inertia.y, L.z / inertia.z};
    // Symmetric tensor [[a, -p, -q], [-p, b, -r], [-q, -r, c]], solved by its adjugate.
    double const a = inertia.x, b = inertia.y, c = inertia.z;
    double const p = products.x, q = products.y, r = products.z;
    double const c00 = b * c - r * r;
    double const c01 = p * c + q * r;
    double const c02 = p * r + q * b;
    double const c11 = a * c - q * q;
    double const c12 = a * r + p * q;
    double const c22 = a * b - p * p;
    double const det = a * c00 - p * c01 - q * c02;
    return {(c00 * L.x + c01 * L.y + c02 * L.z) / det, (c01 * L.x + c11 * L.y + c12 * L.z) / det,
            (c02 * L.x + c12 * L.y + c22 * L.z) / det};
}

} // namespace

void Physics::rebuildAdjacency()
{
    // Inner lists are emptied rather than replaced so their storage is reused.
    adjacency.resize(pieces.size());
    for (std::vector<std::uint64_t>& list : adjacency) list.clear();
    for (std::size_t i = 0; i < bonds.size(); ++i) {
        Bond& bond = bonds[i];
        if (!pieces[bond.first - 1].alive || !pieces[bond.second - 1].alive) {
            bond.intact = false;
            continue;
        }
        if (!bond.intact) {
            brokenPairs.insert(pairKey(bond.first, bond.second));
            continue;
        }
        adjacency[bond.first - 1].push_back(i);
        adjacency[bond.second - 1].push_back(i);
    }
}

void Physics::refreshLoadPaths()
{
    double const g = length(gravity);
    Vec3 const down = g > 1e-9 ? gravity / g : Vec3{};

    std::size_t const n = pieces.size();
    std::vector<std::int32_t>& depth = depthScratch;
    std::vector<std::uint32_t>& order = orderScratch;
    std::vector<double>& load = loadScratch;
    depth.assign(n, -1);
    load.assign(n, 0.0);
    order.clear();

    for (std::size_t i = 0; i < n; ++i) {
        if (pieces[i].alive && pieces[i].anchored) {
            depth[i] = 0;
            order.push_back(pieces[i].id);
        }
    }
    for (std::size_t next = 0; next < order.size(); ++next) {
        std::uint32_t const p = order[next];
        for (std::uint64_t b : adjacency[p - 1]) {
            std::uint32_t const q = otherEnd(bonds[b], p);
            if (depth[q - 1] == -1) {
                depth[q - 1] = depth[p - 1] + 1;
                order.push_back(q);
            }
        }
    }

    for (std::size_t i = 0; i < n; ++i) {
        MatterPiece& piece = pieces[i];
        bool const reached = piece.alive && depth[i] >= 0;
        if (reached) {
            piece.supported = true;
        } else if (piece.supported) {
            // Losing support wakes the piece so that its new assembly moves.
            piece.supported = false;
            piece.asleep = false;
            piece.touchedAt = time;
        }
        if (piece.alive) load[i] = g * piece.mass;
    }

    for (std::size_t k = order.size(); k-- > 0;) {
        std::uint32_t const p = order[k];
        MatterPiece& piece = pieces[p - 1];
        if (piece.anchored) continue;
        std::int32_t const d = depth[p - 1];
        std::vector<std::uint64_t> const& bondsOfP = adjacency[p - 1];
        double sum = 0.0;
        for (std::uint64_t b : bondsOfP)
            if (depth[otherEnd(bonds[b], p) - 1] < d) sum += bonds[b].area;
        double const den = std::max(sum, 1e-4);
        for (std::uint64_t b : bondsOfP) {
            Bond& bond = bonds[b];
            std::uint32_t const q = otherEnd(bond, p);
            if (depth[q - 1] >= d) continue;
            double const share = load[p - 1] * bond.area / den;
            load[q - 1] += share;
            Vec3 const r = piece.center - bond.point;
            double const lever = length(r - down * dot(down, r));
            double const c = dot(bond.normal, down);
            double const sigma = std::fabs(c) * share / bond.area;
            double const sideways = 1.0 - c * c;
            double const tau = sideways > 0.0 ? std::sqrt(sideways) * share / bond.area : 0.0;
            double const root = std::sqrt(bond.area);
            double const k = root > 1.0 ? bond.area * root : bond.area;
            double const beta = lever * share / k * 0.12 + tau;
            double const stress = std::max(beta, sigma);
            bond.stress = stress;
            piece.stress = stress;
            if (sigma > normalStressLimit || beta > bendingStressLimit) {
                bond.intact = false;
                ++bondsBroken;
                topologyDirty = true;
            }
        }
    }
}

void Physics::rebuildAssemblies()
{
    std::size_t const n = pieces.size();
    for (MatterPiece& piece : pieces) piece.assembly = -1;
    visitedScratch.assign(n, 0);

    // Old assembly records are recycled so their member lists keep their storage.
    std::size_t built = 0;
    for (std::size_t start = 0; start < n; ++start) {
        MatterPiece const& seed = pieces[start];
        if (!seed.alive || seed.supported || visitedScratch[start]) continue;
        if (built == assemblies.size()) assemblies.emplace_back();
        Assembly& assembly = assemblies[built];
        std::vector<std::uint32_t>& members = assembly.members;
        members.clear();
        members.push_back(seed.id);
        visitedScratch[start] = 1;
        for (std::size_t next = 0; next < members.size(); ++next) {
            std::uint32_t const m = members[next];
            for (std::uint64_t b : adjacency[m - 1]) {
                std::uint32_t const o = otherEnd(bonds[b], m);
                if (!visitedScratch[o - 1] && !pieces[o - 1].supported) {
                    visitedScratch[o - 1] = 1;
                    members.push_back(o);
                }
            }
        }

        measureAssembly(built);
        ++built;
    }
    assemblies.resize(built);
}

// Mass, centre, motion and inertia of an assembly from its members, which
// it claims; what every topology refresh computes for it.
void Physics::measureAssembly(std::size_t index)
{
    Assembly& assembly = assemblies[index];
    std::vector<std::uint32_t> const& members = assembly.members;
    double mass = 0.0;
    Vec3 weighted;
    Vec3 momentum;
    for (std::uint32_t m : members) {
        MatterPiece& piece = pieces[m - 1];
        piece.assembly = static_cast<std::int32_t>(index);
        mass += piece.mass;
        weighted += piece.center * piece.mass;
        momentum += piece.velocity * piece.mass;
    }
    Vec3 const center = weighted / mass;
    Vec3 const velocity = momentum / mass;

    Vec3 inertia;
    Vec3 products;
    Vec3 angular;
    double activeSince = 0.0;
    bool asleep = true;
    for (std::uint32_t m : members) {
        MatterPiece const& piece = pieces[m - 1];
        double const mi = piece.mass;
        Vec3 const d = piece.center - center;
        Vec3 const h = piece.halfExtents;
        double const ox = mi * (h.y * h.y + h.z * h.z) / 3.0;
        double const oy = mi * (h.x * h.x + h.z * h.z) / 3.0;
        double const oz = mi * (h.x * h.x + h.y * h.y) / 3.0;
        inertia.x += mi * (d.y * d.y + d.z * d.z) + ox;
        inertia.y += mi * (d.x * d.x + d.z * d.z) + oy;
        inertia.z += mi * (d.x * d.x + d.y * d.y) + oz;
        products += Vec3{d.x * d.y, d.x * d.z, d.y * d.z} * mi;
        Vec3 const w = piece.angularVelocity;
        angular += cross(d, (piece.velocity - velocity) * mi) + Vec3{ox * w.x, oy * w.y, oz * w.z};
        activeSince = std::max(activeSince, piece.touchedAt);
        asleep = asleep && piece.asleep;
    }

    assembly.center = center;
    assembly.velocity = velocity;
    assembly.angularVelocity = spinFromMomentum(angular, inertia, products);
    assembly.inertia = inertia;
    assembly.mass = mass;
    assembly.restTime = 0.0;
    assembly.activeSince = activeSince;
    assembly.asleep = asleep;
}

void Physics::refreshTopology()
{
    topologyWalked += pieces.size() + bonds.size();
    for (int iteration = 0; iteration < maxLoadIterations; ++iteration) {
        topologyDirty = false;
        rebuildAdjacency();
        refreshLoadPaths();
        if (!topologyDirty) break;
    }
    // Bonds still breaking in the last pass leave work for the next refresh.
    loadPathsSettled = !topologyDirty;
    impulsedAssemblies.clear();
    rebuildAdjacency();
    rebuildAssemblies();

    frozen = false;
    if (time + 1e-9 >= motionDeadline)
        freezeAll();

    rebuildGrid();
    topologyDirty = false;
}

// Why this equals refreshTopology here: the world was current after the
// last refresh (whose load pass settled), and since then only impulses
// changed bodies and only this impact changed pieces and bonds, all of them
// anchored. Anchored pieces are the roots of every load path and carry no
// stress of their own, and a bond between two of them neither reaches a
// piece nor carries load; so depths, search order, loads and stresses of
// every free or supported piece come out as they were, no bond breaks, and
// no assembly gains or loses a member. What remains is the adjacency of the
// changed bonds, the broken pairs, the support flags of the pieces that died
// or appeared, and the assemblies that impulses moved.
void Physics::refreshAnchoredChanges(std::vector<std::uint32_t> const& parents,
                                     std::vector<std::uint32_t> const& fragments,
                                     std::vector<std::uint64_t> const& broken, std::size_t firstNew)
{
    adjacency.resize(pieces.size());
    for (std::uint64_t b : broken) {
        Bond const& bond = bonds[b];
        for (std::uint32_t end : {bond.first, bond.second}) std::erase(adjacency[end - 1], b);
        if (pieces[bond.first - 1].alive && pieces[bond.second - 1].alive)
            brokenPairs.insert(pairKey(bond.first, bond.second));
    }
    for (std::size_t b = firstNew; b < bonds.size(); ++b) {
        Bond const& bond = bonds[b];
        if (!bond.intact) continue; // broken at once: already in broken
        adjacency[bond.first - 1].push_back(b);
        adjacency[bond.second - 1].push_back(b);
    }
    for (std::uint32_t p : parents) {
        MatterPiece& piece = pieces[p - 1];
        if (piece.alive || !piece.supported) continue;
        piece.supported = false;
        piece.asleep = false;
        piece.touchedAt = time;
    }
    for (std::uint32_t f : fragments) {
        MatterPiece& piece = pieces[f - 1];
        piece.supported = piece.alive;
        piece.assembly = -1;
    }
    std::sort(impulsedAssemblies.begin(), impulsedAssemblies.end());
    impulsedAssemblies.erase(std::unique(impulsedAssemblies.begin(), impulsedAssemblies.end()), impulsedAssemblies.end());
    for (std::uint32_t a : impulsedAssemblies)
        if (a < assemblies.size()) measureAssembly(a);
    impulsedAssemblies.clear();
    frozen = false;
    topologyDirty = false;
}

} // namespace vesk
