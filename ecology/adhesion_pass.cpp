#include <algorithm>
#include <cmath>

#include "ecology/adhesion_rules.h"
#include "ecology/block_volume.h"
#include "ecology/box_bounds.h"
#include "ecology/ecology.h"
#include "physics/physics.h"

namespace vesk {

namespace {

bool readyGluer(Organism const& organism, double elapsed)
{
    return organism.alive && glues(organism) && organism.cooldownUntil <= elapsed;
}

bool readyPartner(Organism const& organism, double elapsed)
{
    return organism.alive && !organism.needsPlacement && organism.cooldownUntil <= elapsed;
}

// Every new bond costs its gluer this much energy per unit of volume.
constexpr double bondCost = 0.003;

void payForBond(Organism& organism)
{
    double const left = organism.energy - bondCost * blockVolume(organism);
    organism.energy = left > 0.0 ? left : 0.0;
}

// Glue only reaches from a face slab 0.025 m thick; boxes whose bounds stay
// farther apart than this can have no contact area.
constexpr double contactMargin = 0.1;

bool apart(Box const& a, Box const& b)
{
    return finiteBounds(a) && finiteBounds(b) && !overlaps(grown(a, contactMargin), b);
}

std::uint64_t organismPair(std::uint32_t a, std::uint32_t b)
{
    return a < b ? (static_cast<std::uint64_t>(a) << 32) | b : (static_cast<std::uint64_t>(b) << 32) | a;
}

std::uint64_t matterPair(std::uint32_t organism, std::uint32_t piece)
{
    return (static_cast<std::uint64_t>(organism) << 32) | piece;
}

// Where the adhesion rules look for the matter pieces a block may glue to.
Box nearbyBox(Organism const& organism) { return grown(Ecology::bounds(organism), 0.03); }

Vec3 pieceOffset(Physics const& physics, std::uint32_t piece, Organism const& organism)
{
    if (piece == 0 || piece > physics.pieces.size()) // bonding refuses it anyway
        return {};
    return physics.pieces[piece - 1].center - organism.center;
}

} // namespace

// Adhesion as the rules read, for the block at list index i: it tries every
// ready organism in list order, then every nearby piece.
void Ecology::adhereLiterally(std::uint64_t i, Physics& physics)
{
    for (std::uint64_t k = 0; k < organisms.size(); ++k) {
        if (k == i || !readyPartner(organisms[k], elapsed))
            continue;
        if (!(organisms[i].energy > 0.0))
            break;
        if (connect(organisms[i].id, organisms[k].id, false, organisms[k].center - organisms[i].center, nullptr))
            payForBond(organisms[i]);
    }
    if (!(organisms[i].energy > 0.0))
        return;
    for (std::uint32_t piece : physics.query(nearbyBox(organisms[i]))) {
        if (!(organisms[i].energy > 0.0))
            break;
        Vec3 const offset = pieceOffset(physics, piece, organisms[i]);
        if (connect(organisms[i].id, piece, true, offset, &physics))
            payForBond(organisms[i]);
    }
}

// The same passes with the same results, cheap refusals first. A refusal
// changes nothing, so the order of its tests cannot be seen: bond counts and
// the pairs already joined are looked up instead of scanned, and partners
// whose boxes are apart are never tried. Candidates still come in list order.
void Ecology::adhere(Physics& physics)
{
    BlockWork& work = blockWork;
    if (literalPasses) {
        for (std::uint64_t i = 0; i < organisms.size(); ++i)
            if (readyGluer(organisms[i], elapsed))
                adhereLiterally(i, physics);
        return;
    }
    bool any = false;
    for (Organism const& organism : organisms)
        any = any || readyGluer(organism, elapsed);
    if (!any)
        return;
    pieceTable.refresh(physics);

    // Bonding answers for an id with its first live organism. Organisms that
    // share the id of an earlier live one are tried from every block, since
    // trying them may bond that other one.
    work.firstLive.reset(organisms.size());
    for (std::uint64_t i = organisms.size(); i-- > 0;)
        if (organisms[i].alive)
            work.firstLive.set(organisms[i].id, static_cast<std::uint32_t>(i));
    work.shadowed.clear();
    for (std::uint32_t i = 0; i < organisms.size(); ++i)
        if (organisms[i].alive && work.firstLive.find(organisms[i].id) != i)
            work.shadowed.push_back(i);
    work.bondCount.reset(organisms.size());
    work.organismPairs.reset(bonds.size());
    work.matterPairs.reset(bonds.size());
    for (BioBond const& bond : bonds)
        noteBond(bond);

    for (std::uint64_t i = 0; i < organisms.size(); ++i) {
        if (!readyGluer(organisms[i], elapsed))
            continue;
        if (work.firstLive.find(organisms[i].id) != i) {
            std::size_t const before = bonds.size();
            adhereLiterally(i, physics);
            for (std::size_t b = before; b < bonds.size(); ++b)
                noteBond(bonds[b]);
            continue;
        }

        work.grid.candidates(grown(work.bounds[i], contactMargin), work.candidates);
        if (!work.shadowed.empty()) {
            work.candidates.insert(work.candidates.end(), work.shadowed.begin(), work.shadowed.end());
            std::sort(work.candidates.begin(), work.candidates.end());
            work.candidates.erase(std::unique(work.candidates.begin(), work.candidates.end()), work.candidates.end());
        }
        for (std::uint32_t k : work.candidates) {
            if (k == i || !readyPartner(organisms[k], elapsed))
                continue;
            if (!(organisms[i].energy > 0.0))
                break;
            bool made = false;
            if (work.firstLive.find(organisms[k].id) != k) {
                made = connect(organisms[i].id, organisms[k].id, false, organisms[k].center - organisms[i].center,
                               nullptr);
                if (made)
                    noteBond(bonds.back());
            } else {
                made = tryBond(i, k);
            }
            if (made)
                payForBond(organisms[i]);
        }

        Organism const& a = organisms[i];
        std::uint32_t const count = work.bondCount.find(a.id);
        if (!(a.energy > 0.0) || bonds.size() >= 6 * capacity || (adhesionMask & (2u | 8u)) == 0 ||
            (count != IdTable::none && count >= a.bondLimit))
            continue;
        // The pieces the rules ask for, less those whose boxes are apart.
        for (std::uint32_t piece :
             pieceTable.candidates(physics, nearbyBox(a), grown(work.bounds[i], contactMargin))) {
            if (!(organisms[i].energy > 0.0))
                break;
            if (tryMatterBond(i, piece, physics))
                payForBond(organisms[i]);
        }
    }
}

void Ecology::noteBond(BioBond const& bond)
{
    BlockWork& work = blockWork;
    if (!bond.active)
        return;
    work.bondCount.add(bond.first, 1);
    if (bond.toMatter) {
        work.matterPairs.set(matterPair(bond.first, bond.second), 1);
    } else {
        if (bond.second != bond.first)
            work.bondCount.add(bond.second, 1);
        work.organismPairs.set(organismPair(bond.first, bond.second), 1);
    }
}

// `connect` between the first live organisms of their ids at list indices
// a and b.
bool Ecology::tryBond(std::uint64_t a, std::uint64_t b)
{
    BlockWork const& work = blockWork;
    Organism const& first = organisms[a];
    Organism const& second = organisms[b];
    if (first.id == 0 || second.id == 0 || first.id == second.id || bonds.size() >= 6 * capacity)
        return false;
    auto const atLimit = [&work](Organism const& o) {
        std::uint32_t const count = work.bondCount.find(o.id);
        return glues(o) && count != IdTable::none && count >= o.bondLimit;
    };
    if (atLimit(first) || atLimit(second))
        return false;
    bool const firstGlues = glues(first) && (adhesionClass(second) & adhesionMask) != 0;
    bool const secondGlues = glues(second) && (adhesionClass(first) & adhesionMask) != 0;
    if (!firstGlues && !secondGlues)
        return false;
    if (work.organismPairs.contains(organismPair(first.id, second.id)))
        return false;
    if (apart(work.bounds[a], work.bounds[b]))
        return false;
    double const strength = organismStrength(first, second, adhesionMask, adhesionHeight);
    if (!(strength > minimumStrength))
        return false;
    bonds.push_back(newBond(first.id, second.id, false, second.center - first.center, strength, first.orientation,
                            second.orientation));
    noteBond(bonds.back());
    return true;
}

// `connect` from the first live organism of its id at list index a to a piece.
bool Ecology::tryMatterBond(std::uint64_t a, std::uint32_t pieceId, Physics const& physics)
{
    BlockWork const& work = blockWork;
    Organism const& first = organisms[a];
    if (first.id == 0 || pieceId == 0 || pieceId > physics.pieces.size() || bonds.size() >= 6 * capacity)
        return false;
    std::uint32_t const count = work.bondCount.find(first.id);
    if (!glues(first) || (count != IdTable::none && count >= first.bondLimit))
        return false;
    MatterPiece const& piece = physics.pieces[pieceId - 1];
    if (!piece.alive || (adhesionClass(piece) & adhesionMask) == 0)
        return false;
    if (work.matterPairs.contains(matterPair(first.id, pieceId)))
        return false;
    if (apart(work.bounds[a], piece.bounds()))
        return false;
    double const strength = first.stickiness * contactArea(first, piece, first.faceMask, adhesionHeight);
    if (!(strength > minimumStrength))
        return false;
    bonds.push_back(newBond(first.id, pieceId, true, piece.center - first.center, strength, first.orientation,
                            piece.orientation));
    noteBond(bonds.back());
    return true;
}

} // namespace vesk
