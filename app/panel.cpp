/*
 * Builds the information panel's strings from the controller's data, and draws text through the
 * surface. The line builders format through `number` and `whole`, so no process locale reaches the
 * screen. `informationLines` chooses what to show: the selected species on the atlas page, else a
 * selected live block, else the speed line.
 */
#include "app/panel.h"

#include "app/number.h"
#include "app/state.h"
#include "app/wide.h"
#include "lab/lab.h"

namespace ombrel {

using vesk::LifeKind;

void text(platform::Surface& surface, int x, int y, std::u16string_view string, platform::Color color,
          platform::Font font)
{
    surface.text(x, y, string, color, font);
}

std::u16string simulatedTime(std::uint64_t steps)
{
    // Steps are divided by 60: 90 steps show as "1.5 s".
    return number(static_cast<double>(steps) / 60.0, 1) + u" s";
}

std::u16string blocksAndFood(vesk::Ecology const& ecology)
{
    std::uint64_t blocks = 0;
    std::uint64_t food = 0;
    for (vesk::Organism const& o : ecology.organisms) {
        // Dead organisms are skipped, and kinds other than Block and Tree count in neither figure.
        if (!o.alive)
            continue;
        if (o.kind == LifeKind::Block)
            ++blocks;
        else if (o.kind == LifeKind::Tree)
            ++food;
    }
    return whole(blocks) + u" / " + whole(food);
}

std::u16string speciesAndReplications(vesk::Ecology const& ecology)
{
    return whole(ecology.catalogue.size()) + u" / " + whole(ecology.resetReplications);
}

std::u16string speciesLine(vesk::BioAssembly const& species)
{
    return wide(species.id) + u" · " + whole(species.blocks.size()) + u" 块 · " +
           whole(species.bonds.size()) + u" 连接 · 累计复制 " + whole(species.replications) + u" 次";
}

std::u16string blockLine(vesk::Organism const& block)
{
    vesk::Vec3 const h = block.halfExtents;
    // Energy over the box's volume 8·hx·hy·hz: half extents of 0.5 give a volume of 1, so an
    // energy of 2 reads 2.00.
    double const ratio = block.energy / (8.0 * h.x * h.y * h.z);
    return u"选中 #" + whole(block.id) + u" · 能量率 " + number(ratio, 2) + u" · 推力 " + number(block.thrust, 1) +
           u" · 粘性 " + number(block.stickiness, 1);
}

std::u16string structureLine(vesk::Organism const& block)
{
    // Radians to degrees: an angle of π/2 shows as 90.0°.
    return u"结构键 · 自然长度 " + number(block.naturalLength, 2) + u" · 夹角 " +
           number(180.0 * block.angle / 3.141592653589793, 1) + u"° · 角刚度 " +
           number(block.angularStiffness, 1) + u" · 连接上限 " + whole(block.bondLimit);
}

std::u16string speedLine(bool paused, double achieved, double target)
{
    if (paused)
        return u"已暂停";
    return u"实际演化速度 " + number(achieved, 2) + u"× / 目标 " + number(target, 1) + u"×";
}

InformationLines informationLines(State const& state)
{
    // Reads the controller without a check; paint returns earlier when there is none.
    Lab const& lab = *state.lab;
    std::vector<vesk::BioAssembly> const& catalogue = lab.ecology.catalogue;
    // The index is checked against the catalogue's size, so a selection beyond the catalogue falls
    // through to the block or speed line.
    if (state.atlasMode && state.selectedSpecies >= 0 &&
        static_cast<std::size_t>(state.selectedSpecies) < catalogue.size())
        return {{}, speciesLine(catalogue[static_cast<std::size_t>(state.selectedSpecies)])};
    // 0 selects nothing, also while a block still waits for its id.
    if (state.selectedBlock != 0) {
        // A linear search for the selected id; if no live block has it, the speed line is shown.
        for (vesk::Organism const& o : lab.ecology.organisms) {
            if (!o.alive || o.kind != LifeKind::Block || o.id != state.selectedBlock)
                continue;
            if (o.ability == vesk::Ability::Adhesion)
                return {blockLine(o), structureLine(o)};
            return {{}, blockLine(o)};
        }
    }
    return {{}, speedLine(state.paused, state.achieved, lab.settings.evolutionSpeed)};
}

} // namespace ombrel
