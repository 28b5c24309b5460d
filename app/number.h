#pragma once

// Numbers as the front end shows them. Formatting never goes through the
// process locale: the toolkit sets it from the environment, and a decimal
// comma there must not reach the screen.

#include <cstdint>
#include <string>

namespace ombrel {

// Fixed-point with exactly `decimals` digits after a full stop, correctly
// rounded, no grouping, a leading minus for negative values (2 with one
// decimal gives "2.0"). A negative count counts as 0.
std::u16string number(double value, int decimals);

// Plain decimal without grouping, for counts and identifiers.
std::u16string whole(std::uint64_t value);

} // namespace ombrel
