/*
 * Nudges an adhesion copy's bonding parameters by small amounts, all drawn from one hash of the
 * replication counter, the generation and the member id, so the same inputs always give the same
 * change.
 */
#include "ecology/mutation.h"

#include "earth/hash.h"

namespace vesk {

namespace {

constexpr double pi = 3.141592653589793;

// Written as two comparisons so that a NaN passes through unchanged.
double limited(double value, double low, double high)
{
    if (value < low)
        value = low;
    if (value > high)
        value = high;
    return value;
}

} // namespace

void mutateAdhesion(Organism& copy, std::uint64_t resetReplications, std::uint32_t memberId,
                    std::uint64_t internalBonds)
{
    if (copy.ability != Ability::Adhesion || !(copy.naturalLength > 0.0))
        return;
    std::uint32_t const m =
        hash32(static_cast<std::uint32_t>(resetReplications) * 313u + copy.generation * 65537u + memberId);
    auto u = [m](std::uint32_t k) { return randomUnit(m + k); };

    // The factor lies within 2 percent of 1: u(0) = 0.75 gives 1.01, so a length of 1.0 becomes
    // 1.01, then is held within 0.1 to 8.
    copy.naturalLength = limited(copy.naturalLength * (1.0 + 0.02 * (2.0 * u(0) - 1.0)), 0.1, 8.0);
    // The angle moves by up to pi/90 (2 degrees) either way and is held between 30 and 180
    // degrees.
    copy.angle = limited(copy.angle + (2.0 * u(1) - 1.0) * pi / 90.0, pi / 6.0, pi);
    copy.angularStiffness = limited(copy.angularStiffness * (1.0 + 0.02 * (2.0 * u(2) - 1.0)), 0.0, 60.0);
    if (u(3) < 0.05) {
        // The floor is the number of bonds ending on the block, and at least 1; the cap of 6 is
        // applied last, so it wins when more than six bonds end there.
        std::int64_t const lo = internalBonds == 0 ? 1 : static_cast<std::int64_t>(internalBonds);
        std::int64_t limit = static_cast<std::int64_t>(copy.bondLimit) + (u(4) < 0.5 ? -1 : 1);
        if (limit < lo)
            limit = lo;
        if (limit > 6)
            limit = 6;
        copy.bondLimit = static_cast<std::uint32_t>(limit);
    }
}

} // namespace vesk
