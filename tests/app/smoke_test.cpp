/*
 * Tests the front end's smoke run. One part encodes a frame as a bitmap file; the rest covers the
 * tick that, on the hundred-eightieth timer message in smoke mode, selects the first live adhesion
 * block, writes the screenshot and then the atlas into the test folder, and closes the window. The
 * Smoke fixture sets the frame count to 179 and the last time to the clock's current value, so one
 * tick after a 16'000'000 advance is that message. A failed write pauses the run, sets the status
 * and keeps the window, and a failed screenshot leaves the atlas unwritten.
 */
#include "app/smoke.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "app/platform/testing/script.h"
#include "app/tick.h"
#include "front_end.h"

namespace {

namespace fs = std::filesystem;
namespace platform = ombrel::platform;
using ombrel::state;

// Reads four bytes little-endian; the top byte is widened first because shifting a promoted int by
// 24 overflows for bytes of 128 or more.
std::uint32_t u32(std::vector<std::uint8_t> const& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t u16(std::vector<std::uint8_t> const& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// A file that cannot be opened yields an empty vector, which expectHeader then rejects with its
// size assertion.
std::vector<std::uint8_t> bytesOf(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The ASSERT only returns from this helper; it keeps the field reads below inside the 54 header
// bytes.
void expectHeader(std::vector<std::uint8_t> const& b, std::uint32_t width, std::uint32_t height)
{
    ASSERT_GE(b.size(), 54u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    struct Field {
        std::size_t offset;
        int size;
        std::uint32_t value;
    };
    // Offset, width in bytes and expected value of each header field; for 1440 x 900 the file size
    // is 54 + 4 * 1296000 = 5184054.
    Field const fields[] = {
        {2, 4, 54 + 4 * width * height}, {6, 2, 0}, {8, 2, 0}, {10, 4, 54}, {14, 4, 40}, {18, 4, width},
        {22, 4, height}, {26, 2, 1}, {28, 2, 32}, {30, 4, 0}, {34, 4, 0}, {38, 4, 0}, {42, 4, 0}, {46, 4, 0},
        {50, 4, 0},
    };
    for (Field const& f : fields)
        EXPECT_EQ(f.size == 4 ? u32(b, f.offset) : u16(b, f.offset), f.value) << "offset " << f.offset;
    // The whole file must be the header plus exactly four bytes per pixel, with no row padding.
    EXPECT_EQ(b.size(), 54 + 4 * std::size_t{width} * height);
}

TEST(Bitmap, HeaderAndRowsFromTheBottomUp)
{
    platform::Pixels p;
    p.width = 2;
    p.height = 3;
    // Rows top-down; the high byte is not part of a pixel.
    p.rgb = {0x010203, 0x040506, 0x070809, 0x0a0b0c, 0xff0d0e0f, 0x101112};
    // The first pixel of the bottom row, 0xff0d0e0f, comes out as 0f 0e 0d 0.
    std::vector<std::uint8_t> const b = ombrel::bitmapFile(p);
    expectHeader(b, 2, 3);
    std::vector<std::uint8_t> const pixels(b.begin() + 54, b.end());
    std::vector<std::uint8_t> const expected = {
        0x0f, 0x0e, 0x0d, 0, 0x12, 0x11, 0x10, 0, // bottom row first, blue green red 0
        0x09, 0x08, 0x07, 0, 0x0c, 0x0b, 0x0a, 0, //
        0x03, 0x02, 0x01, 0, 0x06, 0x05, 0x04, 0, // top row last
    };
    EXPECT_EQ(pixels, expected);
}

class Smoke : public ombrel::testing::FrontEnd {
protected:
    void SetUp() override
    {
        FrontEnd::SetUp();
        state().smoke = true;
        catalogueOneSpecies(); // the smoke run never asks the close question
        lab().ecology.organisms.clear();
        // Only 11 is dead and 12 is a feeding block, so the first live adhesion block in list
        // order is 13.
        for (auto [id, ability, alive] : {std::tuple{11u, vesk::Ability::Adhesion, false},
                                          std::tuple{12u, vesk::Ability::Feeding, true},
                                          std::tuple{13u, vesk::Ability::Adhesion, true},
                                          std::tuple{14u, vesk::Ability::Adhesion, true}}) {
            vesk::Organism o;
            o.id = id;
            o.ability = ability;
            o.alive = alive;
            o.center = {0.0, 30.0, 0.0};
            lab().ecology.organisms.push_back(o);
        }
        lab().settings.evolutionSpeed = 0.0; // keeps the hand-made organisms as they are
        state().lastTime = clock.now;
        state().frames = 179;
    }

    platform::testing::ScriptedClock clock{1'000'000'000};
    platform::testing::ScriptedBoxes boxes;
};

TEST_F(Smoke, HundredEightiethTimerMessageSelectsCapturesSavesAndCloses)
{
    clock.advance(16'000'000);
    ombrel::tick();
    EXPECT_EQ(state().selectedBlock, 13u) << "the first live adhesion block";
    EXPECT_FALSE(platform::windowExists());
    EXPECT_TRUE(boxes.asked().empty());
    // With the window gone, the run's exit code is 0.
    EXPECT_EQ(platform::run(), 0);

    std::vector<std::uint8_t> const b = bytesOf(folder / "smoke.bmp");
    expectHeader(b, 1440, 900);
    // The stand-in painting is one colour; the last row of the file is the top row.
    EXPECT_EQ(std::vector<std::uint8_t>(b.end() - 4, b.end()), (std::vector<std::uint8_t>{29, 23, 12, 0}));
    vesk::Ecology reread;
    std::string error;
    EXPECT_TRUE(reread.load(folder / "smoke.veskeco", error)) << error;
    EXPECT_EQ(reread.species.size(), 1u);
    EXPECT_FALSE(fs::exists(folder / "smoke.veskeco.tmp"));
}

TEST_F(Smoke, OnlyTheHundredEightiethMessageCaptures)
{
    // This tick is the hundred-seventy-ninth; the next one reaches the hundred-eightieth with
    // smoke mode off, and neither captures.
    state().frames = 178;
    clock.advance(16'000'000);
    ombrel::tick();
    EXPECT_TRUE(platform::windowExists());
    EXPECT_FALSE(fs::exists(folder / "smoke.bmp"));
    state().smoke = false;
    clock.advance(16'000'000);
    ombrel::tick();
    EXPECT_TRUE(platform::windowExists());
    EXPECT_FALSE(fs::exists(folder / "smoke.bmp"));
}

TEST_F(Smoke, NoLiveAdhesionBlockKeepsTheSelection)
{
    // Leaves 11, dead, and 12, feeding: no block qualifies, yet the capture and the close still
    // happen.
    lab().ecology.organisms.resize(2);
    state().selectedBlock = 12;
    clock.advance(16'000'000);
    ombrel::tick();
    EXPECT_EQ(state().selectedBlock, 12u);
    EXPECT_TRUE(fs::exists(folder / "smoke.bmp"));
    EXPECT_FALSE(platform::windowExists());
}

TEST_F(Smoke, UnwritableScreenshotPausesTheRunAndKeepsTheWindow)
{
    fs::create_directories(folder / "smoke.bmp"); // no file can take its name
    clock.advance(16'000'000);
    ombrel::tick();
    EXPECT_TRUE(platform::windowExists());
    EXPECT_TRUE(state().paused);
    EXPECT_EQ(state().status, u"演化已暂停：Cannot write screenshot");
    EXPECT_FALSE(fs::exists(folder / "smoke.veskeco")) << "the atlas is not written after a failed screenshot";
}

TEST_F(Smoke, FailedAtlasSavePausesTheRunAndKeepsTheWindow)
{
    // A directory in place of the atlas's temporary file makes the save fail after the screenshot
    // has been written.
    fs::create_directories(folder / "smoke.veskeco.tmp");
    clock.advance(16'000'000);
    ombrel::tick();
    EXPECT_TRUE(platform::windowExists());
    EXPECT_TRUE(state().paused);
    EXPECT_EQ(state().status, u"演化已暂停：Cannot write atlas");
    EXPECT_TRUE(fs::exists(folder / "smoke.bmp"));
}

TEST(Screenshot, UnwritablePathRaises)
{
    platform::Pixels p{1, 1, {0}};
    // The process id keeps concurrent runs from sharing the folder.
    fs::path const folder = fs::temp_directory_path() / ("ombrel_screenshot_" + std::to_string(::getpid()));
    fs::create_directories(folder / "taken");
    EXPECT_THROW(
        {
            try {
                ombrel::writeScreenshot(folder / "taken", p);
            } catch (std::runtime_error const& e) {
                EXPECT_STREQ(e.what(), "Cannot write screenshot");
                throw;
            }
        },
        std::runtime_error);
    // A missing parent folder fails the same way.
    EXPECT_THROW(ombrel::writeScreenshot(folder / "missing" / "smoke.bmp", p), std::runtime_error);
    fs::remove_all(folder);
}

} // namespace
