#pragma once

// The monotonic clocks of the front end. Tests replace them through hooks so
// that the timer loop and animations run on a scripted time.

#include <cstdint>
#include <functional>

namespace ombrel::platform {

// High-resolution monotonic clock in nanoseconds (the timer loop's clock).
std::int64_t nanoseconds();

// Millisecond tick count of a monotonic clock (animations).
std::uint64_t milliseconds();

// Replace a clock; an empty function restores the real one.
void setNanosecondClock(std::function<std::int64_t()> clock);
void setMillisecondClock(std::function<std::uint64_t()> clock);

} // namespace ombrel::platform
