/*
 * Checks `mutateAdhesion(copy, replications, member, bonds)`. For an Adhesion copy with a positive
 * `naturalLength`, it nudges `naturalLength` and `angularStiffness` by at most 2 % and `angle` by
 * at most pi / 90. It then clamps them into [0.1, 8], [pi / 6, pi] and [0, 60]. About one call in
 * twenty moves `bondLimit` by one, within [max(bonds, 1), 6]. Every draw is fixed by the
 * replication count, the copy's generation and the member id, so the tests reproduce their
 * mutations exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ecology/mutation.h"

namespace vesk {
namespace {

constexpr double pi = 3.141592653589793;

// Copy with every field at its default except the ability and generation that steer the mutation.
// The relative checks below divide by the default length and stiffness.
Organism adhesionCopy(std::uint32_t generation)
{
    Organism o;
    o.ability = Ability::Adhesion;
    o.generation = generation;
    return o;
}

// Over many copies every parameter moves, within its limits and close to
// them at the widest.
TEST(Mutation, SmallStepsWithinTheLimits)
{
    double widestLength = 0.0;
    double widestAngle = 0.0;
    double widestStiffness = 0.0;
    for (std::uint32_t id = 1; id <= 300; ++id) {
        SCOPED_TRACE(id);
        Organism const before = adhesionCopy(3);
        Organism after = before;
        // Passing 2 internal bonds keeps the lowered limit at or above 2.
        mutateAdhesion(after, 7, id, 2);
        double const length = std::abs(after.naturalLength / before.naturalLength - 1.0);
        double const angle = std::abs(after.angle - before.angle);
        double const stiffness = std::abs(after.angularStiffness / before.angularStiffness - 1.0);
        EXPECT_LE(length, 0.02 + 1e-15);
        EXPECT_LE(angle, pi / 90.0 + 1e-15);
        EXPECT_LE(stiffness, 0.02 + 1e-15);
        EXPECT_TRUE(after.bondLimit == 3 || after.bondLimit == 2 || after.bondLimit == 4);
        widestLength = std::max(widestLength, length);
        widestAngle = std::max(widestAngle, angle);
        widestStiffness = std::max(widestStiffness, stiffness);
    }
    // The widest step reaching 90 % of each bound shows the draws span the whole range rather than
    // a narrow part of it.
    EXPECT_GT(widestLength, 0.9 * 0.02);
    EXPECT_GT(widestAngle, 0.9 * pi / 90.0);
    EXPECT_GT(widestStiffness, 0.9 * 0.02);
}

// The draws come from the replication counter, the copy's generation and
// the id of the block it copies: equal seeds give equal mutations, a change
// in any one of them another.
TEST(Mutation, TheSeedsDecideTheMutation)
{
    struct Seeds {
        std::uint64_t replications;
        std::uint32_t generation;
        std::uint32_t member;
    };
    auto mutated = [](Seeds const& seeds) {
        Organism o = adhesionCopy(seeds.generation);
        mutateAdhesion(o, seeds.replications, seeds.member, 0);
        return o;
    };
    Seeds const seeds{7, 3, 2};
    Organism const first = mutated(seeds);
    Organism const again = mutated(seeds);
    EXPECT_EQ(again.naturalLength, first.naturalLength);
    EXPECT_EQ(again.angle, first.angle);
    EXPECT_EQ(again.angularStiffness, first.angularStiffness);
    EXPECT_EQ(again.bondLimit, first.bondLimit);
    // Changing any single seed must move all three continuous parameters.
    for (Seeds const& other : {Seeds{8, 3, 2}, Seeds{7, 4, 2}, Seeds{7, 3, 3}}) {
        SCOPED_TRACE(testing::Message() << other.replications << " " << other.generation << " " << other.member);
        Organism const o = mutated(other);
        EXPECT_NE(o.naturalLength, first.naturalLength);
        EXPECT_NE(o.angle, first.angle);
        EXPECT_NE(o.angularStiffness, first.angularStiffness);
    }
}

TEST(Mutation, ClampsFromAnyStart)
{
    struct Case {
        double naturalLength;
        double angle;
        double angularStiffness;
        double wantLength; // NaN: anywhere inside the limits
        double wantAngle;
        double wantStiffness;
    };
    // NaN marks cases with no exact expectation.
    double const free = std::nan("");
    for (Case const& c : {
             // Out-of-range starts land exactly on the bound even after the step, which shows the
             // clamp is applied after the step. For example, 0.09 becomes 0.1 and -5 stiffness
             // becomes 0. Starts at the bounds only have to stay inside.
             Case{0.09, 0.1, -5.0, 0.1, pi / 6.0, 0.0},
             Case{100.0, 4.0, 100.0, 8.0, pi, 60.0},
             Case{1e-300, -10.0, 1e300, 0.1, pi / 6.0, 60.0},
             Case{8.0, pi, 60.0, free, free, free},
             Case{0.1, pi / 6.0, 0.0, free, free, free},
         }) {
        for (std::uint32_t id = 1; id <= 50; ++id) {
            SCOPED_TRACE(id);
            Organism o = adhesionCopy(1);
            o.naturalLength = c.naturalLength;
            o.angle = c.angle;
            o.angularStiffness = c.angularStiffness;
            mutateAdhesion(o, 0, id, 0);
            EXPECT_TRUE(o.naturalLength >= 0.1 && o.naturalLength <= 8.0) << o.naturalLength;
            EXPECT_TRUE(o.angle >= pi / 6.0 && o.angle <= pi) << o.angle;
            EXPECT_TRUE(o.angularStiffness >= 0.0 && o.angularStiffness <= 60.0) << o.angularStiffness;
            if (!std::isnan(c.wantLength)) {
                EXPECT_EQ(o.naturalLength, c.wantLength);
                EXPECT_EQ(o.angle, c.wantAngle);
                EXPECT_EQ(o.angularStiffness, c.wantStiffness);
            }
        }
    }
}

// A zero or negative length, or an ability other than Adhesion, leaves every field alone, even a
// bond limit of 9 that lies above 6.
TEST(Mutation, LeavesOthersAlone)
{
    for (std::uint32_t id = 1; id <= 100; ++id) {
        Organism zero = adhesionCopy(2);
        zero.naturalLength = 0.0;
        zero.bondLimit = 9;
        Organism negative = zero;
        negative.naturalLength = -1.0;
        Organism propulsion = adhesionCopy(2);
        propulsion.ability = Ability::Propulsion;
        Organism feeding = propulsion;
        feeding.ability = Ability::Feeding;
        for (Organism const& o : {zero, negative, propulsion, feeding}) {
            Organism mutated = o;
            mutateAdhesion(mutated, 5, id, 0);
            EXPECT_EQ(mutated.naturalLength, o.naturalLength);
            EXPECT_EQ(mutated.angle, o.angle);
            EXPECT_EQ(mutated.angularStiffness, o.angularStiffness);
            EXPECT_EQ(mutated.bondLimit, o.bondLimit);
        }
    }
}

// The bond limit moves by one with chance 5 %, never below the block's own
// internal bonds (at least 1) and never above 6.
TEST(Mutation, BondLimitTable)
{
    // Find draws that lower and that raise the limit.
    std::vector<std::uint32_t> lower;
    std::vector<std::uint32_t> raise;
    // With a 5 % chance, 4000 tries give about 200 moves; the window of 4 % to 6 % allows for the
    // spread.
    std::uint32_t const tries = 4000;
    for (std::uint32_t id = 1; id <= tries; ++id) {
        Organism o = adhesionCopy(4);
        o.bondLimit = 3;
        mutateAdhesion(o, 11, id, 0);
        if (o.bondLimit == 2)
            lower.push_back(id);
        else if (o.bondLimit == 4)
            raise.push_back(id);
        else
            ASSERT_EQ(o.bondLimit, 3u);
    }
    double const share = static_cast<double>(lower.size() + raise.size()) / tries;
    EXPECT_GT(share, 0.04);
    EXPECT_LT(share, 0.06);
    ASSERT_FALSE(lower.empty());
    ASSERT_FALSE(raise.empty());

    // `want` is the limit moved by one and then clamped into [lo, 6], where lo = max(bonds, 1).
    // For example, going down from 9 with 8 bonds gives 8, which is capped to 6. Going up from 2
    // with 5 bonds gives 3, which is raised to 5.
    struct Case {
        bool down;
        std::uint32_t limit;
        std::uint64_t bonds;
        std::uint32_t want;
    };
    for (Case const& c : {
             Case{true, 3, 3, 3},  // three bonds hold the limit at 3
             Case{true, 3, 1, 2},
             Case{true, 1, 0, 1},  // lo is 1 without bonds
             Case{true, 0, 0, 1},  // raised to lo
             Case{true, 9, 8, 6},  // 6 wins over lo
             Case{false, 6, 2, 6}, // never above 6
             Case{false, 3, 1, 4},
             Case{false, 0, 0, 1},
             Case{false, 2, 5, 5},
         }) {
        // Reuses the ids found above, relying on the direction of the move depending only on the
        // seeds, not on the limit or the bond count.
        for (std::uint32_t id : c.down ? lower : raise) {
            SCOPED_TRACE(testing::Message() << "limit " << c.limit << " bonds " << c.bonds << " id " << id);
            Organism o = adhesionCopy(4);
            o.bondLimit = c.limit;
            mutateAdhesion(o, 11, id, c.bonds);
            EXPECT_EQ(o.bondLimit, c.want);
        }
    }
}

} // namespace
} // namespace vesk
