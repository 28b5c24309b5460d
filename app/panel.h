#pragma once

// The information panel's texts and the one text-drawing call of the front
// end. The texts come from plain functions; `paint` only places them.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/platform/font.h"
#include "app/platform/records.h"
#include "app/platform/surface.h"
#include "ecology/ecology.h"
#include "ecology/organism.h"
#include "ecology/species.h"

namespace ombrel {

struct State;

namespace palette {
inline constexpr platform::Color background = platform::rgb(12, 23, 29);
inline constexpr platform::Color panel = platform::rgb(21, 37, 44);
inline constexpr platform::Color statusBar = platform::rgb(27, 46, 48);
inline constexpr platform::Color green = platform::rgb(174, 223, 132);
inline constexpr platform::Color greyGreen = platform::rgb(145, 170, 163); // hints and labels
inline constexpr platform::Color light = platform::rgb(224, 237, 231);     // headings and values
} // namespace palette

// The whole string with its top-left corner at (x, y), on a transparent
// background.
void text(platform::Surface& surface, int x, int y, std::u16string_view string, platform::Color color,
          platform::Font font);

// "模拟时间": simulated seconds since the reset, one decimal, " s".
std::u16string simulatedTime(std::uint64_t steps);
// "活性块 / 食物": live blocks (bones included) and live food plants.
std::u16string blocksAndFood(vesk::Ecology const& ecology);
// "物种 / 本轮复制": catalogued species and replications since the reset.
std::u16string speciesAndReplications(vesk::Ecology const& ecology);

std::u16string speciesLine(vesk::BioAssembly const& species);
std::u16string blockLine(vesk::Organism const& block);
// The adhesion block's bonding parameters, its angle in degrees.
std::u16string structureLine(vesk::Organism const& block);
std::u16string speedLine(bool paused, double achieved, double target);

// The information line and, for an adhesion block, the block line one line
// above it (empty otherwise). Needs the controller.
struct InformationLines {
    std::u16string upper;
    std::u16string lower;
};
InformationLines informationLines(State const& state);

} // namespace ombrel
