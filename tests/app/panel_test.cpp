/*
 * Checks the text builders behind the side panel and the information lines by comparing each
 * figure, block, structure, species and speed line with an exact UTF-16 expectation. The fixture
 * resets the shared state and installs a fresh Lab before and after every test, so edits to the
 * ecology and to state() flags never reach the next test. The organism helper builds a live unit
 * box, and each test then adjusts its kind, ability, energy or flags one field at a time.
 */
#include "app/panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/state.h"
#include "lab/lab.h"

namespace {

using ombrel::state;
using vesk::Ability;
using vesk::LifeKind;
using vesk::Organism;

// Half extents of one on each axis make a 2 by 2 by 2 box, a volume of 8, which the energy-rate
// figure below divides by.
Organism organism(std::uint32_t id, LifeKind kind, Ability ability = Ability::Propulsion)
{
    Organism o;
    o.id = id;
    o.kind = kind;
    o.ability = ability;
    o.center = {0, 24, 0};
    o.halfExtents = {1, 1, 1};
    return o;
}

class Panel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ombrel::resetState();
        state().lab = std::make_unique<ombrel::Lab>();
    }
    void TearDown() override { ombrel::resetState(); }

    ombrel::Lab& lab() { return *state().lab; }
};

TEST_F(Panel, FiguresAfterAResetAndAfterTicks)
{
    // The time expectations fit 60 steps per simulated second, shown with one decimal: 90 steps
    // give 1.5, and one step gives about 0.017, which prints as 0.0.
    EXPECT_EQ(ombrel::simulatedTime(lab().steps), u"0.0 s");
    EXPECT_EQ(ombrel::speciesAndReplications(lab().ecology), u"0 / 0");
    EXPECT_EQ(ombrel::simulatedTime(90), u"1.5 s");
    EXPECT_EQ(ombrel::simulatedTime(1), u"0.0 s");
    EXPECT_EQ(ombrel::simulatedTime(3), u"0.1 s"); // 0.05 is a hair above the tie
    // The first figure follows the catalogue size and the second follows resetReplications, both
    // read straight from the ecology.
    lab().ecology.catalogue.resize(3);
    lab().ecology.resetReplications = 12;
    EXPECT_EQ(ombrel::speciesAndReplications(lab().ecology), u"3 / 12");
}

TEST_F(Panel, LiveBlocksCountBonesFoodCountsTreesOnly)
{
    auto& organisms = lab().ecology.organisms;
    organisms.clear();
    organisms.push_back(organism(1, LifeKind::Block));
    Organism bone = organism(2, LifeKind::Block);
    bone.bone = true;
    organisms.push_back(bone);
    Organism dead = organism(3, LifeKind::Block);
    dead.alive = false;
    organisms.push_back(dead);
    organisms.push_back(organism(4, LifeKind::Tree));
    Organism deadTree = organism(5, LifeKind::Tree);
    deadTree.alive = false;
    organisms.push_back(deadTree);
    organisms.push_back(organism(6, LifeKind::Water));
    // Of the six organisms, the live block and the bone count as blocks (2) and the dead block
    // does not; only the live tree counts as food (1), so neither the dead tree nor the water
    // organism is counted.
    EXPECT_EQ(ombrel::blocksAndFood(lab().ecology), u"2 / 1");
}

TEST_F(Panel, BlockAndStructureLines)
{
    Organism feeder = organism(17, LifeKind::Block, Ability::Feeding);
    // Energy 10 over volume 8 gives the rate 1.25 in the expected line.
    feeder.energy = 10.0; // above its volume of 8
    EXPECT_EQ(ombrel::blockLine(feeder), u"选中 #17 · 能量率 1.25 · 推力 6.0 · 粘性 800.0");

    // The same structure figures come back as the lower line of the adhesion case below.
    Organism const adhesion = organism(5, LifeKind::Block, Ability::Adhesion);
    EXPECT_EQ(ombrel::structureLine(adhesion), u"结构键 · 自然长度 1.00 · 夹角 120.0° · 角刚度 16.0 · 连接上限 3");
}

TEST_F(Panel, InformationLineChoosesTheFirstThatApplies)
{
    auto& organisms = lab().ecology.organisms;
    organisms.clear();
    organisms.push_back(organism(4, LifeKind::Block, Ability::Propulsion));
    organisms.push_back(organism(5, LifeKind::Block, Ability::Adhesion));
    organisms.push_back(organism(6, LifeKind::Tree));
    Organism gone = organism(7, LifeKind::Block);
    gone.alive = false;
    organisms.push_back(gone);
    // Id 0 is the selectedBlock value that means nothing is selected, so this organism must never
    // be matched.
    organisms.push_back(organism(0, LifeKind::Block)); // not yet given an id

    vesk::BioAssembly species;
    species.id = "species-3f9a2c-00b1";
    species.blocks.resize(4);
    species.bonds = {{0, 1}, {1, 2}, {2, 3}};
    species.replications = 9;
    // The only species sits at catalogue index 0, which makes selectedSpecies 1 out of range.
    lab().ecology.catalogue.push_back(species);

    struct Case {
        char const* name;
        bool atlas;
        int species;
        std::uint32_t block;
        bool paused;
        std::u16string upper, lower;
    } const cases[] = {
        {"species line on the atlas page", true, 0, 4, false, u"",
         u"species-3f9a2c-00b1 · 4 块 · 3 连接 · 累计复制 9 次"},
        {"out-of-range species falls to the block", true, 1, 4, false, u"",
         u"选中 #4 · 能量率 0.12 · 推力 6.0 · 粘性 800.0"},
        {"adhesion block: two lines", false, -1, 5, false, u"选中 #5 · 能量率 0.12 · 推力 6.0 · 粘性 800.0",
         u"结构键 · 自然长度 1.00 · 夹角 120.0° · 角刚度 16.0 · 连接上限 3"},
        {"a tree is no block", false, -1, 6, true, u"", u"已暂停"},
        {"a dead block shows no more", false, -1, 7, true, u"", u"已暂停"},
        {"0 selects nothing", false, -1, 0, true, u"", u"已暂停"},
        {"running", false, -1, 0, false, u"", u"实际演化速度 0.98× / 目标 1.0×"},
    };
    // This is the achieved speed that the running case prints as 0.98×. The target is not set
    // here, so the 1.0 shown is its default.
    state().achieved = 0.98;
    // The order the cases pin down is this. On the atlas page a valid species gives its line.
    // Otherwise a live block with an id gives its block line, with a structure line below it for
    // adhesion blocks. Anything else falls to the speed line.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        state().atlasMode = c.atlas;
        state().selectedSpecies = c.species;
        state().selectedBlock = c.block;
        // Every case sets all four inputs, so nothing carries over from the case before.
        state().paused = c.paused;
        ombrel::InformationLines const lines = ombrel::informationLines(state());
        EXPECT_EQ(lines.upper, c.upper);
        EXPECT_EQ(lines.lower, c.lower);
    }
}

TEST_F(Panel, SpeedLine)
{
    // Paused wins: the speed figures are ignored whenever the first argument is true.
    EXPECT_EQ(ombrel::speedLine(true, 0.98, 1.0), u"已暂停");
    EXPECT_EQ(ombrel::speedLine(false, 0.98, 1.0), u"实际演化速度 0.98× / 目标 1.0×");
    // The achieved speed is printed with two decimals and the target with one, even at zero.
    EXPECT_EQ(ombrel::speedLine(false, 0.0, 12.5), u"实际演化速度 0.00× / 目标 12.5×");
}

TEST_F(Panel, SpeciesIdentifierIsReadAsUtf8)
{
    vesk::BioAssembly species;
    // The id holds one complete three-byte UTF-8 sequence followed by a byte that can start no
    // sequence. The expectation shows the sequence decoded to one character and the stray byte
    // replaced by U+FFFD rather than failing.
    species.id = "species-\xe7\xbb\xbf\xff";
    // One block and no bonds give the counts 1 and 0 in the line, and the replications stay at 0.
    species.blocks.resize(1);
    EXPECT_EQ(ombrel::speciesLine(species), u"species-绿\uFFFD · 1 块 · 0 连接 · 累计复制 0 次");
}

} // namespace
