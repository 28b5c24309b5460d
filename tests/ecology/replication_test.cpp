/*
 * Checks Ecology::replicate, which takes groups of organism indices. For each ready group it
 * appends copies of the blocks and their internal bonds, dropped as one rigid body. It halves the
 * energy so original and copy each keep half, and it records or updates a species in the
 * catalogue. The Lab fixture builds blocks and bonds by hand, and digest turns the whole touched
 * state into text, so equal digests mean no change at all or bit-identical results. The tests
 * cover the readiness rules, the limit of two copies per call, a drop volume with no room, the
 * rigid-body layout, catalogue merging and repeatability.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ecology/ecology.h"
#include "ecology/species_id.h"
#include "physics/physics.h"

namespace vesk {
namespace {

using Groups = std::vector<std::vector<std::uint64_t>>;

// An ecology with hand-made groups (ids from 1, nextId far above them) and
// an empty physics world. Copies drop over a 20 m release area at the origin.
struct Lab {
    Physics physics;
    Ecology eco;
    // When useReleaseArea is off, copies drop around this point instead of the release area.
    Vec3 avatar{45.0, 1.0, 45.0};
    // Block ids count up from 1, far below nextId's 1000, so original and copy ids never clash.
    std::uint32_t ids = 0;

    Lab()
    {
        eco.useReleaseArea = true;
        eco.releaseCenter = {0.0, 0.0, 0.0};
        eco.releaseRadius = 20.0;
        eco.nextId = 1000;
        // elapsed shows up in the copy's cooldown as 3.25 + 0.1. resetReplications starts at 4 so
        // the tests can watch it count copies.
        eco.elapsed = 3.25;
        eco.resetReplications = 4;
    }

    // A block with `ratio` units of energy per unit of volume.
    std::uint64_t block(Ability ability, Vec3 center, double ratio = 2.0, Vec3 half = {0.5, 0.5, 0.5})
    {
        Organism o;
        o.id = ++ids;
        o.kind = LifeKind::Block;
        o.ability = ability;
        o.center = center;
        o.halfExtents = half;
        // Volume is 8 · hx · hy · hz. A block of half size 0.5 at ratio 2.0 holds 2.0 units.
        o.energy = ratio * 8.0 * half.x * half.y * half.z;
        o.generation = 2;
        eco.organisms.push_back(o);
        // Returns the new block's index in eco.organisms, which is what groups hold, not its id.
        return eco.organisms.size() - 1;
    }

    BioBond& bond(std::uint64_t a, std::uint64_t b)
    {
        BioBond bond;
        bond.first = eco.organisms[a].id;
        bond.second = eco.organisms[b].id;
        // The offset is the second centre minus the first, taken at bond time.
        bond.offset = eco.organisms[b].center - eco.organisms[a].center;
        // Strengths run 40, 41, 42, ... in bond order. This lets a test tell which original a
        // copied bond or a catalogue strength came from.
        bond.strength = 40.0 + static_cast<double>(eco.bonds.size());
        bond.rotation = {0.9238795325112867, 0.0, 0.3826834323650898, 0.0};
        eco.bonds.push_back(bond);
        // The reference points into eco.bonds and holds only until the next push_back. Callers set
        // fields at once or copy the bond.
        return eco.bonds.back();
    }

    void replicate(Groups const& groups) { eco.replicate(physics, avatar, groups); }
};

// Every bit of the state replication may touch.
std::string digest(Ecology const& e)
{
    std::ostringstream out;
    out << std::hex;
    // Doubles are written as raw bits in hex, so even a last-bit or sign-of-zero difference
    // changes the digest.
    auto d = [&](double v) { out << std::bit_cast<std::uint64_t>(v) << ' '; };
    auto v3 = [&](Vec3 v) { d(v.x), d(v.y), d(v.z); };
    auto q = [&](Quaternion v) { d(v.w), d(v.x), d(v.y), d(v.z); };
    for (Organism const& o : e.organisms) {
        out << o.id << ' ' << static_cast<int>(o.ability) << ' ' << o.faceMask << ' ' << o.bondLimit << ' '
            << o.generation << ' ' << o.bone << o.alive << o.needsPlacement << o.grounded << ' ' << o.speciesId
            << ' ';
        v3(o.center), v3(o.halfExtents), v3(o.velocity), v3(o.direction), v3(o.angularVelocity);
        q(o.orientation);
        d(o.energy), d(o.cooldownUntil), d(o.thrust), d(o.stickiness), d(o.naturalLength), d(o.angle),
            d(o.angularStiffness);
        out << '\n';
    }
    for (BioBond const& b : e.bonds) {
        out << b.first << ' ' << b.second << ' ' << b.toMatter << b.active << ' ';
        v3(b.offset), d(b.strength), q(b.rotation);
        out << '\n';
    }
    for (BioAssembly const& s : e.catalogue) {
        out << s.id << ' ' << s.replications << ' ';
        for (std::string const& p : s.parents)
            out << p << ' ';
        for (BioTemplate const& t : s.blocks) {
            v3(t.center), v3(t.halfExtents), v3(t.direction), q(t.orientation);
            d(t.energy), d(t.naturalLength), d(t.angle), d(t.angularStiffness);
            out << static_cast<int>(t.ability) << ' ' << t.bondLimit << ' ';
        }
        for (std::size_t k = 0; k < s.bonds.size(); ++k) {
            out << s.bonds[k].first << ' ' << s.bonds[k].second << ' ';
            d(s.strengths[k]), v3(s.offsets[k]), q(s.rotations[k]);
        }
        out << '\n';
    }
    // The counters are included so that a refused replication can be shown to consume no id and
    // record no birth.
    out << e.nextId << ' ' << e.births << ' ' << e.resetReplications;
    return out.str();
}

Quaternion turned(double angle, Vec3 axis)
{
    // Builds a unit quaternion for a turn by angle about axis. Dividing the sine by the axis
    // length normalises the axis.
    double const s = std::sin(angle / 2.0) / length(axis);
    return {std::cos(angle / 2.0), axis.x * s, axis.y * s, axis.z * s};
}

void expectNear(Vec3 a, Vec3 b, double tolerance = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(Replication, LoneAdhesionBlockBecomesASpecies)
{
    Lab lab;
    // Ratio 2.5 on a unit volume gives 2.5 units, which is split into 1.25 for the parent and 1.25
    // for the copy.
    std::uint64_t const parent = lab.block(Ability::Adhesion, {3.0, 0.5, -2.0}, 2.5);
    lab.eco.organisms[parent].orientation = turned(0.7, {1.0, 2.0, 3.0});
    Organism const before = lab.eco.organisms[parent];
    lab.replicate({{parent}});

    ASSERT_EQ(lab.eco.organisms.size(), 2u);
    Organism const& p = lab.eco.organisms[parent];
    Organism const& copy = lab.eco.organisms[1];
    // The ID is computed by speciesIdOf and also pinned as a literal, so a change in the hashing
    // shows up.
    std::string const id = speciesIdOf("topology-v1:1:2,:");
    EXPECT_EQ(id, "species-a36c7436d62d04f5");
    EXPECT_EQ(p.energy, 1.25);
    EXPECT_EQ(copy.energy, 1.25);
    EXPECT_EQ(p.speciesId, id);
    EXPECT_EQ(copy.speciesId, id);
    EXPECT_EQ(p.generation, 2u);
    EXPECT_EQ(copy.generation, 3u);
    EXPECT_EQ(copy.id, 1000u);
    EXPECT_EQ(copy.cooldownUntil, 3.25 + 0.1);
    EXPECT_FALSE(copy.needsPlacement);
    // The copy is placed directly rather than flagged for later placement.
    EXPECT_FALSE(copy.grounded);
    // The copy's adhesion parameters mutated; the parent's did not.
    EXPECT_NE(copy.naturalLength, before.naturalLength);
    EXPECT_EQ(p.naturalLength, before.naturalLength);
    EXPECT_EQ(lab.eco.nextId, 1001u);
    EXPECT_EQ(lab.eco.births, 1u);
    // resetReplications rises from 4 to 5 for the one copy.
    EXPECT_EQ(lab.eco.resetReplications, 5u);

    ASSERT_EQ(lab.eco.catalogue.size(), 1u);
    BioAssembly const& species = lab.eco.catalogue[0];
    EXPECT_EQ(species.id, id);
    EXPECT_EQ(species.replications, 1u);
    EXPECT_TRUE(species.parents.empty());
    ASSERT_EQ(species.blocks.size(), 1u);
    EXPECT_EQ(species.blocks[0].energy, 1.25);
    // The template is stored in the reference block's own frame, at the origin with no turn. It
    // keeps the parent's natural length, before the copy's mutation.
    EXPECT_EQ(species.blocks[0].center, (Vec3{}));
    EXPECT_NEAR(species.blocks[0].orientation.w, 1.0, 1e-15);
    EXPECT_EQ(species.blocks[0].naturalLength, before.naturalLength);
    EXPECT_TRUE(species.bonds.empty());
}

// Whether a group copies, and when it does not, that nothing changed.
TEST(Replication, WhenAGroupIsReady)
{
    // This is the largest double below 1.8, so together with the exact case it shows that 1.8
    // units per volume is the inclusive threshold.
    double const belowReady = std::nextafter(1.8, 0.0);
    struct Case {
        char const* name;
        std::function<Groups(Lab&)> setUp;
        bool copies;
    };
    std::vector<Case> const cases{
        {"exactly 1.8", [](Lab& l) { return Groups{{l.block(Ability::Feeding, {}, 1.8)}}; }, true},
        {"one ulp below 1.8", [&](Lab& l) { return Groups{{l.block(Ability::Feeding, {}, belowReady)}}; }, false},
        {"NaN energy",
         [](Lab& l) {
             std::uint64_t const a = l.block(Ability::Feeding, {}, 3.0);
             // NaN fails every comparison, so the block is not ready even though its ratio was set
             // to 3.0.
             l.eco.organisms[a].energy = std::nan("");
             return Groups{{a}};
         },
         false},
        {"a bone member",
         [](Lab& l) {
             std::uint64_t const a = l.block(Ability::Adhesion, {}, 5.0);
             std::uint64_t const b = l.block(Ability::Feeding, {1.0, 0.0, 0.0}, 5.0);
             l.bond(a, b);
             l.eco.organisms[b].bone = true;
             return Groups{{a, b}};
         },
         false},
        {"empty group",
         [](Lab& l) {
             l.block(Ability::Adhesion, {}, 5.0);
             return Groups{{}};
         },
         false},
        {"index past the list",
         [](Lab& l) {
             std::uint64_t const a = l.block(Ability::Adhesion, {}, 5.0);
             return Groups{{a, a + 1}};
         },
         false},
        {"no volume",
         [](Lab& l) {
             std::uint64_t const a = l.block(Ability::Feeding, {}, 5.0, {0.0, 0.5, 0.5});
             // A zero half size makes the volume 0, so energy is set directly and no
             // energy-per-volume can qualify.
             l.eco.organisms[a].energy = 1.0;
             return Groups{{a}};
         },
         false},
        {"soft limit reached exactly",
         [](Lab& l) {
             std::uint64_t const a = l.block(Ability::Adhesion, {}, 2.0);
             std::uint64_t const b = l.block(Ability::Feeding, {1.0, 0.0, 0.0}, 2.0);
             // A third organism outside the group makes 3 before the call. Two copies bring the
             // total to 5, which softLimit 5 allows and softLimit 4 refuses.
             l.block(Ability::Feeding, {9.0, 0.0, 0.0}, 0.1);
             l.bond(a, b);
             l.eco.softLimit = 5;
             return Groups{{a, b}};
         },
         true},
        {"soft limit exceeded by one",
         [](Lab& l) {
             std::uint64_t const a = l.block(Ability::Adhesion, {}, 2.0);
             std::uint64_t const b = l.block(Ability::Feeding, {1.0, 0.0, 0.0}, 2.0);
             l.block(Ability::Feeding, {9.0, 0.0, 0.0}, 0.1);
             l.bond(a, b);
             l.eco.softLimit = 4;
             return Groups{{a, b}};
         },
         false},
        {"bond budget reached exactly",
         [](Lab& l) {
             std::uint64_t const a = l.block(Ability::Adhesion, {}, 2.0);
             std::uint64_t const b = l.block(Ability::Feeding, {1.0, 0.0, 0.0}, 2.0);
             l.bond(a, b);
             for (int k = 0; k < 4; ++k)
                 l.bond(a, b).active = false; // broken bonds still count: 5 + 1 internal
             // One live bond plus four broken ones make five, and the copy's internal bond makes
             // six, which capacity 1 allows. One more broken bond below makes seven, which is
             // refused.
             l.eco.capacity = 1;
             return Groups{{a, b}};
         },
         true},
        {"bond budget exceeded by one",
         [](Lab& l) {
             std::uint64_t const a = l.block(Ability::Adhesion, {}, 2.0);
             std::uint64_t const b = l.block(Ability::Feeding, {1.0, 0.0, 0.0}, 2.0);
             l.bond(a, b);
             for (int k = 0; k < 5; ++k)
                 l.bond(a, b).active = false;
             l.eco.capacity = 1;
             return Groups{{a, b}};
         },
         false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Lab lab;
        Groups const groups = c.setUp(lab);
        std::string const before = digest(lab.eco);
        std::size_t const organisms = lab.eco.organisms.size();
        lab.replicate(groups);
        if (c.copies) {
            EXPECT_EQ(lab.eco.organisms.size(), organisms + groups[0].size());
            EXPECT_EQ(lab.eco.catalogue.size(), 1u);
        } else {
            // A refused group must leave every field in the digest exactly as it was.
            EXPECT_EQ(digest(lab.eco), before);
        }
    }
}

// Block forces hand over one group per organism index, empty except at the
// roots; the empty ones are passed over and do not count as copies.
TEST(Replication, EmptyGroupsBetweenRootsAreSkipped)
{
    Lab lab;
    std::uint64_t const a = lab.block(Ability::Adhesion, {0.0, 0.0, 0.0});
    std::uint64_t const b = lab.block(Ability::Propulsion, {1.0, 0.0, 0.0});
    std::uint64_t const c = lab.block(Ability::Feeding, {5.0, 0.0, 0.0});
    lab.bond(a, b);
    // Three organisms plus copies of two and one give 6 in total, and each root gives its own
    // species.
    lab.replicate({{}, {a, b}, {}, {}, {c}, {}});
    EXPECT_EQ(lab.eco.organisms.size(), 6u);
    ASSERT_EQ(lab.eco.catalogue.size(), 2u);
    for (BioAssembly const& s : lab.eco.catalogue)
        EXPECT_FALSE(s.blocks.empty());
}

TEST(Replication, AtMostTwoCopiesPerCall)
{
    Lab lab;
    std::uint64_t const a = lab.block(Ability::Adhesion, {0.0, 0.0, 0.0}, 2.0);
    std::uint64_t const b = lab.block(Ability::Propulsion, {4.0, 0.0, 0.0}, 2.0);
    std::uint64_t const c = lab.block(Ability::Feeding, {8.0, 0.0, 0.0}, 2.0);
    // Each block is unit-sized at ratio 2.0 and ready. Only a and b copy, so c keeps 2.0 units and
    // no species ID, and resetReplications goes from 4 to 6.
    lab.replicate({{a}, {b}, {c}});
    EXPECT_EQ(lab.eco.organisms.size(), 5u);
    EXPECT_EQ(lab.eco.organisms[c].energy, 2.0);
    EXPECT_TRUE(lab.eco.organisms[c].speciesId.empty());
    EXPECT_EQ(lab.eco.resetReplications, 6u);

    // Halved to 1.0, the first two are no longer ready; the third is.
    lab.replicate({{a}, {b}, {c}});
    // The one new copy, at index 5, comes from c. Adding it makes three catalogue entries, one per
    // single-block group.
    EXPECT_EQ(lab.eco.organisms.size(), 6u);
    EXPECT_EQ(lab.eco.organisms[c].energy, 1.0);
    EXPECT_EQ(lab.eco.organisms[5].ability, Ability::Feeding);
    EXPECT_EQ(lab.eco.catalogue.size(), 3u);
}

TEST(Replication, NoRoomInSixteenTriesChangesNothing)
{
    Lab lab;
    std::uint64_t const a = lab.block(Ability::Adhesion, {0.0, 0.0, 0.0}, 3.0);
    std::uint64_t const b = lab.block(Ability::Feeding, {1.0, 0.0, 0.0}, 3.0);
    lab.bond(a, b);
    // One anchored slab fills the whole drop volume above the release area.
    MatterPiece slab;
    slab.center = {0.0, 32.0, 0.0};
    // The slab spans x and z within ±30 and y from 18 to 46.
    slab.halfExtents = {30.0, 14.0, 30.0};
    slab.anchored = true;
    ASSERT_NE(lab.physics.add(slab), 0u);
    lab.physics.rebuildGrid();

    std::string const before = digest(lab.eco);
    lab.replicate({{a, b}});
    // A second try is refused the same way, so the refusal consumes no id or other state.
    lab.replicate({{a, b}});
    EXPECT_EQ(digest(lab.eco), before);

    // Killing the slab and rebuilding the grid frees the volume. The pair then copies, giving 4
    // organisms.
    lab.physics.pieces[0].alive = false;
    lab.physics.rebuildGrid();
    lab.replicate({{a, b}});
    EXPECT_EQ(lab.eco.organisms.size(), 4u);
}

// Copies are dropped as one rigid body: same layout, relative orientations
// and bonds, every block moving with V + W x d.
TEST(Replication, CopyIsTheGroupTurnedAsOneBody)
{
    Lab lab;
    lab.eco.useReleaseArea = false; // drops around the avatar
    std::uint64_t const adhesion = lab.block(Ability::Adhesion, {2.0, 0.3, 1.0}, 2.0, {0.5, 0.4, 0.3});
    std::uint64_t const feeding = lab.block(Ability::Feeding, {2.9, 0.2, 1.1}, 2.0, {0.4, 0.4, 0.4});
    std::uint64_t const propulsion = lab.block(Ability::Propulsion, {1.1, 0.4, 0.8}, 2.0, {0.45, 0.35, 0.4});
    lab.eco.organisms[adhesion].orientation = turned(0.3, {0.0, 1.0, 0.0});
    lab.eco.organisms[feeding].orientation = turned(-1.1, {1.0, 0.2, 0.0});
    lab.eco.organisms[propulsion].orientation = turned(2.0, {0.3, 0.0, 1.0});
    lab.eco.organisms[feeding].speciesId = "species-1";
    lab.bond(adhesion, feeding);
    lab.bond(adhesion, propulsion);
    // This bond joins two blocks that are not the reference, so the copy must remap both of its
    // ends.
    lab.bond(feeding, propulsion); // recorded from the reference's neighbour
    BioBond toPiece = lab.bond(adhesion, feeding);
    toPiece.toMatter = true;
    // The last bond is flagged toMatter and is not copied. bondsBefore is 4, and only three are
    // expected to be added.
    lab.eco.bonds.back() = toPiece; // a bond to a matter piece stays out
    std::vector<Organism> const members = lab.eco.organisms;
    std::size_t const bondsBefore = lab.eco.bonds.size();

    lab.replicate({{adhesion, feeding, propulsion}});

    ASSERT_EQ(lab.eco.organisms.size(), 6u);
    // Sorted by ordering text: propulsion (the reference), feeding, adhesion.
    std::vector<std::uint64_t> const sorted{propulsion, feeding, adhesion};
    Organism const& c0 = lab.eco.organisms[3];
    Organism const& m0 = members[propulsion];
    // turn is the rotation taking the reference's orientation to its copy's. Every copy offset and
    // orientation must be this same turn applied to the original.
    Quaternion const turn = c0.orientation * m0.orientation.conjugate();
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        Organism const& m = members[sorted[k]];
        Organism const& c = lab.eco.organisms[3 + k];
        EXPECT_EQ(c.ability, m.ability);
        EXPECT_EQ(c.id, 1000u + k);
        EXPECT_EQ(c.halfExtents, m.halfExtents);
        EXPECT_EQ(c.energy, m.energy * 0.5);
        Vec3 const d = c.center - c0.center;
        expectNear(d, turn.rotate(m.center - m0.center));
        Quaternion const relative = turn * m.orientation;
        // q and -q are the same rotation, so an absolute dot product of 1 compares orientations up
        // to sign.
        EXPECT_NEAR(std::abs(relative.w * c.orientation.w + relative.x * c.orientation.x +
                             relative.y * c.orientation.y + relative.z * c.orientation.z),
                    1.0, 1e-12);
        expectNear(c.velocity, c0.velocity + cross(c.angularVelocity, d));
        EXPECT_EQ(c.angularVelocity, c0.angularVelocity);
        EXPECT_EQ(lab.eco.organisms[sorted[k]].energy, m.energy * 0.5);
    }
    // Dropped above the avatar's 48 m square.
    EXPECT_LE(std::abs(c0.center.x - lab.avatar.x), 48.0);
    EXPECT_LE(std::abs(c0.center.z - lab.avatar.z), 48.0);
    // The reference copy drops between 24 and 36 m above the avatar, raised further by its own
    // half-diagonal.
    EXPECT_GE(c0.center.y, lab.avatar.y + 24.0 + length(m0.halfExtents));
    EXPECT_LT(c0.center.y, lab.avatar.y + 36.0 + length(m0.halfExtents));
    EXPECT_GT(length(c0.angularVelocity), 0.0);

    // The copy's bonds: the internal ones in bond order, ends moved to the
    // copies, everything else kept.
    ASSERT_EQ(lab.eco.bonds.size(), bondsBefore + 3);
    struct Expected {
        std::size_t parentBond;
        std::uint32_t first;
        std::uint32_t second;
    };
    // Positions: propulsion 0, feeding 1, adhesion 2. Keys (0,1), (0,2), (1,2).
    for (std::size_t k = 0; Expected e : {Expected{2, 1001, 1000}, Expected{1, 1002, 1000}, Expected{0, 1002, 1001}}) {
        BioBond const& copy = lab.eco.bonds[bondsBefore + k++];
        BioBond const& original = lab.eco.bonds[e.parentBond];
        EXPECT_EQ(copy.first, e.first);
        EXPECT_EQ(copy.second, e.second);
        EXPECT_EQ(copy.offset, original.offset);
        EXPECT_EQ(copy.strength, original.strength);
        EXPECT_EQ(copy.rotation, original.rotation);
        EXPECT_TRUE(copy.active);
        EXPECT_FALSE(copy.toMatter);
    }

    // The record: the layout in the reference's frame, bonds in bond order
    // keeping their direction.
    ASSERT_EQ(lab.eco.catalogue.size(), 1u);
    BioAssembly const& species = lab.eco.catalogue[0];
    // Only the feeding block carried an ID, so blocks with none add no parent.
    EXPECT_EQ(species.id, speciesIdOf("topology-v1:3:0,1,2,:111"));
    EXPECT_EQ(species.parents, (std::vector<std::string>{"species-1"}));
    ASSERT_EQ(species.blocks.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        Organism const& m = members[sorted[k]];
        // Template centres are offsets from the reference, rotated back by the conjugate of its
        // orientation.
        expectNear(species.blocks[k].center, m0.orientation.conjugate().rotate(m.center - m0.center));
        EXPECT_EQ(species.blocks[k].ability, m.ability);
        EXPECT_EQ(species.blocks[k].energy, m.energy * 0.5);
    }
    using Pair = std::pair<std::uint64_t, std::uint64_t>;
    EXPECT_EQ(species.bonds, (std::vector<Pair>{{1, 0}, {2, 0}, {2, 1}}));
    // Strengths follow the same key order: bond 2 (42), then bond 1 (41), then bond 0 (40).
    EXPECT_EQ(species.strengths, (std::vector<double>{42.0, 41.0, 40.0}));
}

TEST(Replication, CatalogueMergesCopiesOfOneSpecies)
{
    Lab lab;
    // The second pair is larger and bonded the other way round, yet both pairs map to one species
    // ID. The members' own IDs, other than that ID itself, become the sorted parents.
    std::uint64_t const a1 = lab.block(Ability::Adhesion, {0.0, 0.0, 0.0});
    std::uint64_t const p1 = lab.block(Ability::Propulsion, {1.0, 0.0, 0.0});
    std::uint64_t const a2 = lab.block(Ability::Adhesion, {6.0, 0.0, 0.0}, 2.0, {0.7, 0.7, 0.7});
    std::uint64_t const p2 = lab.block(Ability::Propulsion, {7.4, 0.0, 0.0}, 2.0, {0.7, 0.7, 0.7});
    lab.bond(a1, p1);
    lab.bond(p2, a2);
    std::string const id = speciesIdOf("topology-v1:2:0,2,:1");
    lab.eco.organisms[a1].speciesId = "species-b";
    lab.eco.organisms[p1].speciesId = "species-a";
    lab.eco.organisms[a2].speciesId = id;
    lab.eco.organisms[p2].speciesId = "species-c";

    lab.replicate({{a1, p1}, {a2, p2}});
    ASSERT_EQ(lab.eco.catalogue.size(), 1u);
    BioAssembly const& species = lab.eco.catalogue[0];
    EXPECT_EQ(species.id, id);
    EXPECT_EQ(species.replications, 2u);
    EXPECT_EQ(species.parents, (std::vector<std::string>{"species-a", "species-b", "species-c"}));
    // Merging counts the replication and adds parents but keeps the layout recorded first.
    EXPECT_EQ(species.blocks[0].halfExtents, (Vec3{0.5, 0.5, 0.5})); // the first layout stays

    // Now every block carries the ID: a copy adds no parent.
    for (Organism& o : lab.eco.organisms)
        o.energy = 4.0;
    // Four units on a unit volume makes a1 and p1 ready again. After the first call both already
    // carry the species ID, so no new parent appears.
    lab.replicate({{a1, p1}});
    EXPECT_EQ(lab.eco.catalogue[0].replications, 3u);
    EXPECT_EQ(lab.eco.catalogue[0].parents.size(), 3u);
}

TEST(Replication, SameStateGivesBitIdenticalCopies)
{
    Lab lab;
    std::uint64_t const a = lab.block(Ability::Adhesion, {0.0, 0.0, 0.0}, 2.2);
    std::uint64_t const b = lab.block(Ability::Feeding, {0.9, 0.1, 0.0}, 2.2);
    std::uint64_t const c = lab.block(Ability::Adhesion, {0.0, 0.9, 0.2}, 2.2);
    std::uint64_t const d = lab.block(Ability::Propulsion, {5.0, 0.0, 0.0}, 3.0);
    lab.eco.organisms[b].orientation = turned(0.4, {1.0, 1.0, 0.0});
    lab.bond(a, b);
    lab.bond(c, a);
    // The twin copies the whole Lab, including physics, counters and id sequence.
    Lab twin = lab;
    Groups const groups{{a, b, c}, {}, {}, {d}};
    lab.replicate(groups);
    twin.replicate(groups);
    // Four organisms plus copies of three and one give 8, and both Labs must match bit for bit.
    EXPECT_EQ(lab.eco.organisms.size(), 8u);
    EXPECT_EQ(digest(lab.eco), digest(twin.eco));
}

} // namespace
} // namespace vesk
