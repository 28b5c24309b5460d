/*
 * Drives Ecology::step on the single patch at key (0, 0) to test four behaviours: unloading when
 * the avatar is far off, archiving the patch's live organisms and their bonds, restoring them on a
 * later populate, and evicting the oldest archives past a limit. It also covers sprouting clouds
 * over the patch's water points. Each test fills the habitats with uniform weights, populates the
 * patch under an owner id, then steps through slowStep with a chosen avatar position. It then
 * checks the patches, archives, stamps, organisms and bonds left behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "earth/hash.h"
#include "ecology/ecology.h"
#include "physics/physics.h"
#include "tests/ecology/patch_world.h"

namespace vesk {
namespace {

using namespace vesk::testing;

constexpr Vec3 gravity{0.0, -9.80665, 0.0};
// Far enough from patch (0, 0) that one step always unloads it, as every unload test here assumes.
constexpr Vec3 faraway{1.0e6, 0.0, 1.0e6};
// The near-side key of patch (0, 0), used to look up its patch, archive and stamp.
constexpr PatchKey home{0, 0, false};

// Every step uses a time step of 0.05 and the shared planet(), so the avatar position is the only
// thing the tests vary.
void slowStep(Ecology& ecology, Physics& physics, Vec3 avatar)
{
    ecology.step(physics, planet(), avatar, gravity, 0.05);
}

// An empty patch (0, 0) under `owner`: all weights 0, so nothing grows.
Ecology emptyPatch(std::uint64_t owner)
{
    // Zero weights everywhere and an empty piece list, so populate records the patch but places no
    // organism and finds no water point.
    Ecology ecology;
    fillHabitats(ecology, {0.0, 0.0, 0.0});
    ecology.populate(0, 0, false, owner, {}, planet());
    return ecology;
}

// Centres sit at x = 32 + id, so each id gets its own spot near the patch centre; origin is the
// owner id that unloading matches against.
Organism made(std::uint32_t id, std::uint64_t origin, LifeKind kind = LifeKind::Block)
{
    Organism o;
    o.id = id;
    o.origin = origin;
    o.kind = kind;
    o.center = {32.0 + id, 1.0, 32.0};
    o.halfExtents = {0.5, 0.5, 0.5};
    return o;
}

BioBond link(std::uint32_t first, std::uint32_t second, bool toMatter = false, bool active = true)
{
    BioBond b;
    b.first = first;
    b.second = second;
    b.toMatter = toMatter;
    b.active = active;
    // Making strength depend on first lets whole-record comparisons tell bonds with different
    // first ends apart.
    b.strength = 100.0 + first;
    b.offset = {1.0, 0.0, 0.0};
    return b;
}

TEST(UnloadPatches, PatchStaysWithin704MetresAndUnder7000MetresOfHeight)
{
    struct Case {
        Vec3 avatar;
        bool stays;
    };
    // The offsets are measured from the patch centre (32, 0, 32): 704 along x or z stays and 705
    // goes. Heights of 6999 stay while 7000 and -7000 go, and a mix of 600 across and -6999 down
    // still stays.
    Case const cases[]{
        {{32.0 + 704.0, 0.0, 32.0}, true},   {{32.0 + 705.0, 0.0, 32.0}, false},
        {{32.0, 0.0, 32.0 - 704.0}, true},   {{32.0, 0.0, 32.0 - 705.0}, false},
        {{32.0, 6999.0, 32.0}, true},        {{32.0, 7000.0, 32.0}, false},
        {{32.0, -7000.0, 32.0}, false},      {{32.0 + 600.0, -6999.0, 32.0}, true},
    };
    for (Case const& c : cases) {
        Physics physics;
        Ecology ecology = emptyPatch(5);
        ecology.organisms.push_back(made(1, 5));
        slowStep(ecology, physics, c.avatar);
        // An unloaded patch is replaced by exactly one archive and takes its organism away with
        // it.
        EXPECT_EQ(ecology.patches.size(), c.stays ? 1u : 0u) << c.avatar.x << ' ' << c.avatar.y << ' ' << c.avatar.z;
        EXPECT_EQ(ecology.archives.size(), c.stays ? 0u : 1u);
        EXPECT_EQ(ecology.organisms.size(), c.stays ? 1u : 0u);
    }
}

TEST(UnloadPatches, ArchiveKeepsLiveOrganismsAndTheBondsAmongThem)
{
    Physics physics;
    Ecology ecology = emptyPatch(7);
    ecology.dayClock = 2.5;
    ecology.nextId = 200;
    Organism dead = made(102, 7);
    dead.alive = false;
    // Only 100 and 101 are live and owned by 7; 102 is dead, and 103 and 104 belong to origins 0
    // and 9. Exactly two organisms are archived.
    ecology.organisms = {made(100, 7), made(101, 7, LifeKind::Tree), dead, made(103, 0), made(104, 9)};
    // Only active bonds between two archived organisms, and not to matter, are archived: the first
    // 100-101 and the last 101-100. The others have a dead, foreign or matter end, or are already
    // inactive.
    ecology.bonds = {link(100, 101),       link(100, 102),       link(100, 103), link(100, 1, true),
                     link(101, 100, false, false), link(104, 101), link(101, 100)};
    // A copy is kept because the step removes the archived organisms from the live list.
    std::vector<Organism> const before = ecology.organisms;

    slowStep(ecology, physics, faraway);

    EXPECT_TRUE(ecology.patches.empty());
    ASSERT_EQ(ecology.archives.count(home), 1u);
    Ecology::Archive const& archive = ecology.archives.at(home);
    ASSERT_EQ(archive.organisms.size(), 2u);
    EXPECT_TRUE(fields(archive.organisms[0]) == fields(before[0]));
    EXPECT_TRUE(fields(archive.organisms[1]) == fields(before[1]));
    ASSERT_EQ(archive.bonds.size(), 2u);
    EXPECT_TRUE(fields(archive.bonds[0]) == fields(link(100, 101)));
    EXPECT_TRUE(fields(archive.bonds[1]) == fields(link(101, 100)));
    EXPECT_EQ(archive.dayClock, 2.5);
    // The first archive takes stamp 1, and stampCounter counts every archive made so far.
    EXPECT_EQ(ecology.archiveStamps.at(home), 1u);
    EXPECT_EQ(ecology.stampCounter, 1u);

    // The archived bonds are deactivated; the others are left as they were.
    bool const activeAfter[]{false, true, true, true, false, true, false};
    // Bonds keep their places in the list; only the active flags of the two archived ones change.
    for (std::size_t k = 0; k < ecology.bonds.size(); ++k)
        EXPECT_EQ(ecology.bonds[k].active, activeAfter[k]) << k;

    // The patch's organisms leave at this very step, without counting as deaths.
    ASSERT_EQ(ecology.organisms.size(), 2u);
    EXPECT_EQ(ecology.organisms[0].id, 103u);
    EXPECT_EQ(ecology.organisms[1].id, 104u);
    EXPECT_EQ(ecology.deaths, 0u);
}

TEST(UnloadPatches, RoundTripBringsOrganismsBackUnderTheNewOwner)
{
    Physics physics;
    Ecology ecology = emptyPatch(7);
    // The births below are set against dayClock 100 so that, per Ecology::dawns, ageing takes
    // effect exactly when the patch is restored at day 101.
    ecology.dayClock = 100.0;
    ecology.nextId = 300;
    Organism const block = made(100, 7);
    Organism partner = made(101, 7);
    partner.ability = Ability::Adhesion;
    partner.speciesId = "species-1";
    partner.energy = 0.25;
    // Exactly nine dawns back now: one more day ages it out.
    Organism oldTree = made(102, 7, LifeKind::Tree);
    oldTree.born = 91.0;
    Organism youngTree = made(103, 7, LifeKind::Tree);
    youngTree.born = 92.0;
    // Rising water ten dawns after its birth starts to fall after one more day.
    Organism cloud = made(104, 7, LifeKind::Water);
    cloud.state = OrganismState::Rising;
    cloud.born = 90.0;
    cloud.generation = 0;
    ecology.organisms = {block, partner, oldTree, youngTree, cloud};
    ecology.bonds = {link(100, 101), link(101, 103)};
    // These guard the setup: if dawns counted differently, the later expectations would not test
    // ageing.
    ASSERT_EQ(Ecology::dawns(oldTree.born, 100.0, oldTree.center), 9);
    ASSERT_EQ(Ecology::dawns(cloud.born, 100.0, cloud.center), 10);

    slowStep(ecology, physics, faraway);
    ASSERT_TRUE(ecology.organisms.empty());
    ASSERT_EQ(ecology.archives.at(home).organisms.size(), 5u);

    ecology.dayClock = 101.0;
    std::uint32_t const nextId = ecology.nextId;
    std::uint64_t const births = ecology.births;
    // Populating an archived key under the new owner 11 restores the archive instead of generating
    // life, and removes both the archive and its stamp. The unchanged nextId and births show that
    // no organism is newly made.
    ecology.populate(0, 0, false, 11, {}, planet());

    EXPECT_TRUE(ecology.archives.empty());
    EXPECT_TRUE(ecology.archiveStamps.empty());
    EXPECT_EQ(ecology.patches.at(home).id, 11u);
    EXPECT_EQ(ecology.nextId, nextId);
    EXPECT_EQ(ecology.births, births);
    ASSERT_EQ(ecology.organisms.size(), 4u); // the old tree stays gone
    // Restored organisms keep every field but origin, now 11, and the cloud's state, which the
    // extra day turns to Falling.
    Organism expected[]{block, partner, youngTree, cloud};
    expected[3].state = OrganismState::Falling;
    for (std::size_t k = 0; k < 4; ++k) {
        expected[k].origin = 11;
        EXPECT_TRUE(fields(ecology.organisms[k]) == fields(expected[k])) << k;
    }
    // The archived bonds come back active after the two deactivated ones.
    ASSERT_EQ(ecology.bonds.size(), 4u);
    EXPECT_FALSE(ecology.bonds[0].active);
    EXPECT_FALSE(ecology.bonds[1].active);
    EXPECT_TRUE(fields(ecology.bonds[2]) == fields(link(100, 101)));
    EXPECT_TRUE(fields(ecology.bonds[3]) == fields(link(101, 103)));

    // Unloaded again, it leaves a fresh archive with a new stamp.
    slowStep(ecology, physics, faraway);
    EXPECT_EQ(ecology.archives.at(home).organisms.size(), 4u);
    // stampCounter carried on from the first unload, so the new archive is stamped 2.
    EXPECT_EQ(ecology.archiveStamps.at(home), 2u);
}

TEST(UnloadPatches, FullListStillRestoresEveryBond)
{
    Physics physics;
    Ecology ecology = emptyPatch(7);
    ecology.organisms = {made(100, 7), made(101, 7), made(102, 7)};
    ecology.bonds = {link(100, 101), link(101, 102)};
    slowStep(ecology, physics, faraway);

    ecology.organisms = {made(1, 0)};
    // With one live organism and capacity 2, only the first archived organism, 100, fits. Both
    // archived bonds are still appended, active, beside the two left inactive at unload.
    ecology.capacity = 2; // room for one more
    ecology.populate(0, 0, false, 8, {}, planet());
    ASSERT_EQ(ecology.organisms.size(), 2u);
    EXPECT_EQ(ecology.organisms[1].id, 100u);
    ASSERT_EQ(ecology.bonds.size(), 4u);
    EXPECT_TRUE(ecology.bonds[2].active);
    EXPECT_TRUE(ecology.bonds[3].active);
    EXPECT_TRUE(ecology.archives.empty());

    // The next block forces let go of the bonds whose ends stayed away.
    ecology.blockForces(physics, faraway, 1.0 / 60.0);
    for (BioBond const& bond : ecology.bonds)
        EXPECT_FALSE(bond.active) << bond.first << '-' << bond.second;
}

TEST(EvictArchives, OldestArchiveGoesBeyond160)
{
    // Unloaded one by one in descending key order, so that the first archived
    // is the last key in order.
    Physics physics;
    Ecology ecology;
    fillHabitats(ecology, {0.0, 0.0, 0.0});
    // 161 keys, from 160 down to 0, are each populated and unloaded at once. With at most 160
    // archives kept, archiving key 0 evicts key 160, the first one archived.
    for (std::int32_t i = 160; i >= 0; --i) {
        ecology.populate(i, 0, false, static_cast<std::uint64_t>(1000 + i), {}, planet());
        slowStep(ecology, physics, faraway);
    }
    EXPECT_EQ(ecology.archives.size(), 160u);
    EXPECT_EQ(ecology.archiveStamps.size(), 160u);
    // The counter counts all 161 archivings, the evicted one included.
    EXPECT_EQ(ecology.stampCounter, 161u);
    EXPECT_EQ(ecology.archives.count({160, 0, false}), 0u);
    EXPECT_EQ(ecology.archiveStamps.count({160, 0, false}), 0u);
    EXPECT_EQ(ecology.archives.count({159, 0, false}), 1u);
    EXPECT_EQ(ecology.archives.count({0, 0, false}), 1u);

    // Archiving a key again makes it the most recent: the next eviction takes
    // the one after it.
    ecology.populate(159, 0, false, 5000, {}, planet());
    slowStep(ecology, physics, faraway);
    ecology.populate(500, 0, false, 5001, {}, planet());
    slowStep(ecology, physics, faraway);
    EXPECT_EQ(ecology.archives.size(), 160u);
    EXPECT_EQ(ecology.archives.count({159, 0, false}), 1u);
    EXPECT_EQ(ecology.archives.count({158, 0, false}), 0u);
    EXPECT_EQ(ecology.archives.count({500, 0, false}), 1u);
}

// A patch (0, 0) over a sea piece whose top is the water point (32, 0, 32).
struct SproutScene {
    Physics physics;
    Ecology ecology;
    Vec3 point{32.0, 0.0, 32.0};

    // The piece under goes only into physics, while the patch always scans the same sea piece, so
    // each case varies only what the world holds under the water point.
    explicit SproutScene(MatterPiece under = piece({32.0, -0.5, 32.0}, {16.0, 0.5, 16.0}, seaColor))
    {
        fillHabitats(ecology, {0.0, 0.0, 0.0});
        physics.add(under);
        physics.rebuildGrid();
        // The patch scans a sea piece at the same spot, whatever the world holds.
        ecology.populate(0, 0, false, 21, {piece({32.0, -0.5, 32.0}, {16.0, 0.5, 16.0}, seaColor)}, planet());
        // daytimeAt picks a day clock of 0 or 0.5, whichever puts the patch centre in daylight.
        ecology.dayClock = daytimeAt(patchCenter);
    }

    // Counts the water organisms owned by patch 21.
    std::size_t clouds() const { return count(ecology, 21, LifeKind::Water); }
    void stepAt(double elapsed)
    {
        // elapsed is set directly; the sprout turn fires once it reaches the patch's nextSprout.
        ecology.elapsed = elapsed;
        slowStep(ecology, physics, patchCenter);
    }
};

TEST(SproutWater, CloudRisesEvery45SecondsInDaylight)
{
    SproutScene scene;
    // populate at elapsed 0 set nextSprout to 4, so 3.9 is still before the first turn.
    scene.stepAt(3.9);
    EXPECT_EQ(scene.clouds(), 0u);

    std::uint32_t const firstId = scene.ecology.nextId;
    scene.stepAt(4.0);
    ASSERT_EQ(scene.clouds(), 1u);
    Organism const& cloud = scene.ecology.organisms.back();
    // Recomputes the per-cloud seed from the new id, the way the expected half-height is drawn
    // below.
    std::uint32_t const seed = hash32(firstId + 840);
    // 10^(1 + 2u) with u in [0, 1) lies in [10, 1000), so the half-widths lie in [5, 500), as the
    // next checks require.
    double const width = std::pow(10.0, 1.0 + 2.0 * randomUnit(cloud.id + 56));
    EXPECT_EQ(cloud.id, firstId);
    EXPECT_EQ(cloud.kind, LifeKind::Water);
    EXPECT_EQ(cloud.state, OrganismState::Rising);
    EXPECT_EQ(cloud.generation, 0u);
    EXPECT_FALSE(cloud.landed);
    EXPECT_EQ(cloud.origin, 21u);
    EXPECT_EQ(cloud.halfExtents.x, width / 2.0);
    EXPECT_EQ(cloud.halfExtents.z, width / 2.0);
    EXPECT_GE(cloud.halfExtents.x, 5.0);
    EXPECT_LT(cloud.halfExtents.x, 500.0);
    EXPECT_EQ(cloud.halfExtents.y, 0.5 + randomUnit(seed + 6));
    EXPECT_EQ(cloud.center, (scene.point + Vec3{0.0, cloud.halfExtents.y, 0.0}));
    // A sprout moves the next turn 45 on, from 4 to 49.
    EXPECT_EQ(scene.ecology.patches.at(home).nextSprout, 49.0);

    scene.stepAt(48.9);
    EXPECT_EQ(scene.clouds(), 1u);
    scene.stepAt(49.0);
    EXPECT_EQ(scene.clouds(), 2u);
}

TEST(SproutWater, NoCloudAtNightAndTheTurnWaits)
{
    SproutScene scene;
    scene.ecology.dayClock = nighttimeAt(patchCenter);
    // At night no cloud sprouts and nextSprout stays 4, so the turn is not used up.
    scene.stepAt(10.0);
    EXPECT_EQ(scene.clouds(), 0u);
    EXPECT_EQ(scene.ecology.patches.at(home).nextSprout, 4.0);
    // Adding 0.5 to the night clock gives back the daylight clock, and elapsed is already past 4,
    // so the waiting turn fires.
    scene.ecology.dayClock += 0.5;
    scene.stepAt(10.05);
    EXPECT_EQ(scene.clouds(), 1u);
}

TEST(SproutWater, OnlyOverWaterThatIsStillThere)
{
    MatterPiece deadSea = piece({32.0, -0.5, 32.0}, {16.0, 0.5, 16.0}, seaColor);
    deadSea.alive = false;
    struct Case {
        char const* what;
        MatterPiece under;
        bool sprouts;
    };
    // Water tops at -1.9 still count and tops at -2.1 do not, so the check below the water point
    // reaches between those depths. Ice, soil and a dead sea piece never count.
    Case const cases[]{
        {"sea", piece({32.0, -0.5, 32.0}, {16.0, 0.5, 16.0}, seaColor), true},
        {"sea just within the ray", piece({32.0, -2.0 + 0.1 - 0.5, 32.0}, {16.0, 0.5, 16.0}, seaColor), true},
        {"sea below the ray", piece({32.0, -2.1 - 0.5, 32.0}, {16.0, 0.5, 16.0}, seaColor), false},
        {"ice", piece({32.0, -0.5, 32.0}, {16.0, 0.5, 16.0}, iceColor), false},
        {"soil", piece({32.0, -0.5, 32.0}, {16.0, 0.5, 16.0}, soilColor), false},
        {"dead sea", deadSea, false},
    };
    for (Case const& c : cases) {
        SproutScene scene(c.under);
        scene.stepAt(4.0);
        EXPECT_EQ(scene.clouds(), c.sprouts ? 1u : 0u) << c.what;
        EXPECT_EQ(scene.ecology.patches.at(home).nextSprout, 49.0) << c.what; // the turn is used either way
    }
}

TEST(SproutWater, NoneWhileMoreThan23WaterBodiesAreAirborne)
{
    // 23 airborne water bodies still allow a sprout, while 24 block it.
    for (std::uint32_t airborne : {23u, 24u}) {
        SproutScene scene;
        for (std::uint32_t k = 0; k < airborne; ++k) {
            Organism water = made(500 + k, 0, LifeKind::Water);
            water.state = k % 2 ? OrganismState::Falling : OrganismState::Drifting;
            water.generation = 2; // not clouds of the first generation
            water.center = {32.0, 3000.0, 32.0};
            scene.ecology.organisms.push_back(water);
        }
        // Settled water is not airborne, so the pool does not add to the count.
        Organism pool = made(600, 0, LifeKind::Water); // settled: does not count
        scene.ecology.organisms.push_back(pool);
        // New ids start at 700, clear of the 500-range water bodies and the pool at 600.
        scene.ecology.nextId = 700;
        scene.stepAt(4.0);
        EXPECT_EQ(scene.clouds(), airborne == 23 ? 1u : 0u) << airborne;
    }
}

} // namespace
} // namespace vesk
