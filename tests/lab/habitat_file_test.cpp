/*
 * Tests readHabitats, which fills a table of 2592 EcoProfile cells from whitespace-separated
 * numbers, three per cell, in cell order. A missing file returns false and leaves the table alone.
 * A short or malformed file throws std::runtime_error("Invalid habitats file") and also leaves
 * every cell at its default. Anything after the 7776th number is ignored. Each test writes its
 * input into the fixture's temporary folder with write() and reads it back by path.
 */
#include "lab/habitat_file.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "lab_files.h"

namespace {

using ombrel::readHabitats;
using vesk::EcoProfile;

// One cell per habitat profile, so a complete file holds 3 * 2592 = 7776 numbers.
constexpr std::size_t cells = 2592;

class HabitatFile : public ombrel::testing::TempFolder {};

// A default-constructed EcoProfile holds water 1, trees 3 and creatures 1. After a rejected read,
// finding those values in every cell shows that no partial result was written.
void expectDefaultTable(std::vector<EcoProfile> const& table)
{
    ASSERT_EQ(table.size(), cells);
    for (EcoProfile const& cell : table) {
        EXPECT_EQ(cell.water, 1.0);
        EXPECT_EQ(cell.trees, 3.0);
        EXPECT_EQ(cell.creatures, 1.0);
    }
}

TEST_F(HabitatFile, MissingFileKeepsTheTable)
{
    std::vector<EcoProfile> table(cells);
    EXPECT_FALSE(readHabitats(folder / "absent.txt", table));
    expectDefaultTable(table);
}

TEST_F(HabitatFile, ReadsThreeNumbersPerCellInCellOrder)
{
    std::vector<EcoProfile> table(cells);
    ASSERT_TRUE(readHabitats(write("h.txt", ombrel::testing::habitatNumbers(3 * cells)), table));
    ASSERT_EQ(table.size(), cells);
    for (std::size_t i = 0; i < cells; ++i) {
        // habitatNumbers gives the k-th number the value k % 13, so cell i gets numbers 3i, 3i+1
        // and 3i+2. For example, cell 5 reads 15 % 13 = 2, then 3, then 4.
        EXPECT_EQ(table[i].water, static_cast<double>((3 * i) % 13));
        EXPECT_EQ(table[i].trees, static_cast<double>((3 * i + 1) % 13));
        EXPECT_EQ(table[i].creatures, static_cast<double>((3 * i + 2) % 13));
    }
}

TEST_F(HabitatFile, AcceptsAnyRunOfWhiteSpaceSignsExponentsAndOutOfRangeValues)
{
    // Tabs, CR/LF and runs of spaces all separate numbers, so these three numbers fill cell 0.
    std::string text = "  -0.5\t+2e1\r\n99 ";
    // 7773 more numbers bring the total back to exactly 7776, so the file is complete.
    text += ombrel::testing::habitatNumbers(3 * cells - 3);
    std::vector<EcoProfile> table(cells);
    ASSERT_TRUE(readHabitats(write("h.txt", text), table));
    EXPECT_EQ(table[0].water, -0.5);
    EXPECT_EQ(table[0].trees, 20.0);
    EXPECT_EQ(table[0].creatures, 99.0);
}

TEST_F(HabitatFile, IgnoresWhatFollowsTheLastCell)
{
    std::vector<EcoProfile> table(cells);
    std::string const text = ombrel::testing::habitatNumbers(3 * cells) + "this is not a number 1.5.5 \x01";
    EXPECT_TRUE(readHabitats(write("h.txt", text), table));
    // The last number read has index 7775, and 7775 % 13 = 1. This shows the reader stopped before
    // the trailing junk.
    EXPECT_EQ(table.back().creatures, static_cast<double>((3 * cells - 1) % 13));
}

// Every case raises and leaves the table as it was.
TEST_F(HabitatFile, TooFewReadableNumbersAreInvalid)
{
    std::string const full = ombrel::testing::habitatNumbers(3 * cells);
    std::string const shortByOne = ombrel::testing::habitatNumbers(3 * cells - 1);
    struct Case {
        char const* name;
        std::string text;
    };
    // Each bad token is placed in front of a full set of numbers, so the file would have enough
    // numbers without it. The rejection must therefore come from the token itself, not from a
    // short count.
    std::vector<Case> const cases{
        {"empty", ""},
        {"7775 numbers", shortByOne},
        {"7775 numbers and a word", shortByOne + "word"},
        {"a word first", "x " + full},
        {"a number glued to text", "1.5x " + full},
        {"infinity", "inf " + full},
        {"not a number", "nan " + full},
        {"beyond a double", "1e999 " + full},
        {"hexadecimal", "0x10 " + full},
        {"decimal comma", "1,5 " + full},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh table for each case, so one case's failure cannot hide another's.
        std::vector<EcoProfile> table(cells);
        try {
            readHabitats(write("h.txt", c.text), table);
            ADD_FAILURE() << "accepted";
        } catch (std::runtime_error const& error) {
            EXPECT_STREQ(error.what(), "Invalid habitats file");
        }
        // This runs whether or not the read threw, so an accepted case still has its table
        // checked.
        expectDefaultTable(table);
    }
}

} // namespace
