#include <gtest/gtest.h>

#include <cmath>

#include "eco_world.h"

namespace vesk {
namespace {

using testing::block;
using testing::bond;
using testing::floorWorld;
using testing::ofKind;
using testing::turn;

void expectNear(Vec3 a, Vec3 b, char const* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-12) << what;
    EXPECT_NEAR(a.y, b.y, 1e-12) << what;
    EXPECT_NEAR(a.z, b.z, 1e-12) << what;
}

void expectNear(Quaternion a, Quaternion b, char const* what)
{
    EXPECT_NEAR(a.w, b.w, 1e-12) << what;
    EXPECT_NEAR(a.x, b.x, 1e-12) << what;
    EXPECT_NEAR(a.y, b.y, 1e-12) << what;
    EXPECT_NEAR(a.z, b.z, 1e-12) << what;
}

// Ids: 1 the bone, 2 and 4 live adhesion blocks, 3 a propulsion block,
// 5 a tree, 6 a dead adhesion block, 7 a bone adhesion block.
Ecology boneScene()
{
    Ecology ecology;
    ecology.organisms = {
        block(1, {0.0, 2.0, 0.0}, {0.3, 0.4, 0.5}),
        block(2, {1.5, 2.2, 0.1}, {0.5, 0.5, 0.5}, Ability::Adhesion),
        block(3, {-1.5, 2.0, 0.0}),
        block(4, {0.0, 2.0, 1.5}, {0.5, 0.5, 0.5}, Ability::Adhesion),
        ofKind(LifeKind::Tree, 5, {0.0, 4.0, 0.0}, {0.5, 0.5, 0.5}),
        block(6, {9.0, 2.0, 0.0}, {0.5, 0.5, 0.5}, Ability::Adhesion),
        block(7, {-9.0, 2.0, 0.0}, {0.5, 0.5, 0.5}, Ability::Adhesion),
    };
    Organism& bone = ecology.organisms[0];
    bone.bone = true;
    bone.origin = 77;
    bone.orientation = turn({0.0, 0.6, 0.8}, 0.9);
    bone.velocity = {0.5, -1.0, 0.25};
    bone.angularVelocity = {0.0, 2.0, 0.0};
    ecology.organisms[1].orientation = turn({1.0, 0.0, 0.0}, -0.4);
    ecology.organisms[3].orientation = turn({0.0, 1.0, 0.0}, 1.1);
    ecology.organisms[5].alive = false;
    ecology.organisms[6].bone = true;
    ecology.organisms[6].alive = false; // a dead bone stays as it is
    return ecology;
}

TEST(Bones, ABoneBecomesAPieceAndAdhesionBlocksKeepTheirGlue)
{
    Physics physics = floorWorld();
    Ecology ecology = boneScene();
    ecology.bonds = {
        bond(1, 2, 100.0),       // 0 from the bone to an adhesion block: re-pointed
        bond(4, 1, 100.0),       // 1 from an adhesion block to the bone: re-aimed
        bond(1, 3, 100.0),       // 2 to a propulsion block: ends
        bond(3, 1, 100.0),       // 3 from a propulsion block: ends
        bond(1, 1, 100.0, true), // 4 from the bone to matter: ends
        bond(1, 5, 100.0),       // 5 to a tree: ends
        bond(6, 1, 100.0),       // 6 from a dead block: ends
        bond(1, 1, 100.0),       // 7 both ends the bone: ends
        bond(2, 4, 100.0),       // 8 not the bone's
        bond(2, 1, 100.0, true), // 9 to the matter piece numbered like the bone
        bond(1, 7, 100.0),       // 10 to a bone: ends
    };
    // Block 4 made bond 1 where the bone stands: the piece takes that pose.
    Organism const& maker = ecology.organisms[3];
    Organism const& before = ecology.organisms[0];
    Vec3 const made = maker.orientation.conjugate().rotate(before.center - maker.center);
    Quaternion const turned = maker.orientation.conjugate() * before.orientation;
    ecology.bonds[1].offset = made;
    ecology.bonds[1].rotation = turned;
    ecology.bonds.push_back(bond(1, 2, 100.0));
    ecology.bonds.back().active = false; // 11 broken already: stays as it is

    EcologyTestAccess::convertBones(ecology, physics);

    ASSERT_EQ(physics.pieces.size(), 2u);
    MatterPiece const& piece = physics.pieces[1];
    Organism const& bone = ecology.organisms[0];
    EXPECT_FALSE(bone.alive);
    EXPECT_EQ(piece.center, bone.center);
    EXPECT_EQ(piece.halfExtents, bone.halfExtents);
    EXPECT_EQ(piece.orientation, bone.orientation);
    EXPECT_EQ(piece.velocity, bone.velocity);
    EXPECT_EQ(piece.angularVelocity, bone.angularVelocity);
    EXPECT_EQ(piece.owner, 77u);
    EXPECT_EQ(piece.color, (Vec3{0.72, 0.73, 0.70}));
    EXPECT_TRUE(piece.bone);
    EXPECT_TRUE(piece.alive);
    EXPECT_FALSE(piece.anchored);
    EXPECT_NEAR(piece.mass, 8.0 * 0.3 * 0.4 * 0.5 * 1200.0, 1e-9);
    EXPECT_EQ(ecology.deaths, 0u);
    EXPECT_EQ(ecology.bonesMade, 0u);

    // Both glued adhesion blocks find the piece's pose through their bond.
    for (std::size_t k : {0u, 1u}) {
        BioBond const& b = ecology.bonds[k];
        ASSERT_TRUE(b.active) << k;
        EXPECT_TRUE(b.toMatter);
        EXPECT_EQ(b.second, 2u);
        Organism const& holder = ecology.organisms[k == 0 ? 1 : 3];
        EXPECT_EQ(b.first, holder.id);
        expectNear(holder.center + holder.orientation.rotate(b.offset), piece.center, "anchor");
        expectNear(holder.orientation * b.rotation, piece.orientation, "rotation");
    }
    EXPECT_EQ(ecology.bonds[1].offset, made); // kept as it was
    EXPECT_EQ(ecology.bonds[1].rotation, turned);

    for (std::size_t k : {2u, 3u, 4u, 5u, 6u, 7u, 10u, 11u})
        EXPECT_FALSE(ecology.bonds[k].active) << k;
    for (std::size_t k : {8u, 9u}) {
        EXPECT_TRUE(ecology.bonds[k].active) << k;
        EXPECT_EQ(ecology.bonds[k].second, k == 8 ? 4u : 1u);
    }
    EXPECT_EQ(ecology.bonds[11].first, 1u);

    // Done once: a second pass finds no live bone.
    EcologyTestAccess::convertBones(ecology, physics);
    EXPECT_EQ(physics.pieces.size(), 2u);
}

TEST(Bones, WithBonesOffABoneDiesAndAllItsBondsEnd)
{
    Physics physics = floorWorld();
    Ecology ecology = boneScene();
    ecology.bones = false;
    ecology.bonds = {bond(1, 2, 100.0), bond(4, 1, 100.0), bond(1, 1, 100.0, true), bond(2, 1, 100.0, true),
                     bond(2, 4, 100.0)};
    EcologyTestAccess::convertBones(ecology, physics);
    EXPECT_EQ(physics.pieces.size(), 1u);
    EXPECT_FALSE(ecology.organisms[0].alive);
    EXPECT_EQ(ecology.deaths, 0u);
    for (std::size_t k : {0u, 1u, 2u})
        EXPECT_FALSE(ecology.bonds[k].active) << k;
    EXPECT_TRUE(ecology.bonds[3].active); // a matter piece numbered like the bone
    EXPECT_TRUE(ecology.bonds[4].active);
    EXPECT_EQ(ecology.bonds[0].first, 1u);
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_TRUE(ecology.organisms[i].alive) << i;
}

TEST(Bones, OnlyLiveBoneBlocksTurn)
{
    Physics physics = floorWorld();
    Ecology ecology;
    ecology.organisms = {ofKind(LifeKind::Tree, 1, {}, {0.5, 0.5, 0.5}), block(2, {3.0, 0.0, 0.0}),
                         block(3, {6.0, 0.0, 0.0}), block(4, {9.0, 0.0, 0.0})};
    ecology.organisms[0].bone = true; // not a block
    ecology.organisms[2].bone = true;
    ecology.organisms[2].alive = false;
    ecology.organisms[3].bone = true;
    EcologyTestAccess::convertBones(ecology, physics);
    ASSERT_EQ(physics.pieces.size(), 2u);
    EXPECT_EQ(physics.pieces[1].center, (Vec3{9.0, 0.0, 0.0}));
    EXPECT_TRUE(ecology.organisms[0].alive);
    EXPECT_TRUE(ecology.organisms[1].alive);
    EXPECT_FALSE(ecology.organisms[3].alive);
}

} // namespace
} // namespace vesk
