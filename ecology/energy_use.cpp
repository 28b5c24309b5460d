#include <algorithm>
#include <cmath>
#include <optional>

#include "ecology/block_random.h"
#include "ecology/block_volume.h"
#include "ecology/box_bounds.h"
#include "ecology/ecology.h"

namespace vesk {

namespace {

double component(Vec3 v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// The mouth faces along the direction's largest component (on a tie y wins
// over x, and x or y over z), on the side of that component's sign.
int mouthFace(Vec3 d)
{
    double const x = std::fabs(d.x);
    double const y = std::fabs(d.y);
    double const z = std::fabs(d.z);
    int axis = 0;
    if (x > y)
        axis = z > x ? 2 : 0;
    else
        axis = z > y ? 2 : 1;
    return 2 * axis + (component(d, axis) < 0.0 ? 1 : 0);
}

// A mouth slab reaches 0.025 m beyond the block's own box; boxes whose
// bounds stay farther apart than this cannot meet it.
constexpr double mouthMargin = 0.1;

// Boxes whose bounds are this far apart are apart by at least as much, far
// beyond any rounding of the overlap test.
constexpr double boundsGap = 1e-3;


} // namespace

// Every live placed block spends from, or adds to, its structure's pool:
// propulsion pushes and pays, feeding bites, adhesion pays upkeep per bond,
// and every block pays metabolism. Later blocks see the pools as earlier
// ones left them.
void Ecology::spendEnergy(double dt)
{
    BlockWork& work = blockWork;
    work.bondCount.reset(organisms.size());
    for (BioBond const& bond : bonds) {
        if (!bond.active)
            continue;
        work.bondCount.add(bond.first, 1);
        if (!bond.toMatter && bond.second != bond.first)
            work.bondCount.add(bond.second, 1);
    }

    for (std::uint64_t j = 0; j < organisms.size(); ++j) {
        Organism const& block = organisms[j];
        if (!block.alive || block.kind != LifeKind::Block || block.bone || block.needsPlacement)
            continue;
        std::uint32_t const g = root(static_cast<std::uint32_t>(j));
        double const fill = fillOf(work.pool[g], work.volume[g]);
        double const volume = blockVolume(block);

        if (block.ability == Ability::Propulsion) {
            double const push = block.thrust * thrustScale * fill * dt;
            Vec3 direction = block.direction;
            double const size = length(direction);
            direction = size > 1e-9 ? direction / size : Vec3{};
            organisms[j].velocity += push * block.orientation.rotate(direction);
            work.pool[g] = atLeastZero(work.pool[g] - 0.025 * thrustCostScale * (block.thrust / 6.0) * fill *
                                                          volume * dt);
        } else if (block.ability == Ability::Feeding) {
            feed(j, g, fill, dt);
        } else if (block.ability == Ability::Adhesion) {
            std::uint32_t const count = work.bondCount.find(block.id);
            for (std::uint32_t k = 0; count != IdTable::none && k < count; ++k)
                work.pool[g] = atLeastZero(work.pool[g] - 0.002 * volume * dt);
        }
        work.pool[g] = atLeastZero(work.pool[g] - 0.0008 * metabolismScale * volume * dt);
    }
}

// The block at `index` bites every tree and every block of another structure
// that its mouth slab overlaps, once each.
void Ecology::feed(std::uint64_t index, std::uint32_t group, double fill, double dt)
{
    BlockWork& work = blockWork;
    Organism const& block = organisms[index];
    int const face = mouthFace(block.direction);
    int const axis = face / 2;
    Vec3 const normal = faces[static_cast<std::size_t>(face)];
    Vec3 const h = block.halfExtents;

    Polyhedron mouth;
    mouth.center = block.center + block.orientation.rotate({normal.x * h.x, normal.y * h.y, normal.z * h.z});
    mouth.halfExtents = {axis == 0 ? 0.025 : h.x, axis == 1 ? 0.025 : h.y, axis == 2 ? 0.025 : h.z};
    mouth.orientation = block.orientation;
    double const area = 4.0 * component(h, (axis + 1) % 3) * component(h, (axis + 2) % 3);
    double const bite = 0.8 * area * fill * dt;
    double const size = length(h);
    Vec3 const center = block.center;

    Box const mouthBounds = grown(mouth.bounds(), boundsGap);
    bool const mouthFinite = finiteBounds(mouthBounds);
    // Worked out at the first prey within reach; only the verdict of the
    // overlap test is used.
    std::optional<BoxFrame> mouthFrame;

    // Bounds that miss the mouth cannot meet it: the caller refuses those
    // first, the cheapest refusal.
    auto const tryPrey = [&](std::uint64_t k) {
        if (k == index)
            return;
        Organism& prey = organisms[k];
        if (!prey.alive || prey.needsPlacement || prey.bone ||
            (prey.kind != LifeKind::Tree && prey.kind != LifeKind::Block))
            return;
        std::uint32_t const other = root(static_cast<std::uint32_t>(k));
        if (other == group || !(length(center - prey.center) <= size + length(prey.halfExtents) + 0.04))
            return;
        if (!mouthFrame)
            mouthFrame = frameOf(mouth);
        Contact contact;
        if (!collideDepth(mouth, *mouthFrame, body(prey), organismFrame(k), contact))
            return;
        if (prey.kind == LifeKind::Tree) {
            double const taken = std::min(bite, prey.food);
            prey.food -= taken;
            work.pool[group] += taken;
            if (prey.food <= 1e-9)
                prey.alive = false;
        } else {
            double const taken = std::min(bite, work.pool[other]);
            work.pool[other] -= taken;
            work.pool[group] += taken;
        }
    };

    if (literalPasses) {
        for (std::uint64_t k = 0; k < organisms.size(); ++k)
            tryPrey(k);
        return;
    }
    work.grid.candidates(grown(work.bounds[index], mouthMargin), work.candidates);
    // Most candidates miss the mouth's bounds: refused here, without a call.
    for (std::uint32_t k : work.candidates) {
        Box const& bounds = work.bounds[k];
        if (mouthFinite & finiteBounds(bounds) & !overlaps(mouthBounds, bounds))
            continue;
        tryPrey(k);
    }
}

} // namespace vesk
