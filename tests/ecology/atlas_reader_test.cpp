/*
 * Tests Ecology::load against fixture text written to a per-test temporary folder. A refusal must
 * produce an error naming the failed check number and the path, and must keep the state
 * resetState() set. Table rows edit single tokens of a version-8 pair file to trigger one check
 * each; other tests cover duplicates, bond normalisation, versions 4 to 8, bond limits, a missing
 * file, a large lattice and mutated files.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "ecology/ecology.h"
#include "tests/ecology/atlas_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace atlas_fixture;

class AtlasReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep separate runs and tests from sharing a file.
        folder = fs::temp_directory_path() / ("atlas_reader_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        path = folder / "atlas.veskeco";
        resetState();
    }

    // A state the reader must leave alone whenever it refuses a file.
    void resetState()
    {
        // These values appear in no fixture file, so expectUnchanged can tell a partial write from
        // no write.
        ecology.settingsValues = {42.0};
        ecology.habitats.assign(2592, vesk::EcoProfile{});
        ecology.habitats[7] = {2.0, 2.0, 2.0};
        ecology.species.resize(1);
        ecology.species[0].id = "before";
        ecology.extras.resize(2);
    }
    void TearDown() override { fs::remove_all(folder); }

    bool load(std::string const& contents)
    {
        write(path, contents);
        error.clear();
        return ecology.load(path, error);
    }

    std::string message(int check) const
    {
        // The fixed prefix, then the check number, then the path after the closing bracket and
        // colon.
        return "生态图鉴缺失或格式无效（校验 " + std::to_string(check) + "）：" + path.string();
    }

    void expectUnchanged() const
    {
        EXPECT_EQ(ecology.settingsValues, std::vector<double>{42.0});
        EXPECT_EQ(ecology.habitats.size(), 2592u);
        EXPECT_EQ(ecology.habitats[7].water, 2.0);
        // Cell 0 keeps a default EcoProfile from resetState, whose trees value is 3.
        EXPECT_EQ(ecology.habitats[0].trees, 3.0);
        ASSERT_EQ(ecology.species.size(), 1u);
        EXPECT_EQ(ecology.species[0].id, "before");
        EXPECT_EQ(ecology.extras.size(), 2u);
    }

    fs::path folder;
    fs::path path;
    vesk::Ecology ecology;
    std::string error;
};

// Positions of the lines of the version-8 pair fixture.
constexpr std::size_t header = 0, count = 1, firstValue = 2, firstCell = 33, record = 2625, parentsLine = 2626,
                      block0 = 2627, block1 = 2628, bond = 2629;

TEST_F(AtlasReader, ThePairFixtureLoadsWithItsBondNormalised)
{
    ASSERT_TRUE(load(text(lines(8, {pair()})))) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(ecology.settingsValues, parameters(31));
    EXPECT_EQ(ecology.habitats[7].water, 1.0);
    ASSERT_EQ(ecology.species.size(), 1u);
    EXPECT_TRUE(ecology.extras.empty());
    vesk::BioAssembly const& s = ecology.species[0];
    EXPECT_EQ(s.id, "species-abc");
    ASSERT_EQ(s.blocks.size(), 2u);
    EXPECT_EQ(s.blocks[1].center.y, 0.3);
    ASSERT_EQ(s.bonds.size(), 1u);
    EXPECT_EQ(s.strengths[0], 500.0);
}

TEST_F(AtlasReader, EachCheckRefusesItsOwnFault)
{
    struct Edit {
        std::size_t line;
        std::size_t token;
        std::string value;
    };
    struct Row {
        std::vector<Edit> edits;
        int check;
    };
    std::string const long65(65, 'a');
    // Each row lists token edits and the check its refusal must name; 1000 marks an edit that must
    // still load. For example, direction z 0.98 fails check 112 while 0.995 loads.
    Row const rows[] = {
        {{{header, 0, "VESK_ECOLOGX"}}, 61},
        {{{header, 1, "9"}}, 61},
        {{{header, 1, "3"}}, 61},
        {{{header, 1, "8.0"}}, 61},
        {{{header, 2, "2591"}}, 61},
        {{{header, 3, "4097"}}, 61},
        {{{header, 4, "65"}}, 61},
        {{{header, 4, "-1"}}, 61},
        {{{count, 0, "30"}}, 66},
        {{{firstValue + 3, 0, "nan"}}, 69},
        {{{firstValue + 3, 0, "1,5"}}, 69},
        {{{firstValue + 27, 0, "2"}}, 72},
        {{{firstValue + 30, 0, "-1"}}, 73},
        {{{firstValue + 25, 0, "-0.5"}}, 74},
        {{{firstCell + 9, 2, "4.0000001"}}, 85},
        {{{firstCell + 9, 0, "-0"}}, 1000}, // -0 lies in [0, 8]: accepted
        {{{firstCell + 2591, 1, "12.5"}}, 85},
        {{{record, 0, "0"}}, 91},
        {{{record, 1, "13"}}, 91},
        {{{record, 3, "0"}}, 95},
        {{{record, 2, long65}}, 95},
        {{{record, 4, "4097"}}, 95},
        {{{record, 4, "1"}, {parentsLine, 0, long65}}, 99},
        {{{block0, 0, "3"}}, 112},
        {{{block0, 0, "2.0"}}, 112},
        {{{block0, 1, "129"}}, 112},
        {{{block0, 4, "0.09"}}, 112},
        {{{block0, 9, "0.98"}}, 112},
        {{{block0, 9, "0.995"}}, 1000},
        {{{block0, 10, "1025"}}, 112},
        {{{block0, 11, "1.1"}}, 112},
        {{{block0, 15, "101"}}, 112},
        {{{block0, 16, "0.5"}}, 112},
        {{{block0, 17, "0"}}, 112},
        {{{block0, 17, "64"}}, 112},
        {{{block0, 17, "-1"}}, 112},
        {{{block0, 18, "0.05"}}, 116},
        {{{block0, 19, "0.5"}}, 116},
        {{{block0, 20, "61"}}, 116},
        {{{block0, 21, "0"}}, 116},
        {{{block0, 21, "7"}}, 116},
        {{{block0, 11, "0.99"}}, 121},
        {{{header, 3, "0"}, {header, 4, "1"}}, 123},
        {{{block1, 1, "0.998"}}, 134},
        {{{bond, 1, "2"}}, 144},
        {{{bond, 1, "0"}}, 144},
        {{{bond, 1, "-1"}}, 144},
        {{{bond, 2, "1e8"}}, 144},
        {{{bond, 2, "1e-9"}}, 144},
        {{{bond, 3, "129"}}, 148},
        {{{bond, 6, "1.1"}}, 148},
        {{{bond, 6, "0.99"}}, 151},
        {{{bond, 2, "589"}}, 183},
        {{{bond, 2, "588"}}, 1000},
        {{{block0, 0, "0"}, {block1, 0, "1"}}, 183},
        {{{block0, 17, "2"}, {block1, 17, "1"}}, 183}, // the glued faces look away from each other
    };
    for (Row const& row : rows) {
        Lines file = lines(8, {pair()});
        for (Edit const& e : row.edits) {
            // Editing past a line's end pads it with empty tokens; the empty parents line grows to
            // one token this way.
            if (file[e.line].size() <= e.token)
                file[e.line].resize(e.token + 1);
            file[e.line][e.token] = e.value;
        }
        std::string contents = text(file);
        bool const ok = load(contents);
        if (row.check == 1000) {
            EXPECT_TRUE(ok) << error;
            // A successful load overwrites the ecology, so the state is restored before the next
            // row checks it.
            resetState();
            continue;
        }
        EXPECT_FALSE(ok) << "expected check " << row.check;
        EXPECT_EQ(error, message(row.check));
        expectUnchanged();
    }
}

TEST_F(AtlasReader, DuplicateBondsAndTrailingDataAreRefused)
{
    Record twice = pair();
    // The same bond seen from block 1: (1, 0) is held as (0, 1).
    twice.bonds.push_back({1, 0, 500, {-1.0, -0.3, 0.0}, {}});
    // The same pair written from either end is a duplicate, check 158.
    EXPECT_FALSE(load(text(lines(8, {twice}))));
    EXPECT_EQ(error, message(158));
    expectUnchanged();

    // Any non-whitespace after the last record fails check 200, while trailing blank lines, spaces
    // and tabs load.
    EXPECT_FALSE(load(text(lines(8, {pair()})) + "x\n"));
    EXPECT_EQ(error, message(200));
    expectUnchanged();
    EXPECT_TRUE(load(text(lines(8, {pair()})) + "\n \n\t\n")) << error;
}

TEST_F(AtlasReader, ABondStoredBackwardsIsHeldFromTheSmallerIndex)
{
    Record r = pair();
    vesk::Quaternion const turn{0.7071067811865476, 0.0, 0.7071067811865476, 0.0};
    r.blocks[1].orientation = turn;
    // Stored from block 1: offset conj(turn)·(-1, -0.3, 0) and rotation conj(turn). Loading swaps
    // the ends to (0, 1) and inverts both, giving offset (1, 0.3, 0) and rotation turn.
    r.bonds[0] = {1, 0, 500, turn.conjugate().rotate({-1.0, -0.3, 0.0}), turn.conjugate()};
    ASSERT_TRUE(load(text(lines(8, {r})))) << error;
    vesk::BioAssembly const& s = ecology.species[0];
    EXPECT_EQ(s.bonds[0], (std::pair<std::uint64_t, std::uint64_t>{0, 1}));
    EXPECT_NEAR(s.offsets[0].x, 1.0, 1e-12);
    EXPECT_NEAR(s.offsets[0].y, 0.3, 1e-12);
    EXPECT_NEAR(s.rotations[0].w, turn.w, 1e-12);
    EXPECT_NEAR(s.rotations[0].y, turn.y, 1e-12);
}

TEST_F(AtlasReader, VersionsFourToEight)
{
    for (int version = 4; version <= 8; ++version) {
        ASSERT_TRUE(load(text(lines(version, {pair()})))) << version << ": " << error;
        std::size_t const values = version == 4 ? 0 : version == 5 ? 26 : version == 6 ? 30 : 31;
        EXPECT_EQ(ecology.settingsValues.size(), values) << version;
        // Every version yields a limit of 3 here, whether written or not.
        EXPECT_EQ(ecology.species[0].blocks[0].bondLimit, 3u) << version;
    }
    resetState();
    EXPECT_TRUE(load(text(lines(8, {pair()}, {}, 0)))) << error;
    EXPECT_TRUE(ecology.settingsValues.empty());

    resetState();
    Lines seven = lines(7, {pair()});
    // Version 7 refuses a count of 0, and version 6 refuses 31, each with its value lines
    // adjusted, so only the count is at fault.
    seven[count][0] = "0";
    seven.erase(seven.begin() + 2, seven.begin() + 33);
    EXPECT_FALSE(load(text(seven)));
    EXPECT_EQ(error, message(66));

    Lines six = lines(6, {pair()});
    six[count][0] = "31";
    six.insert(six.begin() + 32, {"1"});
    EXPECT_FALSE(load(text(six)));
    EXPECT_EQ(error, message(66));

    // A version-8 file read as version 4 misaligns every later value.
    resetState();
    Lines misread = lines(8, {pair()}, {}, 0);
    misread[header][1] = "4";
    misread.erase(misread.begin() + 1);
    EXPECT_FALSE(load(text(misread)));
    expectUnchanged();
}

TEST_F(AtlasReader, OldVersionsCheckTheBondedPose)
{
    Record r = pair();
    r.blocks[1].center = {1.0, 0.3, 0.0};
    // For version 7, a 0.35 m mismatch between the stored offset and the actual poses loads, while
    // 0.37 m fails check 171.
    r.bonds[0].offset = {1.0, 0.3 - 0.35, 0.0};
    r.bonds[0].strength = 100;
    EXPECT_TRUE(load(text(lines(7, {r})))) << error;
    r.bonds[0].offset = {1.0, 0.3 - 0.37, 0.0};
    EXPECT_FALSE(load(text(lines(7, {r}))));
    EXPECT_EQ(error, message(171));
    // Version 8 has no pose tolerance.
    EXPECT_TRUE(load(text(lines(8, {r})))) << error;
}

TEST_F(AtlasReader, BondLimits)
{
    // Version 8: an adhesion block may not hold more bonds than its limit.
    Record r = hub(3);
    // hub(3) gives the centre three bonds, so a limit of 2 fails check 194.
    r.blocks[0].limit = 2;
    EXPECT_FALSE(load(text(lines(8, {r}))));
    EXPECT_EQ(error, message(194));
    r.blocks[0].limit = 3;
    EXPECT_TRUE(load(text(lines(8, {r})))) << error;

    // Older versions carry no limit: a hub keeps what it was saved with,
    // so the atlas can be saved again as version 8.
    ASSERT_TRUE(load(text(lines(7, {hub(4)})))) << error;
    EXPECT_EQ(ecology.species[0].blocks[0].bondLimit, 4u);
    EXPECT_EQ(ecology.species[0].blocks[1].bondLimit, 3u);
    ASSERT_TRUE(load(text(lines(7, {hub(2)})))) << error;
    EXPECT_EQ(ecology.species[0].blocks[0].bondLimit, 3u);
    EXPECT_TRUE(load(text(lines(6, {hub(6)})))) << error;
    EXPECT_FALSE(load(text(lines(7, {hub(7)}))));
    EXPECT_EQ(error, message(194));
}

TEST_F(AtlasReader, AMissingFileFailsTheHeaderCheck)
{
    error.clear();
    // A missing file and a folder both fail check 61.
    EXPECT_FALSE(ecology.load(folder / "missing.veskeco", error));
    EXPECT_EQ(error, "生态图鉴缺失或格式无效（校验 61）：" + (folder / "missing.veskeco").string());
    EXPECT_FALSE(ecology.load(folder, error));
    expectUnchanged();
}

TEST_F(AtlasReader, ManyTouchingBlocksAreCheckedAgainstTheirNeighboursOnly)
{
    // A 20 × 20 × 25 lattice of touching cubes with a chain of bonds along x.
    Record r;
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y)
            for (int z = 0; z < 25; ++z) {
                Block b;
                b.center = {x - 9.5, y - 9.5, z - 12.0};
                b.limit = 6;
                r.blocks.push_back(b);
            }
    // Blocks are indexed x·500 + y·25 + z, so k + 500 is one step along x; the chain joins 20
    // blocks from 0 to 9500.
    for (std::uint64_t k = 0; k + 500 < r.blocks.size(); k += 500)
        r.bonds.push_back({k, k + 500, 500, {1.0, 0.0, 0.0}, {}});
    ASSERT_TRUE(load(text(lines(8, {r})))) << error;
    EXPECT_EQ(ecology.species[0].blocks.size(), 10000u);

    // One block pushed 2 mm into its neighbour far down the list is found.
    r.blocks[7777].center.z += 0.002;
    EXPECT_FALSE(load(text(lines(8, {r}))));
    EXPECT_EQ(error, message(134));
}

// Mutated fixtures of every version: every refusal has the message form and
// leaves the ecology unchanged; nothing crashes or hangs.
TEST_F(AtlasReader, MutatedFilesAreRefusedCleanly)
{
    std::mt19937 random(20261212);
    std::vector<std::string> bases;
    for (int version = 4; version <= 8; ++version) {
        Record extra = pair();
        extra.blocks[0].energy = 0;
        extra.blocks[1].energy = 0;
        extra.replications = 0;
        bases.push_back(text(lines(version, {pair(), hub(5)}, {extra})));
    }
    char const* edges[] = {"0", "-0", "1e308", "-1e308", "1e-320", "nan", "inf", "18446744073709551616",
                           "-1", "4294967297", "", "x", "1e7", "128", "2", "0.1"};
    std::string const prefix = "生态图鉴缺失或格式无效（校验 ";
    // ATLAS_FUZZ_INPUTS runs a longer campaign by hand.
    char const* const requested = std::getenv("ATLAS_FUZZ_INPUTS");
    long const inputs = requested != nullptr ? std::atol(requested) : 1500;
    long refused = 0;
    for (long n = 0; n < inputs; ++n) {
        std::string s = bases[random() % bases.size()];
        int const kind = static_cast<int>(random() % 4);
        // Mutations land mostly in the records, past the habitat table.
        std::size_t const tail = s.size() > 12000 ? s.size() - 12000 : 0;
        // One pick in ten lands anywhere; the rest fall in the last 12000 bytes, or anywhere in a
        // shorter file.
        std::size_t const at = random() % 10 == 0 ? random() % s.size() : tail + random() % (s.size() - tail);
        if (kind == 0) {
            s[at] = static_cast<char>(random() % 256);
        } else if (kind == 1) {
            s.resize(at);
        } else {
            // If at lands on a space or newline, find_last_of returns at itself, so the following
            // token is replaced; tabs do not split tokens here.
            std::size_t const start = s.find_last_of(" \n", at);
            std::size_t const from = start == std::string::npos ? 0 : start + 1;
            std::size_t end = s.find_first_of(" \n", from);
            if (end == std::string::npos)
                end = s.size();
            s.replace(from, end - from, kind == 2 ? edges[random() % std::size(edges)] : std::to_string(random()));
        }
        if (!load(s)) {
            ++refused;
            ASSERT_EQ(error.rfind(prefix, 0), 0u) << error;
            ASSERT_NE(error.find("）：" + path.string()), std::string::npos);
            expectUnchanged();
        } else {
            // A mutation can still yield a valid file, so the state is reset for later refusals.
            resetState();
        }
    }
    // Over a third must be refused, showing the mutations reach real checks.
    EXPECT_GT(refused, inputs / 3);
}

} // namespace
