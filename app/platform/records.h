#pragma once

// Plain value records shared by the platform layer's interfaces. No toolkit
// type appears in any public header of the layer: the rest of the front end
// sees only these records, handles and free functions.

#include <cstdint>
#include <vector>

namespace ombrel::platform {

// An 8-bit RGB colour.
struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(Color, Color) = default;
};

constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b}; }

// A pixel position in client coordinates (x to the right, y down).
struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(Point, Point) = default;
};

// A rectangle of pixels; right and bottom edges excluded.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(Rect, Rect) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(Size, Size) = default;
};

// Pixels read back from a surface or a window capture: rows top-down, each
// pixel 0x00RRGGBB. Written little-endian, a pixel is the bytes blue, green,
// red and 0, the layout of a 32-bit bottom-up bitmap row.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;

    Color at(int x, int y) const
    {
        std::uint32_t const p = rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x)];
        return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
    }
};

} // namespace ombrel::platform
