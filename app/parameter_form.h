#pragma once

#include <optional>
#include <string_view>

namespace ombrel {

// Writes the controller's settings into the parameter rows: the adhesion
// targets as check boxes, every other value as the shortest text that
// reads back as exactly that value (9.80665, 71, 1e+06, 1e-09).
void syncSettings();

// Reads, checks and commits the parameter rows into the controller's
// settings. At the first bad row its input is brought into view, focused and
// selected, and std::runtime_error "Invalid parameter #<row + 1>; ..." is
// raised; a validation error passes through. Nothing is committed then.
void apply();

// One row's text as a number: ASCII white space around it ignored, the rest
// one decimal number (no "inf", "nan" or hexadecimal, nothing out of the
// range of a double) in at most 127 characters. Reads alike under every
// locale.
std::optional<double> readRow(std::u16string_view text);

} // namespace ombrel
