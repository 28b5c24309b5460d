/*
 * Builds the ordering text of a block and sorts a group's indices by it. The text is built once
 * per member, and a permutation of positions is stable-sorted by comparing texts, so that members
 * with equal texts keep their group order. The sorted positions are then mapped back to the
 * organism indices of the group.
 */
#include "ecology/block_order.h"

#include <algorithm>
#include <numeric>

#include "ecology/text_format.h"

namespace vesk {

std::string blockOrderText(Organism const& block)
{
    // The ability comes first, so it decides the order before any real-valued field.
    std::string text = std::to_string(static_cast<std::int32_t>(block.ability));
    for (double value : {block.halfExtents.x, block.halfExtents.y, block.halfExtents.z, block.direction.x,
                         block.direction.y, block.direction.z, block.thrust, block.stickiness}) {
        text += ' ';
        text += formatNumber(value);
    }
    text += ' ';
    text += std::to_string(block.faceMask);
    return text;
}

std::vector<std::uint64_t> sortedByOrderText(std::vector<Organism> const& organisms,
                                             std::vector<std::uint64_t> const& group)
{
    std::vector<std::string> texts;
    texts.reserve(group.size());
    for (std::uint64_t index : group)
        texts.push_back(blockOrderText(organisms[index]));
    // Positions into texts are sorted rather than the texts themselves, so the result can be
    // mapped back to group.
    std::vector<std::size_t> order(group.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // std::string compares its bytes as unsigned values.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return texts[a] < texts[b]; });
    std::vector<std::uint64_t> sorted;
    sorted.reserve(group.size());
    for (std::size_t k : order)
        sorted.push_back(group[k]);
    return sorted;
}

} // namespace vesk
