#pragma once

#include <string_view>

#include "app/platform/controls.h"

namespace ombrel {

// Control ids: what a Command message reports and what `action` dispatches on.
namespace ids {
inline constexpr int pause = 10;
inline constexpr int reset = 11;
inline constexpr int rain = 12;
inline constexpr int overview = 13;
inline constexpr int parameterPage = 20;
inline constexpr int atlasPage = 21;
inline constexpr int apply = 22;
inline constexpr int savePreset = 23;
inline constexpr int loadPreset = 24;
inline constexpr int otherPage = 25;
inline constexpr int saveAtlas = 30;
inline constexpr int loadAtlas = 31;
inline constexpr int exportGallery = 32;
inline constexpr int releaseSpecies = 33;
inline constexpr int speciesList = 40;
inline constexpr int firstRow = 100; // row j's input is firstRow + j
} // namespace ids

// Parameter rows per page: row j is on page j / rowsPerPage.
inline constexpr int rowsPerPage = 18;
// The adhesion targets: rows shown as check boxes instead of inputs.
inline constexpr int firstCheckRow = 26;
inline constexpr int lastCheckRow = 29;
// The longest text an input takes, and the longest `apply` reads.
inline constexpr int inputLength = 127;

constexpr bool checkRow(int row) { return row >= firstCheckRow && row <= lastCheckRow; }

// Creates one child control of the main window, shown, at (x, y) with the
// given size, and gives it the program's `font`. Inputs take at most
// inputLength characters.
platform::Control control(platform::ControlKind kind, std::u16string_view caption, int x, int y, int width, int height,
                          int id);

// Creates every child control in its table order and collects the handles
// into the state (pauseButton, labels, edits, parametersOnly, atlasOnly,
// listBox).
void createControls();

} // namespace ombrel
