/*
 * Builds an OrganismGrid over random boxes and checks each candidates() result against a
 * brute-force overlap test. The result must be sorted and free of duplicates. It must hold every
 * overlapping entry and every entry with a non-finite bound, and no entry replaced by the skipped
 * marker. Fifty seeded runs vary the entry count, box size and spread, and a final query with an
 * infinite bound must return every entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "ecology/organism_grid.h"

namespace {

using vesk::Box;
using vesk::OrganismGrid;
using vesk::Vec3;

// Every entry whose bounds meet the query is listed, ascending and once;
// entries with bounds that are not finite are always listed, skipped ones
// never (for a finite query).
TEST(OrganismGrid, ListsEveryEntryThatMeetsTheQuery)
{
    double const inf = std::numeric_limits<double>::infinity();
    // Each seed gives a reproducible run, which is why every failure message prints it.
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        double const spread = seed % 5 == 0 ? 5000.0 : 30.0; // a wide spread coarsens the cells
        std::vector<Box> bounds;
        // n runs from 1 to 300 and is never zero, so every grid holds at least one entry.
        std::size_t const n = 1 + random() % 300;
        for (std::size_t i = 0; i < n; ++i) {
            Vec3 const c{spread * unit(random), spread * unit(random), spread * unit(random)};
            // About one box in ten gets a half-size of up to 6 instead of up to 0.8, so some boxes
            // reach across several cells.
            double const h = unit(random) < 0.1 ? 6.0 * unit(random) : 0.8 * unit(random);
            Box b{{c.x - h, c.y - h, c.z - h}, {c.x + h, c.y + h, c.z + h}};
            // One roll picks the box's fate: below 0.03 it gets an infinite max x, from 0.03 to
            // 0.05 a NaN min y, and from 0.05 to 0.1 the skipped marker. All other boxes stay
            // finite.
            double const roll = unit(random);
            if (roll < 0.03)
                b.max.x = inf;
            else if (roll < 0.05)
                b.min.y = std::nan("");
            else if (roll < 0.1)
                b = OrganismGrid::skipped();
            bounds.push_back(b);
        }
        OrganismGrid grid;
        grid.build(bounds);
        // found is reused for every query; the size check after the loop expects candidates() to
        // replace its contents, not append to them.
        std::vector<std::uint32_t> found;
        for (int q = 0; q < 40; ++q) {
            Vec3 const c{spread * unit(random), spread * unit(random), spread * unit(random)};
            double const h = 3.0 * unit(random);
            Box const query{{c.x - h, c.y - h, c.z - h}, {c.x + h, c.y + h, c.z + h}};
            grid.candidates(query, found);
            ASSERT_TRUE(std::is_sorted(found.begin(), found.end()));
            ASSERT_EQ(std::adjacent_find(found.begin(), found.end()), found.end());
            for (std::uint32_t i = 0; i < n; ++i) {
                Box const& b = bounds[i];
                // binary_search is valid here only because the list was just asserted to be
                // sorted.
                bool const listed = std::binary_search(found.begin(), found.end(), i);
                // The sum is non-finite if any of the six bounds is infinite or NaN, so one
                // isfinite call covers them all.
                bool const finite = std::isfinite(b.min.x + b.min.y + b.min.z + b.max.x + b.max.y + b.max.z);
                bool const expected = !finite || (!(b.min.x > b.max.x) && vesk::overlaps(b, query));
                // The test treats a finite box with min.x > max.x as the skipped marker, which
                // must never be listed; non-finite boxes are exempt because they are always
                // listed.
                bool const forbidden = finite && b.min.x > b.max.x;
                if (expected) {
                    EXPECT_TRUE(listed) << "seed " << seed << " entry " << i;
                }
                if (forbidden) {
                    EXPECT_FALSE(listed) << "seed " << seed << " entry " << i;
                }
            }
        }
        // A query that is not finite lists everything.
        grid.candidates({{0, 0, 0}, {inf, 1, 1}}, found);
        EXPECT_EQ(found.size(), n);
    }
}

} // namespace
