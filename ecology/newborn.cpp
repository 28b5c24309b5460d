/*
 * Creates new block organisms in two ways: rainBlocks scatters randomly drawn blocks around a
 * centre, and spawnAssembly copies a stored assembly's blocks and bonds into the live lists at a
 * spot. Both first raise nextId past every present id and then hand out consecutive ids.
 * rainBlocks draws every field from one hash per attempt and drops blocks that clearAt rejects.
 * spawnAssembly adds either all of an assembly's blocks or none, and bonds them by their positions
 * in the assembly.
 */
#include <algorithm>
#include <numbers>

#include "earth/hash.h"
#include "ecology/block_random.h"
#include "ecology/ecology.h"
#include "physics/physics.h"

namespace vesk {

namespace {

constexpr Vec3 newbornColor{0.4, 0.7, 0.2};

// Ids never repeat: the next one lies past every id present, whoever added it.
void raiseNextId(std::vector<Organism> const& organisms, std::uint32_t& nextId)
{
    for (Organism const& o : organisms) {
        std::uint32_t const after = o.id + 1u;
        if (after > nextId)
            nextId = after;
    }
}

// 1 to 6 cyclically consecutive faces starting at face `start`.
std::uint32_t consecutiveFaces(std::uint32_t start, std::uint32_t extra)
{
    std::uint32_t mask = 0;
    // extra runs from 0 to 5, giving 1 to 6 faces: start 4 with extra 3 sets faces 4, 5, 0 and 1,
    // a mask of 51.
    for (std::uint32_t f = 0; f <= extra; ++f)
        mask |= 1u << ((start + f) % 6u);
    return mask;
}

// Every field drawn from the attempt's hash l; the id is the caller's.
Organism newborn(std::uint32_t l, Vec3 centre, double radius, double heightBase, double heightSpan)
{
    // Each field uses its own offset from l, so one attempt hash fixes the whole block.
    auto u = [l](std::uint32_t j) { return randomUnit(l + j); };
    auto h = [l](std::uint32_t j) { return hash32(l + j); };

    Organism o;
    o.origin = 0;
    o.kind = LifeKind::Block;
    o.state = OrganismState::Settled;
    o.ability = static_cast<Ability>(h(0) % 3u);
    // Horizontally within radius of the centre on x and z; vertically from heightBase to
    // heightBase + heightSpan above it.
    o.center = {centre.x + (2.0 * u(6) - 1.0) * radius, centre.y + heightBase + u(7) * heightSpan,
                centre.z + (2.0 * u(8) - 1.0) * radius};
    // Half extents from 0.2 to 0.6, so sides from 0.4 to 1.2.
    o.halfExtents = {0.2 + 0.4 * u(3), 0.2 + 0.4 * u(4), 0.2 + 0.4 * u(5)};
    o.velocity = 2.0 * randomVector(l + 21u);
    o.color = newbornColor;
    if (o.ability == Ability::Propulsion) {
        // A random direction scaled to unit length; a vector too short to scale leaves the zero
        // vector.
        Vec3 const v = randomVector(l + 12u);
        double const n = length(v);
        o.direction = n > 1e-9 ? v / n : Vec3{};
    } else {
        o.direction = faces[h(15) % 6u];
    }
    Vec3 const e = o.halfExtents;
    // 8 * x * y * z is the box volume, so energy is 0.65 to 0.9 per unit volume: half extents of
    // 0.5 give a volume of 1 and energy between 0.65 and 0.9.
    o.energy = (0.65 + 0.25 * u(20)) * 8.0 * e.x * e.y * e.z;
    o.cooldownUntil = 0.0;
    o.orientation = randomRotation(l + 9u);
    o.angularVelocity = 1.5 * randomVector(l + 24u);
    o.thrust = 0.3 + 9.7 * u(16);
    o.stickiness = 300.0 + 4700.0 * u(17);
    o.faceMask = consecutiveFaces(h(19) % 6u, h(18) % 6u);
    o.naturalLength = 0.8 + 0.4 * u(31);
    // One of 90, 120, 150 or 180 degrees, in radians.
    o.angle = (90.0 + 30.0 * static_cast<double>(h(32) & 3u)) * std::numbers::pi / 180.0;
    o.angularStiffness = 8.0 + 16.0 * u(33);
    // From 2 to 6 bonds.
    o.bondLimit = 2u + h(34) % 5u;
    o.brightness = 1.0;
    o.food = 6.0;
    o.alive = true;
    o.needsPlacement = false;
    o.generation = 0;
    o.health = 100.0;
    return o;
}

} // namespace

void Ecology::rainBlocks(Physics const& physics, Vec3 center, double radius, std::uint32_t seed, std::uint64_t count,
                         double heightBase, double heightSpan)
{
    raiseNextId(organisms, nextId);
    // Out of the way of the release square, yet still a box to keep clear of.
    Vec3 const avatar{center.x + radius + 10.0, center.y, center.z + radius + 10.0};
    for (std::uint64_t k = 0; k < count; ++k) {
        // Stops the whole rain once the list reaches softLimit.
        if (organisms.size() >= softLimit)
            return;
        // Each attempt gets its own hash from the seed and its count.
        std::uint32_t const l = hash32(seed + static_cast<std::uint32_t>(k) * 101u);
        Organism block = newborn(l, center, radius, heightBase, heightSpan);
        block.id = nextId++; // used up even when the block does not fit
        if (!clearAt(block, physics, organisms.size(), avatar))
            continue;
        organisms.push_back(std::move(block));
        ++births;
    }
}

void Ecology::spawnAssembly(BioAssembly const& assembly, Vec3 spot, std::uint64_t origin)
{
    std::uint64_t const blocks = assembly.blocks.size();
    // An empty assembly, or one that would push the list past softLimit, adds nothing.
    if (blocks == 0 || organisms.size() + blocks > softLimit)
        return;
    raiseNextId(organisms, nextId);
    std::uint32_t const first = nextId;

    // The structure keeps its stored pose and rests its lowest point on the spot.
    double lowest = 1e30;
    // Finds the lowest point of the stored poses: a block centred at y 0.5 with half extent 0.5
    // and no turn has its lowest point at 0.
    for (BioTemplate const& t : assembly.blocks) {
        Polyhedron box;
        box.center = t.center;
        box.halfExtents = t.halfExtents;
        box.orientation = t.orientation;
        lowest = std::min(lowest, box.bounds().min.y);
    }

    for (BioTemplate const& t : assembly.blocks) {
        Organism o;
        o.id = nextId++;
        o.origin = origin;
        o.kind = LifeKind::Block;
        o.state = OrganismState::Settled;
        // Subtracting the lowest point sets the structure's lowest point at spot.y.
        o.center = {spot.x + t.center.x, spot.y + t.center.y - lowest, spot.z + t.center.z};
        o.halfExtents = t.halfExtents;
        o.direction = t.direction;
        o.ability = t.ability;
        o.energy = t.energy;
        o.orientation = t.orientation;
        o.thrust = t.thrust;
        o.stickiness = t.stickiness;
        o.faceMask = t.faceMask;
        o.naturalLength = t.naturalLength;
        o.angle = t.angle;
        o.angularStiffness = t.angularStiffness;
        o.bondLimit = t.bondLimit;
        o.speciesId = assembly.id;
        o.bone = t.energy <= 0.0;
        o.color = newbornColor;
        organisms.push_back(std::move(o));
        ++births;
    }

    // Bond ends are assembly positions, turned into ids as first + position; this holds because
    // the blocks above took consecutive ids from first.
    for (std::size_t k = 0; k < assembly.bonds.size(); ++k) {
        auto const [i, j] = assembly.bonds[k];
        if (i >= blocks || j >= blocks)
            continue;
        BioTemplate const& a = assembly.blocks[i];
        BioTemplate const& b = assembly.blocks[j];
        Quaternion const inverse = a.orientation.conjugate();
        BioBond bond;
        bond.first = first + static_cast<std::uint32_t>(i);
        bond.second = first + static_cast<std::uint32_t>(j);
        bond.toMatter = false;
        bond.active = true;
        // Stored offsets, strengths and rotations pair with bonds by index; where a list is short,
        // the offset and rotation come from the two stored poses in the first block's frame, and
        // the strength is 500.
        bond.offset = k < assembly.offsets.size() ? assembly.offsets[k] : inverse.rotate(b.center - a.center);
        bond.strength = k < assembly.strengths.size() ? assembly.strengths[k] : 500.0;
        bond.rotation = k < assembly.rotations.size() ? assembly.rotations[k] : inverse * b.orientation;
        bonds.push_back(bond);
    }
}

} // namespace vesk
