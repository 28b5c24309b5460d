#include <algorithm>
#include <array>

#include "earth/hash.h"
#include "ecology/ecology.h"

namespace vesk {

namespace {

// A body narrower than this along x or z is split no further.
constexpr double narrowest = 0.25;

// One side of a cut along one axis: half extent and centre coordinate.
struct Cut {
    double half;
    double center;
};

// The low and high pieces of [c - h, c + h] cut at the fraction f.
std::array<Cut, 2> cut(double c, double h, double f)
{
    return {Cut{h * f, c - h + h * f}, Cut{h * (1.0 - f), c - h + 2.0 * h * f + h * (1.0 - f)}};
}

} // namespace

void Ecology::fracture(std::uint64_t index)
{
    if (index >= organisms.size())
        return;
    Organism& target = organisms[index];
    if (!target.alive || target.kind != LifeKind::Water || !target.fractureMark)
        return;
    if (target.halfExtents.x < narrowest || target.halfExtents.z < narrowest) {
        target.fractureMark = false;
        return;
    }
    if (organisms.size() + 3 > capacity)
        return; // postponed: the mark stays for the next step

    // A copy: appending below may move the list.
    Organism const whole = target;
    auto const xs = cut(whole.center.x, whole.halfExtents.x, 0.38 + 0.24 * randomUnit(whole.id + 501u));
    auto const zs = cut(whole.center.z, whole.halfExtents.z, 0.38 + 0.24 * randomUnit(whole.id + 502u));

    for (int p = 0; p < 4; ++p) {
        Cut const x = xs[p / 2];
        Cut const z = zs[p % 2];
        Organism piece = whole;
        piece.id = nextId++;
        piece.center.x = x.center;
        piece.center.z = z.center;
        piece.halfExtents.x = x.half;
        piece.halfExtents.z = z.half;
        piece.generation = whole.generation + 1;
        piece.health = 100.0;
        piece.brightness = std::clamp(whole.brightness * (0.98 + 0.04 * randomUnit(piece.id)), 0.9, 1.08);
        piece.needsPlacement = false;
        piece.fractureMark = false;
        if (p == 0)
            organisms[index] = std::move(piece);
        else
            organisms.push_back(std::move(piece));
    }
    births += 3;
}

} // namespace vesk
