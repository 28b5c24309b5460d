#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "earth/hash.h"
#include "lab/lab.h"

namespace ombrel {

namespace {

using vesk::Box;
using vesk::Organism;
using vesk::Polyhedron;
using vesk::Vec3;

// Touching or grazing boxes leave room; only a deeper overlap blocks a spot.
constexpr double overlapDepth = 0.001;

constexpr Vec3 treeHalfExtents{0.9, 0.55, 0.9}; // stands on the unturned floor
constexpr double treeHeight = 0.55;
constexpr double treeReach = 23.1;          // planting never reaches past this
constexpr std::uint64_t attemptFloor = 384; // attempts allowed per capacity slot, at least
constexpr std::uint32_t batchStride = 100003;
constexpr std::uint32_t drawStride = 59;
constexpr std::uint32_t spotCount = 16;
constexpr double filterMargin = 0.01;

bool overlapping(Polyhedron const& a, Polyhedron const& b)
{
    vesk::Contact contact;
    return vesk::collide(a, b, contact) && contact.depth > overlapDepth;
}

// Boxes whose bounds are apart cannot overlap, so the bounds test only saves
// the separating-axis test. A box that is not finite meets nothing either
// way (collide never reports it).
bool overlappingWithin(Polyhedron const& a, Box const& aBounds, Polyhedron const& b, Box const& bBounds)
{
    return vesk::overlaps(aBounds, bBounds) && overlapping(a, b);
}

// A live organism's box with its bounds, for tests against many boxes.
struct Body {
    Polyhedron box;
    Box bounds;
};

Body bodyOf(Organism const& organism)
{
    Polyhedron const box = vesk::Ecology::body(organism);
    return {box, box.bounds()};
}

Organism tree(double x, double z, double food)
{
    Organism o;
    o.kind = vesk::LifeKind::Tree;
    o.center = {x, treeHeight, z};
    o.halfExtents = treeHalfExtents;
    o.food = food;
    return o;
}

// The seed parameter wrapped into 32 bits: negative seeds count back from 2^32.
std::uint32_t seed32(double seed)
{
    constexpr double wrap = 4294967296.0;
    return static_cast<std::uint32_t>(std::fmod(std::fmod(seed, wrap) + wrap, wrap));
}

double positive(double weight) { return weight > 0.0 ? weight : 0.0; }

// The ability of newborn block k of a batch: each ability with a chance in
// proportion to its positive weight, one third each when none is positive.
vesk::Ability drawAbility(Settings const& settings, std::uint32_t base, std::uint32_t k)
{
    double const red = positive(settings.redWeight);
    double const green = positive(settings.greenWeight);
    double const blue = positive(settings.blueWeight);
    double const m = std::max({red, green, blue});
    double j = 1.0;
    double h = 2.0;
    double i = 3.0;
    if (m > 0.0) {
        j = red / m;
        h = j + green / m;
        i = h + blue / m;
    }
    double const x = vesk::unitFromHash(vesk::hash32Twice(base + drawStride * k)) * i;
    if (x < j)
        return vesk::Ability::Propulsion;
    return x < h ? vesk::Ability::Feeding : vesk::Ability::Adhesion;
}

} // namespace

void Lab::trees()
{
    double const s = settings.foodSpacing;
    if (!(s > 0.0))
        return;

    std::uint64_t liveTrees = 0;
    for (Organism const& o : ecology.organisms)
        if (o.alive && o.kind == vesk::LifeKind::Tree)
            ++liveTrees;

    // Compared as doubles, converted after: a subnormal spacing makes the
    // quotient infinite, and the capacity is at most a million.
    double const cells = std::floor(std::min(std::abs(settings.releaseRadius), treeReach) / s);
    auto const n = static_cast<std::int32_t>(std::min(static_cast<double>(ecology.capacity), cells));
    std::uint64_t const attemptLimit = 4 * std::max<std::uint64_t>(ecology.capacity, attemptFloor);
    auto const maxFood = static_cast<std::uint64_t>(settings.maxFood);

    // Only live organisms whose bounds reach the band of the planting grid
    // can block a tree; each row narrows them once more by x. The margin
    // keeps both filters wider than any tree's bounds.
    double const span = static_cast<double>(n) * s;
    double const reachX = treeHalfExtents.x + filterMargin;
    double const reachZ = treeHalfExtents.z + filterMargin;
    Box const field{{-span - reachX, -filterMargin, -span - reachZ},
                    {span + reachX, 2.0 * treeHeight + filterMargin, span + reachZ}};
    std::vector<Body> blockers;
    for (Organism const& o : ecology.organisms) {
        if (!o.alive)
            continue;
        Body body = bodyOf(o);
        // Bounds that are not finite compare false and drop out, as collide
        // would refuse them anyway.
        if (vesk::overlaps(body.bounds, field))
            blockers.push_back(body);
    }
    std::vector<Body const*> row;
    std::vector<Body> planted;
    std::vector<Box> pieceBounds(physics.pieces.size());
    for (std::size_t p = 0; p < physics.pieces.size(); ++p)
        pieceBounds[p] = physics.pieces[p].bounds();

    std::uint64_t attempts = 0;
    for (std::int32_t j = -n; j <= n; ++j) {
        double const x = static_cast<double>(j) * s;
        row.clear();
        Box const slab{{x - reachX, field.min.y, field.min.z}, {x + reachX, field.max.y, field.max.z}};
        for (Body const& b : blockers)
            if (vesk::overlaps(b.bounds, slab))
                row.push_back(&b);
        planted.clear();

        for (std::int32_t i = -n; i <= n; ++i) {
            ++attempts;
            if (attempts > attemptLimit || ecology.organisms.size() >= ecology.softLimit || liveTrees >= maxFood)
                return;
            Organism const candidate = tree(x, static_cast<double>(i) * s, settings.foodEnergy);
            Body const body = bodyOf(candidate);
            if (!contains(body.box))
                continue;
            bool blocked = false;
            for (Body const* b : row)
                if ((blocked = overlappingWithin(body.box, body.bounds, b->box, b->bounds)))
                    break;
            // Trees planted earlier in this row; those of earlier rows have
            // joined the blockers.
            for (std::size_t t = 0; !blocked && t < planted.size(); ++t)
                blocked = overlappingWithin(body.box, body.bounds, planted[t].box, planted[t].bounds);
            if (!blocked)
                for (std::uint32_t id : physics.query(body.bounds)) {
                    // The grid may still list pieces that died since it was built.
                    if (id == 0 || id > physics.pieces.size() || !physics.pieces[id - 1].alive)
                        continue;
                    if ((blocked = overlappingWithin(body.box, body.bounds, physics.pieces[id - 1],
                                                     pieceBounds[id - 1])))
                        break;
                }
            if (blocked)
                continue;
            ecology.organisms.push_back(candidate);
            planted.push_back(body);
            ++liveTrees;
        }
        blockers.insert(blockers.end(), planted.begin(), planted.end());
    }
}

void Lab::rain()
{
    configure();
    if (!(settings.releaseCount > 0.0) || !(settings.newbornSize > 0.0))
        return;

    std::uint32_t const base = vesk::hash32(rains * batchStride + seed32(settings.seed));
    ++rains;

    std::size_t const first = ecology.organisms.size();
    // Compared as doubles, converted after: a count of 1e300 is valid.
    auto const count =
        static_cast<std::uint64_t>(std::min(static_cast<double>(ecology.capacity), settings.releaseCount));
    ecology.rainBlocks(physics, {0.0, 0.0, 0.0}, settings.releaseRadius, base, count, settings.releaseHeight, 0.0);

    std::vector<Box> pieceBounds(physics.pieces.size());
    for (std::size_t p = 0; p < physics.pieces.size(); ++p)
        pieceBounds[p] = physics.pieces[p].bounds();
    std::vector<Body> bodies;
    bodies.reserve(ecology.organisms.size());
    for (Organism const& o : ecology.organisms)
        bodies.push_back(bodyOf(o));

    double const size = settings.newbornSize;
    double const speed = settings.newbornSpeed;
    for (std::size_t index = first; index < ecology.organisms.size(); ++index) {
        auto const k = static_cast<std::uint32_t>(index - first);
        {
            Organism& o = ecology.organisms[index];
            o.ability = drawAbility(settings, base, k);
            if (o.ability != vesk::Ability::Propulsion)
                o.direction = {0.0, -1.0, 0.0};
            o.halfExtents = o.halfExtents * size;
            Vec3 const h = o.halfExtents;
            o.energy = 8.0 * (h.x * h.y * h.z) * settings.newbornEnergy;
            o.stickiness *= settings.newbornStickiness;
            o.velocity = o.velocity * speed;
            o.angularVelocity = o.angularVelocity * speed;
        }

        // Blocks later in the batch are tested at the sizes rainBlocks gave them.
        bodies[index] = bodyOf(ecology.organisms[index]);
        Body const& body = bodies[index];
        bool blocked = !contains(body.box);
        for (std::size_t other = 0; !blocked && other < ecology.organisms.size(); ++other)
            blocked = other != index && ecology.organisms[other].alive &&
                      overlappingWithin(body.box, body.bounds, bodies[other].box, bodies[other].bounds);
        for (std::size_t p = 0; !blocked && p < physics.pieces.size(); ++p)
            blocked = physics.pieces[p].alive &&
                      overlappingWithin(body.box, body.bounds, physics.pieces[p], pieceBounds[p]);
        if (blocked) {
            // The ecology drops it at its next slow step; it was never born.
            ecology.organisms[index].alive = false;
            --ecology.births;
        }
    }
}

bool Lab::release(std::uint64_t index)
{
    configure();
    if (index >= ecology.catalogue.size())
        return false;
    vesk::BioAssembly const species = ecology.catalogue[index];
    // Nothing to place: spawnAssembly would add nothing.
    if (species.blocks.empty())
        return false;
    if (ecology.softLimit < ecology.organisms.size() + species.blocks.size())
        return false;

    // spawnAssembly rests the lowest box bottom on the spot, so the spot is
    // tested with the boxes where they will be placed, lifted exactly as it
    // lifts them.
    double lowest = 1e30;
    for (vesk::BioTemplate const& t : species.blocks) {
        Polyhedron box;
        box.center = t.center;
        box.halfExtents = t.halfExtents;
        box.orientation = t.orientation;
        lowest = std::min(lowest, box.bounds().min.y);
    }

    std::vector<Body> live;
    for (Organism const& o : ecology.organisms)
        if (o.alive)
            live.push_back(bodyOf(o));

    auto freeAt = [&](Vec3 spot) {
        for (vesk::BioTemplate const& t : species.blocks) {
            Polyhedron box;
            box.center = {spot.x + t.center.x, spot.y + t.center.y - lowest, spot.z + t.center.z};
            box.halfExtents = t.halfExtents;
            box.orientation = t.orientation;
            Box const bounds = box.bounds();
            if (!contains(box))
                return false;
            for (Body const& b : live)
                if (overlappingWithin(box, bounds, b.box, b.bounds))
                    return false;
            for (std::uint32_t id : physics.query(bounds)) {
                // The grid may still list pieces that died since it was built.
                if (id == 0 || id > physics.pieces.size() || !physics.pieces[id - 1].alive)
                    continue;
                vesk::MatterPiece const& piece = physics.pieces[id - 1];
                if (overlappingWithin(box, bounds, piece, piece.bounds()))
                    return false;
            }
        }
        return true;
    };

    for (std::uint32_t k = 0; k < spotCount; ++k) {
        Vec3 const spot{static_cast<double>(k % 4) * 4.0 - 6.0, static_cast<double>(k / 4) * 4.0 + 6.0, 0.0};
        if (!freeAt(spot))
            continue;
        std::size_t const before = ecology.organisms.size();
        ecology.spawnAssembly(species, spot, 0);
        return ecology.organisms.size() > before;
    }
    return false;
}

} // namespace ombrel
