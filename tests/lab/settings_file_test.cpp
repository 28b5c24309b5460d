/*
 * Tests the text files that ombrel::saveSettings writes and ombrel::loadSettings reads: a header
 * word VESK_OMBREL_SETTINGS with a version number, then the record's values in the order of
 * ombrel::fields(). Each test works in a scratch folder named after the test and the process id;
 * helpers write a file under a default name, read files back byte for byte, and turn a thrown
 * std::runtime_error into its message. The checks cover the exact default bytes, bit-exact round
 * trips of random valid records, shorter records of older versions, parse and header errors,
 * validation on load and save, replacement through a neighbouring .tmp file, and independence from
 * the locale.
 */
#include "lab/settings_file.h"
#include "ecology/text_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ombrel::Settings;

using Limits = std::numeric_limits<double>;

std::string const defaultFile = "VESK_OMBREL_SETTINGS 5\n"
                                "1\n9.8066499999999994\n10\n0.10000000000000001\n2\n3\n9\n2\n12\n1\n1\n"
                                "0.80000000000000004\n1\n1\n1\n1\n1\n71\n18\n5\n0\n1\n384\n96\n160\n0.25\n"
                                "1\n1\n1\n1\n1\n";

// Comparing bit patterns tells -0.0 from 0.0, which operator== on doubles treats as equal.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

void expectSameBits(Settings const& a, Settings const& b)
{
    // Walks every table entry; member is a pointer to a double member of Settings, and the message
    // prints both values of the entry that differs.
    for (std::size_t k = 0; k < ombrel::fieldCount; ++k) {
        auto member = ombrel::fields()[k].member;
        EXPECT_EQ(bits(a.*member), bits(b.*member)) << "entry " << k << ": " << a.*member << " vs " << b.*member;
    }
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto const* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() /
                 ("ombrel_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The default name matters: saves to this name go through the same name plus .tmp, which later
    // tests look for.
    fs::path write(std::string const& text, char const* name = "preset.veskparams") const
    {
        fs::path const path = folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    static std::string read(fs::path const& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The message loadSettings raises for a file holding text.
    std::string loadFailure(std::string const& text) const
    {
        try {
            ombrel::loadSettings(write(text));
        } catch (std::runtime_error const& e) {
            return e.what();
        }
        return "";
    }

    // The message saveSettings raises, or "" when it succeeds.
    static std::string saveFailure(fs::path const& path, Settings const& settings = {})
    {
        try {
            ombrel::saveSettings(path, settings);
        } catch (std::runtime_error const& e) {
            return e.what();
        }
        return "";
    }

    // A file of the given version carrying the first count values of a
    // valid record (past the 31st, more numbers), joined by separator.
    static std::string valuesText(int version, std::size_t count, char const* separator = "\n")
    {
        Settings sample;
        sample.thrust = 12.5;
        sample.seed = 1234;
        sample.metabolism = 0.5;
        std::string text = "VESK_OMBREL_SETTINGS " + std::to_string(version) + "\n";
        for (std::size_t k = 0; k < count; ++k)
            text += (k < ombrel::fieldCount ? vesk::formatNumber(sample.*ombrel::fields()[k].member) : "7") +
                    separator;
        return text;
    }

    fs::path folder;
};

TEST_F(SettingsFile, DefaultRecordIsWrittenByteForByte)
{
    fs::path const path = folder / "preset.veskparams";
    ombrel::saveSettings(path, Settings{});
    EXPECT_EQ(read(path), defaultFile);
    // A successful save leaves no temporary file behind, and loading the result gives back the
    // record with identical bits.
    EXPECT_FALSE(fs::exists(folder / "preset.veskparams.tmp"));
    expectSameBits(ombrel::loadSettings(path), Settings{});
}

TEST_F(SettingsFile, ValidRecordsSurviveSaveAndLoadBitForBit)
{
    // A fixed seed makes the 60 rounds the same on every run.
    std::mt19937_64 random(2024);
    auto anyFinite = [&] {
        for (;;) {
            // Reinterpreting 64 random bits reaches every finite double, subnormals and huge
            // magnitudes included; infinities and NaNs are drawn again because validate rejects
            // them.
            double const v = std::bit_cast<double>(random());
            if (std::isfinite(v))
                return v;
        }
    };
    // Values whose text form is easy to get wrong: signed zero, subnormals, the smallest normal
    // value, the largest magnitudes and 0.1, which has no short exact decimal.
    std::vector<double> const extremes = {-0.0,
                                          Limits::denorm_min(),
                                          -Limits::denorm_min(),
                                          std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF}),
                                          Limits::min(),
                                          Limits::max(),
                                          Limits::lowest(),
                                          0.1};
    auto pick = [&](std::vector<double> const& from) { return from[random() % from.size()]; };
    auto wholeNumber = [&] {
        double const v = anyFinite();
        // Half the time a floored arbitrary value, often far beyond 1e6; otherwise the floored
        // remainder of division by 1e6, so small whole numbers of either sign occur too.
        return random() % 2 ? std::floor(v) : std::floor(std::fmod(v, 1e6));
    };

    fs::path const path = folder / "random.veskparams";
    for (int round = 0; round < 60; ++round) {
        Settings s;
        for (auto const& field : ombrel::fields()) {
            // Every third round draws from the extremes; fields flagged integer are floored so
            // they stay whole.
            double const v = round % 3 == 0 ? pick(extremes) : anyFinite();
            s.*field.member = field.integer ? std::floor(v) : v;
        }
        // The lines below bring the members with narrower rules back into what validate accepts:
        // whole counts and seed, nonnegative metabolism and adhesion height, flags of 0 or 1
        // (negative zero included), and entity limits within 0..1000000.
        s.releaseCount = wholeNumber();
        s.seed = wholeNumber();
        s.metabolism = std::fabs(round % 3 == 0 ? pick(extremes) : anyFinite());
        s.adhesionHeight = std::fabs(anyFinite());
        s.bones = pick({0.0, 1.0, -0.0});
        s.adhereCreatures = pick({0.0, 1.0, -0.0});
        s.adhereBones = pick({0.0, 1.0, -0.0});
        s.adhereTrees = pick({0.0, 1.0, -0.0});
        s.adhereOther = pick({0.0, 1.0, -0.0});
        s.maxEntities = static_cast<double>(random() % 1000001);
        // The reserve is a fraction k/1000 of the maximum, floored, so it never exceeds it; with
        // maxEntities 1000 and k 999 it becomes 999.
        s.reservedEntities = std::floor(s.maxEntities * static_cast<double>(random() % 1001) / 1000.0);
        s.maxFood = pick({-0.0, 0.0, 1000000.0, static_cast<double>(random() % 1000001)});
        // ASSERT stops the test when the generator makes an invalid record, since saving it would
        // throw instead of testing the round trip.
        ASSERT_NO_THROW(s.validate()) << "round " << round;

        ombrel::saveSettings(path, s);
        expectSameBits(ombrel::loadSettings(path), s);
    }
}

TEST_F(SettingsFile, OlderVersionsCarryAPrefixAndKeepDefaultsForTheRest)
{
    // A valid record that differs from the defaults in every member.
    Settings changed;
    // Integer fields step by 2 and stay whole; the others become 1.5 times plus 0.25, which
    // changes even a default of 0 into 0.25.
    for (auto const& field : ombrel::fields()) {
        double& v = changed.*field.member;
        v = field.integer ? v + 2 : v * 1.5 + 0.25;
    }
    // These five 0-or-1 flags default to 1, so 0 is the only other valid value.
    changed.bones = changed.adhereCreatures = changed.adhereBones = changed.adhereTrees = changed.adhereOther = 0;
    ASSERT_NO_THROW(changed.validate());

    // Values carried by versions 1 to 5 in turn: version 1 holds the first 18 fields, version 5
    // all 31.
    std::size_t const counts[] = {18, 20, 26, 30, 31};
    Settings const defaults;
    for (int version = 1; version <= 5; ++version) {
        std::size_t const count = counts[version - 1];
        std::string text = "VESK_OMBREL_SETTINGS " + std::to_string(version) + "\n";
        for (std::size_t k = 0; k < count; ++k)
            text += vesk::formatNumber(changed.*ombrel::fields()[k].member) + "\n";
        Settings const loaded = ombrel::loadSettings(write(text));
        for (std::size_t k = 0; k < ombrel::fieldCount; ++k) {
            auto member = ombrel::fields()[k].member;
            // Members past the version's prefix must keep their default values.
            EXPECT_EQ(loaded.*member, k < count ? changed.*member : defaults.*member)
                << "version " << version << ", entry " << k;
        }
    }
}

TEST_F(SettingsFile, ValueCountAndLayoutOfTheData)
{
    // Inside the expected count a missing or malformed value gives the incomplete message;
    // anything other than white space after the last expected value gives the unexpected one.
    std::string const incomplete = "Incomplete settings";
    std::string const unexpected = "Unexpected settings data";
    // The header plus the first value; with rest, a token placed between them becomes the second
    // of 18 values for version 1.
    std::string const version1 = "VESK_OMBREL_SETTINGS 1 1 ";
    std::string const rest = " 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18";

    // A number must end at white space: a glued suffix, a decimal comma, an out-of-range exponent
    // and the words inf and nan are all refused; the last case parses but fails validate, since
    // its sixth value 6.5 lands on an integer field.
    struct {
        char const* name;
        std::string text;
        std::string message;
    } const cases[] = {
        {"31 values on one line", valuesText(5, 31, " "), ""},
        {"31 values, mixed white space", valuesText(5, 31, " ") + "\r\n\t\v\f  ", ""},
        {"30 values", valuesText(5, 30), incomplete},
        {"32 values", valuesText(5, 32), unexpected},
        {"18 values for version 1", valuesText(1, 18), ""},
        {"19 values for version 1", valuesText(1, 19), unexpected},
        {"25 values for version 3", valuesText(3, 25), incomplete},
        {"trailing word", valuesText(5, 31) + "end", unexpected},
        {"a word among the values", version1 + "x" + rest, incomplete},
        {"a number glued to text", version1 + "2abc" + rest, incomplete},
        {"decimal comma", version1 + "2,5" + rest, incomplete},
        {"overflow", version1 + "1e999" + rest, incomplete},
        {"inf", version1 + "inf" + rest, incomplete},
        {"nan", version1 + "nan" + rest, incomplete},
        {"header only", "VESK_OMBREL_SETTINGS 5\n", incomplete},
        {"valid numbers, invalid record", "VESK_OMBREL_SETTINGS 1 1 2 3 4 5 6.5 7 8 9 10 11 12 13 14 15 16 17 18",
         "Parameter must be finite (count and seed must be integers)"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(loadFailure(c.text), c.message) << c.name;
}

TEST_F(SettingsFile, HeaderMustNameTheFormatAndAKnownVersion)
{
    std::string const body = " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18";
    // Rejected: versions outside 1..5, a lower-case or glued header word, a sign pair, a decimal
    // or negative version, a word, the two parts swapped and an overlong version.
    char const* const headers[] = {"VESK_OMBREL_SETTINGS 0",  "VESK_OMBREL_SETTINGS 6",  "vesk_ombrel_settings 1",
                                   "VESK_OMBREL_SETTINGS +-1", "VESK_OMBREL_SETTINGSX 1", "VESK_OMBREL_SETTINGS 1.0",
                                   "VESK_OMBREL_SETTINGS -1",  "VESK_OMBREL_SETTINGS x",  "1 VESK_OMBREL_SETTINGS",
                                   "VESK_OMBREL_SETTINGS 99999999999999999999"};
    for (char const* header : headers)
        EXPECT_EQ(loadFailure(header + body), "Invalid settings file") << header;
    EXPECT_EQ(loadFailure(""), "Invalid settings file");
    EXPECT_EQ(loadFailure("  \n\t"), "Invalid settings file");
    EXPECT_EQ(loadFailure("VESK_OMBREL_SETTINGS\n"), "Invalid settings file");
    // Any white space, newlines included, may separate the header word from the version, and a
    // single plus sign is accepted.
    EXPECT_EQ(loadFailure(std::string("VESK_OMBREL_SETTINGS\n\n1") + body), "");
    EXPECT_EQ(loadFailure(std::string("VESK_OMBREL_SETTINGS +1") + body), "");

    // A missing file and a folder both fail with the same message as a bad header.
    auto failsToOpen = [](fs::path const& path) {
        try {
            ombrel::loadSettings(path);
        } catch (std::runtime_error const& e) {
            return std::string(e.what()) == "Invalid settings file";
        }
        return false;
    };
    EXPECT_TRUE(failsToOpen(folder / "missing.veskparams"));
    EXPECT_TRUE(failsToOpen(folder));
}

TEST_F(SettingsFile, Version3FileIsValidatedAfterReading)
{
    // Version 3 carries 26 values and maxFood is among them, so the out-of-range value is read in
    // and only the validation after reading rejects it.
    std::string text = "VESK_OMBREL_SETTINGS 3\n";
    Settings s;
    s.maxFood = 2000000;
    for (std::size_t k = 0; k < 26; ++k)
        text += vesk::formatNumber(s.*ombrel::fields()[k].member) + "\n";
    EXPECT_EQ(loadFailure(text), "Invalid entity budget or adhesion height (entity counts: 0..1000000)");
}

TEST_F(SettingsFile, InvalidRecordIsNotWritten)
{
    Settings s;
    s.bones = 2;
    fs::path const path = write("old");
    // Validation runs before anything is written: the old content stays and no temporary file
    // appears.
    EXPECT_EQ(saveFailure(path, s), "Bone generation must be 0 or 1");
    EXPECT_EQ(read(path), "old");
    EXPECT_FALSE(fs::exists(folder / "preset.veskparams.tmp"));
}

TEST_F(SettingsFile, FailedWritesLeaveTheDestinationAlone)
{
    fs::path const missing = folder / "no such folder" / "preset.veskparams";
    // Writing fails when the parent folder is missing, and the save does not create it.
    EXPECT_EQ(saveFailure(missing), "Cannot write settings");
    EXPECT_FALSE(fs::exists(missing.parent_path()));

    // The temporary name is taken by a folder: nothing can be written.
    fs::path const existing = write("old");
    fs::create_directory(folder / "preset.veskparams.tmp");
    EXPECT_EQ(saveFailure(existing), "Cannot write settings");
    EXPECT_EQ(read(existing), "old");

    // The destination is a folder: the written file cannot replace it and
    // stays beside it.
    fs::path const blocked = folder / "blocked.veskparams";
    fs::create_directory(blocked);
    std::ofstream(blocked / "inside") << "x";
    // Writing succeeds and only the move fails, reported with the same message replaceFile raises.
    EXPECT_EQ(saveFailure(blocked), "Cannot replace destination file");
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_EQ(read(folder / "blocked.veskparams.tmp"), defaultFile);
}

TEST_F(SettingsFile, SavingOverAFileReplacesItInOneStep)
{
    fs::path const path = write("previous preset\n");
    // A reader that opened the old file keeps seeing it whole: the new file
    // was moved over the name, not written into the old one.
    int const old = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(old, 0);
    ombrel::saveSettings(path, Settings{});
    char buffer[64] = {};
    // pread reads from offset 0 of the descriptor opened before the save, which still refers to
    // the old file's data.
    ssize_t const n = ::pread(old, buffer, sizeof buffer, 0);
    ::close(old);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "previous preset\n");
    EXPECT_EQ(read(path), defaultFile);
    EXPECT_FALSE(fs::exists(folder / "preset.veskparams.tmp"));
    // Only the preset remains in the folder: the save leaves no temporary or extra file.
    std::vector<fs::path> entries(fs::directory_iterator(folder), fs::directory_iterator{});
    EXPECT_EQ(entries.size(), 1u);
}

TEST_F(SettingsFile, DecimalCommaLocaleChangesNothing)
{
    // Common spellings of locales whose decimal separator is a comma; the first one installed is
    // used.
    char const* const names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8",
                                 "nl_NL.UTF-8", "de_DE",      "fr_FR"};
    std::locale comma;
    char const* chosen = nullptr;
    for (char const* name : names) {
        try {
            comma = std::locale(name);
        } catch (std::runtime_error const&) {
            continue;
        }
        chosen = name;
        break;
    }
    if (chosen == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";

    // Both the C++ global locale and the C locale are switched, since number formatting and
    // parsing may go through either.
    std::locale const previousGlobal = std::locale::global(comma);
    std::string const previousC = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, chosen);

    Settings s;
    s.thrustCost = 0.125;
    s.maxEntities = 123456;
    s.reservedEntities = 12345;
    fs::path const defaults = folder / "defaults.veskparams";
    fs::path const changed = folder / "changed.veskparams";
    ombrel::saveSettings(defaults, Settings{});
    ombrel::saveSettings(changed, s);
    Settings const loaded = ombrel::loadSettings(changed);

    // Restored before the checks, so later tests run under the previous locales whatever the
    // checks find.
    std::setlocale(LC_ALL, previousC.c_str());
    std::locale::global(previousGlobal);

    EXPECT_EQ(read(defaults), defaultFile) << "under " << chosen;
    std::string const text = read(changed);
    // The fraction is written with a point and whole numbers with no group separators; 123456 and
    // 12345 sit on neighbouring lines as maxEntities and reservedEntities.
    EXPECT_NE(text.find("\n0.125\n"), std::string::npos) << "under " << chosen;
    EXPECT_NE(text.find("\n123456\n12345\n"), std::string::npos) << "under " << chosen;
    expectSameBits(loaded, s);
}

} // namespace
