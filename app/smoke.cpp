/*
 * Writes the smoke run's outputs. Captured pixels are encoded as an uncompressed 32-bit bitmap in
 * little-endian byte order and written to a file. smokeCapture selects a block, paints, captures,
 * writes the screenshot and the atlas, and only then destroys the window.
 */
#include "app/smoke.h"

#include <fstream>
#include <stdexcept>

#include "app/platform/window.h"
#include "app/state.h"
#include "lab/lab.h"

namespace ombrel {

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // The low byte goes first; only the low 16 bits of v are written.
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // Little-endian: 54 is written as the bytes 0x36, 0, 0, 0.
    put16(out, v & 0xffffu);
    put16(out, v >> 16);
}

} // namespace

std::vector<std::uint8_t> bitmapFile(platform::Pixels const& pixels)
{
    auto const width = static_cast<std::uint32_t>(pixels.width);
    auto const height = static_cast<std::uint32_t>(pixels.height);
    // For a 2 by 1 image the pixel data is 8 bytes and the file 62.
    std::uint32_t const pixelBytes = 4u * width * height;
    std::vector<std::uint8_t> out;
    out.reserve(54u + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, 54u + pixelBytes);
    put16(out, 0);
    put16(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, width);
    put32(out, height); // positive: the bottom row comes first
    put16(out, 1);
    put16(out, 32);
    for (int field = 0; field < 6; ++field) // compression, image size, resolutions, colours
        put32(out, 0);
    // Counts down from height-1 to 0 without unsigned wraparound; a height of 0 writes no rows.
    for (std::uint32_t row = height; row-- > 0;)
        for (std::uint32_t x = 0; x < width; ++x)
            put32(out, pixels.rgb[row * width + x] & 0x00ffffffu); // blue, green, red, 0
    return out;
}

void writeScreenshot(std::filesystem::path const& path, platform::Pixels const& pixels)
{
    std::vector<std::uint8_t> const bytes = bitmapFile(pixels);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Checked after close, so failures in opening, writing or the final flush all raise the error.
    if (!file)
        throw std::runtime_error("Cannot write screenshot");
}

void smokeCapture()
{
    State& s = state();
    // If no live adhesion block exists, the previous selection stays.
    for (vesk::Organism const& o : s.lab->ecology.organisms)
        if (o.alive && o.kind == vesk::LifeKind::Block && o.ability == vesk::Ability::Adhesion) {
            s.selectedBlock = o.id;
            break;
        }
    platform::invalidate();
    // invalidate then paintNow makes sure the capture shows this frame with the selection.
    platform::paintNow();
    writeScreenshot("smoke.bmp", platform::captureWindow());
    s.lab->saveAtlas("smoke.veskeco");
    // Reached only when both files were written; otherwise the exception leaves the window in
    // place.
    platform::destroyWindow();
}

} // namespace ombrel
