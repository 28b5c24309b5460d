#pragma once

#include <atomic>
#include <cstdint>

namespace vesk {

// A number naming the contents of one world's grid, so that answers worked
// out from the grid can be kept until it changes: renewed at every change,
// and never shared by two grids that may differ. A copy starts with the same
// contents and so keeps the number; a world moved from is left a new one.
class GridStamp {
public:
    GridStamp() : value(next()) {}
    GridStamp(GridStamp const&) = default;
    GridStamp& operator=(GridStamp const&) = default;
    GridStamp(GridStamp&& other) noexcept : value(other.value) { other.renew(); }
    GridStamp& operator=(GridStamp&& other) noexcept
    {
        value = other.value;
        other.renew();
        return *this;
    }

    void renew() { value = next(); }
    std::uint64_t get() const { return value; }

private:
    static std::uint64_t next()
    {
        static std::atomic<std::uint64_t> issued{0};
        return issued.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    std::uint64_t value;
};

} // namespace vesk
