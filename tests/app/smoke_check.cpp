// Checks what the laboratory's smoke run left in its folder: the screenshot
// with the exact bitmap header of a 1440 x 900 client area and the painted
// colours where the window's areas lie, an atlas that the reader accepts,
// and no temporary file. Exit code 0 when all hold.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "ecology/ecology.h"

namespace {

namespace fs = std::filesystem;

std::uint32_t field(std::vector<unsigned char> const& b, std::size_t at, int size)
{
    std::uint32_t v = 0;
    for (int k = size; k-- > 0;)
        v = (v << 8) | b[at + static_cast<std::size_t>(k)];
    return v;
}

bool checkBitmap(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> const b{std::istreambuf_iterator<char>(in), {}};
    std::uint32_t const width = 1440, height = 900;
    std::size_t const size = 54 + std::size_t{4} * width * height;
    if (b.size() != size) {
        std::cerr << path << ": " << b.size() << " bytes, expected " << size << '\n';
        return false;
    }
    struct Field {
        std::size_t offset;
        int size;
        std::uint32_t value;
    };
    Field const fields[] = {
        {0, 2, 0x4d42}, {2, 4, static_cast<std::uint32_t>(size)}, {6, 2, 0}, {8, 2, 0}, {10, 4, 54}, {14, 4, 40},
        {18, 4, width}, {22, 4, height}, {26, 2, 1}, {28, 2, 32}, {30, 4, 0}, {34, 4, 0}, {38, 4, 0}, {42, 4, 0},
        {46, 4, 0}, {50, 4, 0},
    };
    bool good = true;
    for (Field const& f : fields)
        if (field(b, f.offset, f.size) != f.value) {
            std::cerr << path << ": header field at " << f.offset << " is " << field(b, f.offset, f.size)
                      << ", expected " << f.value << '\n';
            good = false;
        }
    for (std::size_t at = 54 + 3; at < b.size(); at += 4)
        if (b[at] != 0) {
            std::cerr << path << ": fourth byte of a pixel at " << at << " is not 0\n";
            return false;
        }
    return good;
}

struct Rgb {
    int r, g, b;
    friend bool operator==(Rgb, Rgb) = default;
};

std::ostream& operator<<(std::ostream& out, Rgb c)
{
    return out << "RGB(" << c.r << ", " << c.g << ", " << c.b << ')';
}

// Pixel (x, y) of the client area, y from the top: rows are stored bottom
// first, each pixel blue, green, red, 0.
Rgb pixel(std::vector<unsigned char> const& b, int x, int y)
{
    int const width = 1440, height = 900;
    std::size_t const at = 54 + 4 * (static_cast<std::size_t>(height - 1 - y) * width + static_cast<std::size_t>(x));
    return {b[at + 2], b[at + 1], b[at]};
}

// The painted areas: background, left panel, status bar, and the
// container's floor filling most of a patch in the middle of the view.
bool checkPixels(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> const b{std::istreambuf_iterator<char>(in), {}};
    if (b.size() != 54 + std::size_t{4} * 1440 * 900)
        return false;
    struct Expected {
        char const* what;
        int x, y;
        Rgb color;
    } const expected[] = {
        {"background", 5, 5, {12, 23, 29}},
        {"left panel", 340, 500, {21, 37, 44}},
        {"status bar", 1435, 895, {27, 46, 48}},
    };
    bool good = true;
    for (Expected const& e : expected) {
        Rgb const got = pixel(b, e.x, e.y);
        if (!(got == e.color)) {
            std::cerr << path << ": " << e.what << " pixel (" << e.x << ", " << e.y << ") is " << got << ", expected "
                      << e.color << '\n';
            good = false;
        }
    }
    Rgb const floor{29, 53, 51};
    int floorPixels = 0;
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
            floorPixels += pixel(b, 893 + dx, 516 + dy) == floor;
    if (floorPixels <= 81 / 2) {
        std::cerr << path << ": only " << floorPixels << " of the 81 pixels around (893, 516) show the floor "
                  << floor << '\n';
        good = false;
    }
    return good;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: smoke_check FOLDER\n";
        return 2;
    }
    fs::path const folder = argv[1];
    bool good = checkBitmap(folder / "smoke.bmp") && checkPixels(folder / "smoke.bmp");
    vesk::Ecology atlas;
    std::string error;
    if (!atlas.load(folder / "smoke.veskeco", error)) {
        std::cerr << "smoke.veskeco does not load: " << error << '\n';
        good = false;
    }
    for (fs::directory_entry const& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".tmp") {
            std::cerr << entry.path() << " remains\n";
            good = false;
        }
    if (good)
        std::cout << "smoke run: smoke.bmp 1440x900 and smoke.veskeco (" << atlas.species.size() << " species) good\n";
    return good ? 0 : 1;
}
