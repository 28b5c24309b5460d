/*
 * Provides two monotonic clocks, one in nanoseconds and one in milliseconds. Each can be replaced
 * by a function kept in a function-local static. While that function is empty, each clock reads
 * std::chrono::steady_clock; once set, the function answers instead.
 */
#include "app/platform/clock.h"

#include <chrono>
#include <utility>

namespace ombrel::platform {

namespace {

// Plain function objects, no toolkit state: safe in static storage.
std::function<std::int64_t()>& nanosecondHook()
{
    // Built on first use, so no static-initialisation order matters.
    static std::function<std::int64_t()> hook;
    return hook;
}

std::function<std::uint64_t()>& millisecondHook()
{
    static std::function<std::uint64_t()> hook;
    return hook;
}

} // namespace

std::int64_t nanoseconds()
{
    if (auto const& hook = nanosecondHook())
        return hook();
    // The steady clock's epoch is unspecified, so only differences between two readings mean
    // anything.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::uint64_t milliseconds()
{
    if (auto const& hook = millisecondHook())
        return hook();
    auto const ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    // A steady clock's count since its epoch is non-negative in practice, so the unsigned cast
    // keeps the value.
    return static_cast<std::uint64_t>(ms.count());
}

void setNanosecondClock(std::function<std::int64_t()> clock) { nanosecondHook() = std::move(clock); }

void setMillisecondClock(std::function<std::uint64_t()> clock) { millisecondHook() = std::move(clock); }

} // namespace ombrel::platform
