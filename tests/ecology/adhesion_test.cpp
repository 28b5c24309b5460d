/*
 * Tests Ecology::connect, which bonds two organisms, or an organism and a matter piece of a
 * Physics world. A Pair fixture places adhesion block 1, propulsion block 2 and one wall piece in
 * contact. Each table row edits the fixture and checks that connect either adds exactly one bond
 * or leaves the list untouched. Later tests check that strength comes from the stronger gluer's
 * contact, that the stored offset and rotation rebuild the other end's pose from the first end,
 * and that a dead organism sharing an id is passed over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "ecology/ecology.h"
#include "physics/physics.h"

namespace {

using vesk::Ability;
using vesk::BioBond;
using vesk::Ecology;
using vesk::LifeKind;
using vesk::MatterPiece;
using vesk::Organism;
using vesk::Physics;
using vesk::Quaternion;
using vesk::Vec3;

// w = cos(angle/2) and the vector part is axis·sin(angle/2); the axis must have unit length for
// the result to be a unit quaternion.
Quaternion turn(Vec3 axis, double angle)
{
    double const s = std::sin(angle / 2.0);
    return {std::cos(angle / 2.0), axis.x * s, axis.y * s, axis.z * s};
}

// Unit cube with every other field left at Organism's defaults; the strength test relies on the
// default stickiness of 800.
Organism block(std::uint32_t id, Vec3 center, Ability ability = Ability::Adhesion)
{
    Organism o;
    o.id = id;
    o.kind = LifeKind::Block;
    o.ability = ability;
    o.center = center;
    o.halfExtents = {0.5, 0.5, 0.5};
    return o;
}

// Strength 100 enters no check here; only the ends, the kind and the active flag matter.
BioBond bond(std::uint32_t first, std::uint32_t second, bool toMatter = false, bool active = true)
{
    BioBond b;
    b.first = first;
    b.second = second;
    b.toMatter = toMatter;
    b.active = active;
    b.strength = 100.0;
    return b;
}

// Adhesion block 1 at the origin; block 2 touches its +X face 0.3 m to the
// side (contact 0.7 m2); matter piece 1 touches its -X face the same way.
struct Pair {
    Ecology ecology;
    Physics physics;

    // Block 2 is propulsion, so by default only block 1 glues; the wall is the world's only piece.
    Pair()
    {
        ecology.organisms.push_back(block(1, {0.0, 0.0, 0.0}));
        ecology.organisms.push_back(block(2, {1.0, 0.3, 0.0}, Ability::Propulsion));
        MatterPiece wall;
        wall.center = {-1.0, 0.3, 0.0};
        wall.halfExtents = {0.5, 0.5, 0.5};
        physics.add(wall);
    }

    Organism& first() { return ecology.organisms[0]; }
    Organism& second() { return ecology.organisms[1]; }
    // The offset always runs from list slot 0 to slot 1, whatever ids are passed, and no world is
    // given.
    bool organisms(std::uint32_t a = 1, std::uint32_t b = 2)
    {
        return ecology.connect(a, b, false, ecology.organisms[1].center - ecology.organisms[0].center, nullptr);
    }
    // Piece number b is 1-based: with one piece, 1 is accepted and 2 is past the list. world =
    // false passes nullptr, and the offset always points at piece 0.
    bool matter(std::uint32_t b = 1, bool world = true)
    {
        return ecology.connect(1, b, true, physics.pieces[0].center - first().center, world ? &physics : nullptr);
    }
};

// A refused call must leave the bond list as it was, and a made one must add exactly one bond.
// Rows also pin the counting rules: with capacity 1, a list of six entries refuses and one of five
// accepts, even when all are broken; an adhesion organism holds at most three active bonds,
// counted at either end; a non-adhesion second end, or a bone adhesion one, has no limit.
TEST(Connect, RefusalsChangeNothing)
{
    struct Case {
        char const* name;
        std::function<void(Pair&)> arrange;
        std::function<bool(Pair&)> act;
        bool made;
    };
    // Adds n active bonds from id to ids 100 and up, which no organism has, so they only count
    // against id's limit.
    auto const fill = [](Pair& p, std::uint32_t id, int n) {
        for (int i = 0; i < n; ++i)
            p.ecology.bonds.push_back(bond(id, 100 + static_cast<std::uint32_t>(i)));
    };
    // Mask bits as the rows use them: 1 takes blocks but not trees, bone organisms or walls; 2
    // takes bone pieces; 4 takes trees; 8 takes walls and water but not blocks or bone pieces; 0
    // takes nothing. Stickiness must be positive and not NaN. Moving block 2 to x = 1.05 leaves a
    // 0.05 m gap, so no contact. Only an active bond of the same kind and pair, in either order,
    // counts as a duplicate.
    Case const cases[] = {
        {"plain organism bond", [](Pair&) {}, [](Pair& p) { return p.organisms(); }, true},
        {"plain matter bond", [](Pair&) {}, [](Pair& p) { return p.matter(); }, true},
        {"first id 0", [](Pair&) {}, [](Pair& p) { return p.organisms(0, 2); }, false},
        {"second id 0", [](Pair&) {}, [](Pair& p) { return p.organisms(1, 0); }, false},
        {"itself", [](Pair&) {}, [](Pair& p) { return p.organisms(1, 1); }, false},
        {"own number as a piece", [](Pair&) {}, [](Pair& p) { return p.matter(1); }, true},
        {"list at the cap", [](Pair& p) { p.ecology.capacity = 1; for (int i = 0; i < 6; ++i) p.ecology.bonds.push_back(bond(7, 8, false, false)); },
         [](Pair& p) { return p.organisms(); }, false},
        {"list below the cap", [](Pair& p) { p.ecology.capacity = 1; for (int i = 0; i < 5; ++i) p.ecology.bonds.push_back(bond(7, 8, false, false)); },
         [](Pair& p) { return p.organisms(); }, true},
        {"first dead", [](Pair& p) { p.first().alive = false; }, [](Pair& p) { return p.organisms(); }, false},
        {"second dead", [](Pair& p) { p.second().alive = false; }, [](Pair& p) { return p.organisms(); }, false},
        {"first at its limit", [fill](Pair& p) { fill(p, 1, 3); }, [](Pair& p) { return p.organisms(); }, false},
        {"first at its limit as second end", [](Pair& p) { for (std::uint32_t i = 0; i < 3; ++i) p.ecology.bonds.push_back(bond(100 + i, 1)); },
         [](Pair& p) { return p.organisms(); }, false},
        {"first below its limit", [fill](Pair& p) { fill(p, 1, 2); }, [](Pair& p) { return p.organisms(); }, true},
        {"broken bonds do not count", [](Pair& p) { for (std::uint32_t i = 0; i < 3; ++i) p.ecology.bonds.push_back(bond(1, 100 + i, false, false)); },
         [](Pair& p) { return p.organisms(); }, true},
        {"first at its limit, to matter", [fill](Pair& p) { fill(p, 1, 3); }, [](Pair& p) { return p.matter(); }, false},
        {"adhesion second at its limit", [fill](Pair& p) { p.second().ability = Ability::Adhesion; fill(p, 2, 3); },
         [](Pair& p) { return p.organisms(); }, false},
        {"non-adhesion second has no limit", [fill](Pair& p) { fill(p, 2, 9); }, [](Pair& p) { return p.organisms(); }, true},
        {"bone second may be glued at any count", [fill](Pair& p) { p.second().ability = Ability::Adhesion; p.second().bone = true; fill(p, 2, 9); },
         [](Pair& p) { return p.organisms(); }, true},
        {"mask 1 takes a block", [](Pair& p) { p.ecology.adhesionMask = 1; }, [](Pair& p) { return p.organisms(); }, true},
        {"mask 1 refuses a tree", [](Pair& p) { p.ecology.adhesionMask = 1; p.second().kind = LifeKind::Tree; },
         [](Pair& p) { return p.organisms(); }, false},
        {"mask 1 refuses a bone", [](Pair& p) { p.ecology.adhesionMask = 1; p.second().bone = true; },
         [](Pair& p) { return p.organisms(); }, false},
        {"mask 1 refuses a wall", [](Pair& p) { p.ecology.adhesionMask = 1; }, [](Pair& p) { return p.matter(); }, false},
        {"mask 8 takes a wall", [](Pair& p) { p.ecology.adhesionMask = 8; }, [](Pair& p) { return p.matter(); }, true},
        {"mask 8 takes water", [](Pair& p) { p.ecology.adhesionMask = 8; p.second().kind = LifeKind::Water; },
         [](Pair& p) { return p.organisms(); }, true},
        {"mask 8 refuses a block", [](Pair& p) { p.ecology.adhesionMask = 8; }, [](Pair& p) { return p.organisms(); }, false},
        {"mask 8 refuses a bone piece", [](Pair& p) { p.ecology.adhesionMask = 8; p.physics.pieces[0].bone = true; },
         [](Pair& p) { return p.matter(); }, false},
        {"mask 2 takes a bone piece", [](Pair& p) { p.ecology.adhesionMask = 2; p.physics.pieces[0].bone = true; },
         [](Pair& p) { return p.matter(); }, true},
        {"mask 4 takes a tree", [](Pair& p) { p.ecology.adhesionMask = 4; p.second().kind = LifeKind::Tree; },
         [](Pair& p) { return p.organisms(); }, true},
        {"mask 0", [](Pair& p) { p.ecology.adhesionMask = 0; }, [](Pair& p) { return p.organisms(); }, false},
        {"no world", [](Pair&) {}, [](Pair& p) { return p.matter(1, false); }, false},
        {"piece past the list", [](Pair&) {}, [](Pair& p) { return p.matter(2); }, false},
        {"dead piece", [](Pair& p) { p.physics.pieces[0].alive = false; }, [](Pair& p) { return p.matter(); }, false},
        {"non-adhesion first to matter", [](Pair& p) { p.first().ability = Ability::Feeding; }, [](Pair& p) { return p.matter(); }, false},
        {"bone first to matter", [](Pair& p) { p.first().bone = true; }, [](Pair& p) { return p.matter(); }, false},
        {"nobody glues", [](Pair& p) { p.first().ability = Ability::Feeding; }, [](Pair& p) { return p.organisms(); }, false},
        {"the second glues the first", [](Pair& p) { p.first().ability = Ability::Feeding; p.second().ability = Ability::Adhesion; },
         [](Pair& p) { return p.organisms(); }, true},
        {"no contact", [](Pair& p) { p.second().center.x = 1.05; }, [](Pair& p) { return p.organisms(); }, false},
        {"no stickiness", [](Pair& p) { p.first().stickiness = 0.0; }, [](Pair& p) { return p.organisms(); }, false},
        {"NaN stickiness", [](Pair& p) { p.first().stickiness = std::nan(""); }, [](Pair& p) { return p.organisms(); }, false},
        {"same pair", [](Pair& p) { p.ecology.bonds.push_back(bond(1, 2)); }, [](Pair& p) { return p.organisms(); }, false},
        {"same pair reversed", [](Pair& p) { p.ecology.bonds.push_back(bond(2, 1)); }, [](Pair& p) { return p.organisms(); }, false},
        {"same pair broken", [](Pair& p) { p.ecology.bonds.push_back(bond(1, 2, false, false)); }, [](Pair& p) { return p.organisms(); }, true},
        {"same numbers to matter", [](Pair& p) { p.ecology.bonds.push_back(bond(1, 2, true)); }, [](Pair& p) { return p.organisms(); }, true},
        {"same piece", [](Pair& p) { p.ecology.bonds.push_back(bond(1, 1, true)); }, [](Pair& p) { return p.matter(); }, false},
        {"same numbers between organisms", [](Pair& p) { p.ecology.bonds.push_back(bond(1, 1, false)); }, [](Pair& p) { return p.matter(); }, true},
    };
    // A fresh Pair for each row keeps one row's edits from reaching the next.
    for (Case const& c : cases) {
        Pair p;
        c.arrange(p);
        auto const before = p.ecology.bonds.size();
        EXPECT_EQ(c.act(p), c.made) << c.name;
        // Comparing sizes catches a call that returns false yet still appended a bond.
        EXPECT_EQ(p.ecology.bonds.size(), before + (c.made ? 1u : 0u)) << c.name;
    }
}

TEST(Connect, StrengthIsTheStrongerGluersContact)
{
    Pair p;
    ASSERT_TRUE(p.organisms());
    // Only block 1 glues: the faces overlap 0.7 m in y and 1 m in z, so 0.7 m² × 800 = 560.
    EXPECT_NEAR(p.ecology.bonds.back().strength, 560.0, 1e-9);

    // Both glue: block 2 offers its whole -X face (0.7 m2 at 1000), block 1
    // only its +X face at 800.
    Pair q;
    q.second().ability = Ability::Adhesion;
    q.second().stickiness = 1000.0;
    ASSERT_TRUE(q.organisms());
    // 0.7 × 1000 = 700 beats 0.7 × 800 = 560, yet block 1 stays the first end.
    EXPECT_NEAR(q.ecology.bonds.back().strength, 700.0, 1e-9);
    EXPECT_EQ(q.ecology.bonds.back().first, 1u);

    // Passed the other way round the caller's first end stays first.
    Pair r;
    r.first().ability = Ability::Feeding;
    r.second().ability = Ability::Adhesion;
    // This offset runs from block 2, the first argument, to block 1.
    ASSERT_TRUE(r.ecology.connect(2, 1, false, r.first().center - r.second().center, nullptr));
    EXPECT_EQ(r.ecology.bonds.back().first, 2u);
    EXPECT_EQ(r.ecology.bonds.back().second, 1u);
    // Only block 2 glues here, and its 0.7 m² at 800 again gives 560.
    EXPECT_NEAR(r.ecology.bonds.back().strength, 560.0, 1e-9);
}

TEST(Connect, StoredFramesRebuildTheOtherPose)
{
    // (0.6, 0, 0.8) has unit length, as turn requires.
    Quaternion const qa = turn({0.6, 0.0, 0.8}, 0.9);
    // Both others are turned about the glued face's normal, so they still touch.
    Quaternion const qb = qa * turn({1.0, 0.0, 0.0}, 0.4);
    Quaternion const qc = qa * turn({1.0, 0.0, 0.0}, -0.7);
    Pair p;
    p.first().orientation = qa;
    p.second().orientation = qc;
    p.first().center = {3.0, -2.0, 1.0};
    // The others sit at block 1's local offsets (±1, 0.3, 0), turned into the world by qa, so the
    // contact layout matches the unrotated Pair.
    p.second().center = p.first().center + qa.rotate({1.0, 0.3, 0.0});
    p.physics.pieces[0].orientation = qb;
    p.physics.pieces[0].center = p.first().center + qa.rotate({-1.0, 0.3, 0.0});
    ASSERT_TRUE(p.organisms());
    ASSERT_TRUE(p.matter());

    struct {
        BioBond const& bond;
        Vec3 center;
        Quaternion orientation;
    } const ends[] = {{p.ecology.bonds[0], p.second().center, qc},
                      {p.ecology.bonds[1], p.physics.pieces[0].center, qb}};
    // The other centre is first centre + qa·offset and the other orientation is qa·rotation, so
    // both stored values live in block 1's frame.
    for (auto const& end : ends) {
        Vec3 const center = p.first().center + qa.rotate(end.bond.offset);
        Quaternion const orientation = qa * end.bond.rotation;
        EXPECT_NEAR(center.x, end.center.x, 1e-12);
        EXPECT_NEAR(center.y, end.center.y, 1e-12);
        EXPECT_NEAR(center.z, end.center.z, 1e-12);
        EXPECT_NEAR(orientation.w, end.orientation.w, 1e-12);
        EXPECT_NEAR(orientation.x, end.orientation.x, 1e-12);
        EXPECT_NEAR(orientation.y, end.orientation.y, 1e-12);
        EXPECT_NEAR(orientation.z, end.orientation.z, 1e-12);
        EXPECT_TRUE(end.bond.active);
    }
    EXPECT_TRUE(p.ecology.bonds[1].toMatter);
}

TEST(Connect, FirstLiveOrganismOfAnIdAnswers)
{
    // A dead block 1 first in the list is passed over for the live one.
    Pair p;
    Organism dead = block(1, {50.0, 0.0, 0.0});
    dead.alive = false;
    // The dead copy 50 m away touches nothing, so success shows that the live block 1 at the
    // origin was used.
    p.ecology.organisms.insert(p.ecology.organisms.begin(), dead);
    EXPECT_TRUE(p.ecology.connect(1, 2, false, {}, nullptr));
}

} // namespace
