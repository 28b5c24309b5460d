/*
 * Builds the ecology's record tables and adds new organisms. The constructor sizes the habitat
 * table and reserves room for the organism list. `add` refuses new organisms at the soft limit,
 * and refuses water once too many original clouds live. It then sets the organism's look, timing
 * and size from values drawn with its seed. Finally it stands the organism on the given position.
 */
#include "ecology/ecology.h"

#include <algorithm>
#include <cmath>

#include "earth/hash.h"

namespace vesk {

namespace {

constexpr std::size_t habitatCells = 2592;
constexpr std::size_t reservedOrganisms = 384;
// Water is refused once more than this many live water organisms of generation 0 exist. Water made
// by `add` is generation 1, so it never counts towards this limit.
constexpr std::uint64_t cloudLimit = 23;

// Half size of a water body along x or z from its drawn width.
double waterHalf(double width)
{
    // The result runs from 5 to 500. `add` then caps it at 12, so a width of 30 gives 15, capped
    // to 12.
    if (width < 10.0)
        return 5.0;
    if (width <= 1000.0)
        return width / 2.0;
    return 500.0;
}

} // namespace

Ecology::Ecology() : habitats(habitatCells, EcoProfile{})
{
    organisms.reserve(reservedOrganisms);
}

void Ecology::add(LifeKind kind, Vec3 position, std::uint64_t origin, std::uint32_t seed, EcoProfile const& profile,
                  double age)
{
    if (organisms.size() >= softLimit)
        return;
    if (kind == LifeKind::Water && !organisms.empty()) {
        std::uint64_t clouds = 0;
        for (Organism const& o : organisms)
            if (o.alive && o.kind == LifeKind::Water && o.generation == 0)
                ++clouds;
        if (clouds > cloudLimit)
            return;
    }
    // Each use draws with a different offset from the seed, so the organism's properties vary
    // independently.
    auto u = [seed](std::uint32_t n) { return randomUnit(seed + n); };

    Organism o;
    o.id = nextId++;
    o.origin = origin;
    o.kind = kind;
    o.state = OrganismState::Settled;
    // An organism of age `age` is dated that many days back, so its dawn counts start from there.
    o.born = dayClock - age;
    o.settled = o.born;
    o.brightness = 0.94 + 0.12 * u(1);
    // The first think time is spread out so that organisms added together do not all act on the
    // same step.
    o.nextThink = elapsed + 0.1 + 0.5 * u(303);
    o.alive = true;
    o.needsPlacement = true;
    o.food = 6.0;
    o.health = 100.0;
    if (kind == LifeKind::Tree) {
        // With u(3) = 0.5 and a tree score of 0, f = 2.5 and the half size is 1.25. The half size
        // stays between 0.5 and 5.
        double const f = (0.8 + 0.4 * u(3)) * 2.5 + 0.3 * profile.trees;
        double const h = f < 1.0 ? 0.5 : f <= 10.0 ? f / 2.0 : 5.0;
        o.halfExtents = {h, h, h};
    } else if (kind == LifeKind::Water) {
        double const c = std::pow(10.0, 1.0 + 2.0 * u(4));
        double const a = (0.95 + 0.1 * u(5)) * c;
        double const b = (0.95 + 0.1 * u(7)) * c;
        o.halfExtents = {std::min(waterHalf(a), 12.0), 0.5 + u(6), std::min(waterHalf(b), 12.0)};
        o.color = {0.84, 0.89, 0.92};
        o.landed = true;
        o.generation = 1;
    } else {
        o.halfExtents = {1.0, 1.0, 1.0};
    }
    // Raising the centre by the half height puts the box's base on `position`.
    o.center = position + Vec3{0.0, o.halfExtents.y, 0.0};
    organisms.push_back(std::move(o));
    ++births;
}

} // namespace vesk
