#pragma once

#include <cstdint>

#include "physics/serial.h"

namespace vesk {

// A number naming the contents of one world's grid, so that answers worked
// out from the grid can be kept until it changes: renewed at every change,
// and never shared by two grids that may differ. A copy starts with the same
// contents and so keeps the number; a world moved from is left a new one.
class GridStamp {
public:
    GridStamp() : value(nextSerial()) {}
    GridStamp(GridStamp const&) = default;
    GridStamp& operator=(GridStamp const&) = default;
    GridStamp(GridStamp&& other) noexcept : value(other.value) { other.renew(); }
    GridStamp& operator=(GridStamp&& other) noexcept
    {
        value = other.value;
        other.renew();
        return *this;
    }

    void renew() { value = nextSerial(); }
    std::uint64_t get() const { return value; }

private:
    std::uint64_t value;
};

} // namespace vesk
