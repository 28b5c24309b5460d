/*
 * Tests the gallery export, which writes an index page, a JSON catalogue, an ecosystem atlas, an
 * optional parameter file and one SVG per species into a new folder. Each test works in its own
 * temporary folder and exports into its gallery subfolder. The tests expect the staging folder
 * gallery.tmp to be gone after any export. Failure tests check the thrown messages and that a
 * failed export leaves neither target nor staging behind, using setGalleryStreamFault to make
 * chosen writes or closes fail. Other tests check the projection and scale of picture, and run
 * external readers when they are installed.
 */
#include "lab/gallery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "ecology/text_format.h"
#include "tests/ecology/atlas_fixture.h"

namespace {

namespace fs = std::filesystem;
using atlas_fixture::read;

class Gallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep folders apart across tests and concurrent runs;
        // anything an earlier run left is removed first.
        folder = fs::temp_directory_path() / ("gallery_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        target = folder / "gallery";
        staging = folder / "gallery.tmp";
    }
    void TearDown() override
    {
        // Clearing the hook here stops an assertion that fails inside a loop from leaving later
        // tests with injected write failures.
        ombrel::setGalleryStreamFault(nullptr);
        fs::remove_all(folder);
    }

    // Returns the exception text so tests compare messages directly; "no error" marks a successful
    // export.
    std::string failure(vesk::Ecology const& ecology, ombrel::Settings const* settings)
    {
        try {
            ombrel::exportGallery(target, ecology, settings);
        } catch (std::exception const& e) {
            return e.what();
        }
        return "no error";
    }

    fs::path folder, target, staging;
    // Default settings, passed by pointer when a test wants parameters written.
    ombrel::Settings const settings;
};

// Builds a chain of blocks one metre apart along x, alternating adhesion and feeding, each bonded
// to the one before; 3 blocks give 2 bonds with strengths 100 and 50. Every species reports 2
// replications.
vesk::BioAssembly species(std::string id, int blocks, std::vector<std::string> parents = {})
{
    vesk::BioAssembly s;
    for (int k = 0; k < blocks; ++k) {
        vesk::BioTemplate b;
        b.ability = k % 2 == 0 ? vesk::Ability::Adhesion : vesk::Ability::Feeding;
        b.halfExtents = {0.5, 0.5, 0.5};
        b.center = {static_cast<double>(k), 0.0, 0.0};
        s.blocks.push_back(b);
        if (k > 0) {
            s.bonds.emplace_back(k - 1, k);
            s.strengths.push_back(100.0 / k);
            s.offsets.push_back({1.0, 0.0, 0.0});
            s.rotations.push_back({});
        }
    }
    s.id = std::move(id);
    s.parents = std::move(parents);
    s.replications = 2;
    return s;
}

std::vector<std::string> polygons(std::string const& svg)
{
    // Takes each polygon element up to its line end, relying on picture writing one polygon per
    // line in document order.
    std::vector<std::string> found;
    for (std::size_t at = svg.find("<polygon"); at != std::string::npos; at = svg.find("<polygon", at + 1))
        found.push_back(svg.substr(at, svg.find('\n', at) - at));
    return found;
}

TEST_F(Gallery, AnEmptyCatalogueGivesACompleteFolder)
{
    vesk::Ecology ecology;
    ombrel::exportGallery(target, ecology, &settings);
    EXPECT_FALSE(fs::exists(staging));
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(target))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // An empty catalogue still yields the page, the catalogue, the atlas and the parameter file,
    // and no pictures.
    EXPECT_EQ(names, (std::vector<std::string>{"catalog.json", "ecosystem.veskeco", "experiment.veskparams",
                                               "index.html"}));
    std::string const page = read(target / "index.html");
    // Only the length from the last <main> to the end is compared, so the page must close with
    // exactly that block.
    EXPECT_EQ(page.size() - page.rfind("<main>"),
              std::string("<main><p>尚无成功复制物种。继续演化后再次导出。</p></main></html>").size());
    EXPECT_NE(page.find("<a href=\"experiment.veskparams\">"), std::string::npos);
    std::string catalog = read(target / "catalog.json");
    EXPECT_EQ(catalog.rfind("{\"schema\":8,\"parameters\":[1,9.8066499999999994,10,0.10000000000000001,", 0), 0u);
    EXPECT_EQ(catalog.substr(catalog.size() - 18), ",1],\"species\":[]}\n");
    // 31 parameters need 30 separating commas; the other two separate schema from parameters and
    // parameters from species.
    EXPECT_EQ(std::count(catalog.begin(), catalog.end(), ','), 30 + 2);

    // Each parameter is the same text as its line in the parameter file and the atlas.
    std::string const list = catalog.substr(catalog.find('[') + 1, catalog.find(']') - catalog.find('[') - 1);
    std::string const preset = read(target / "experiment.veskparams");
    std::string const atlas = read(target / "ecosystem.veskeco");
    std::string expected;
    for (std::size_t line = 1, at = 0; line <= 31; ++line) {
        at = preset.find('\n', at) + 1;
        expected += (line > 1 ? "," : "") + preset.substr(at, preset.find('\n', at) - at);
    }
    EXPECT_EQ(list, expected);
    // The atlas must hold 31 on its own line, followed by the same values one per line.
    EXPECT_NE(atlas.find("\n31\n" + std::regex_replace(expected, std::regex(","), "\n") + "\n"), std::string::npos);
}

TEST_F(Gallery, WithoutParametersThereIsNoParameterFileOrLink)
{
    vesk::Ecology ecology;
    ecology.catalogue.push_back(species("species-a", 1));
    // A null settings pointer drops the parameter file and its link and leaves the parameter list
    // empty.
    ombrel::exportGallery(target, ecology, nullptr);
    EXPECT_FALSE(fs::exists(target / "experiment.veskparams"));
    EXPECT_EQ(read(target / "index.html").find("experiment.veskparams"), std::string::npos);
    EXPECT_EQ(read(target / "catalog.json").rfind("{\"schema\":8,\"parameters\":[],\"species\":[{", 0), 0u);
}

TEST_F(Gallery, PageAndCatalogueListEverySpeciesWithItsLineage)
{
    vesk::Ecology ecology;
    ecology.catalogue.push_back(species("species-a", 1));
    // species-b names a parent, x, that is not in the catalogue; it is still linked by its id.
    ecology.catalogue.push_back(species("species-b", 3, {"species-a", "x"}));
    ombrel::exportGallery(target, ecology, &settings);
    std::string const page = read(target / "index.html");
    EXPECT_NE(page.find("<article id=\"species-a\"><img src=\"species-a.svg\" alt=\"生物三维结构\"><h3><code>"
                        "species-a</code></h3><p>1 块 · 0 条连接 · 2 次成功复制</p><p>谱系：随机组合</p></article>"),
              std::string::npos);
    EXPECT_NE(page.find("<p>谱系：<a href=\"#species-a\">species-a</a> <a href=\"#x\">x</a> </p></article></main></html>"),
              std::string::npos);
    std::string const catalog = read(target / "catalog.json");
    EXPECT_NE(catalog.find("],\"species\":[{\"id\":\"species-a\",\"blocks\":1,\"bonds\":0,\"replications\":2,"
                           "\"image\":\"species-a.svg\",\"parents\":[]},{\"id\":\"species-b\",\"blocks\":3,"
                           "\"bonds\":2,\"replications\":2,\"image\":\"species-b.svg\",\"parents\":[\"species-a\","
                           "\"x\"]}]}\n"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(target / "species-b.svg"));
}

TEST_F(Gallery, FailuresLeaveNothingBehindButWhatWasThereBefore)
{
    vesk::Ecology ecology;
    for (char c : std::string("abcd"))
        ecology.catalogue.push_back(species(std::string("species-") + c, 2));

    // A second export to the same name.
    ombrel::exportGallery(target, ecology, &settings);
    std::string const page = read(target / "index.html");
    // Exporting onto an existing gallery fails and leaves its files as they were.
    EXPECT_EQ(failure(ecology, &settings), "Choose a new gallery folder name");
    EXPECT_EQ(read(target / "index.html"), page);
    fs::remove_all(target);

    // A dangling link counts as something under the target name.
    fs::create_symlink(folder / "nowhere", target);
    EXPECT_EQ(failure(ecology, &settings), "Choose a new gallery folder name");
    fs::remove(target);

    // A leftover staging folder is kept.
    fs::create_directory(staging);
    atlas_fixture::write(staging / "mine", "x");
    EXPECT_EQ(failure(ecology, &settings), "Gallery staging folder already exists");
    EXPECT_EQ(read(staging / "mine"), "x");
    fs::remove_all(staging);

    struct Fault {
        std::string file;
        ombrel::StreamFault kind;
        std::string message;
    };
    Fault const faults[] = {
        {"species-c.svg", ombrel::StreamFault::Write, "Cannot write specimen image"},
        {"species-c.svg", ombrel::StreamFault::Close, "Cannot write specimen image"},
        {"index.html", ombrel::StreamFault::Write, "Cannot write gallery"},
        {"catalog.json", ombrel::StreamFault::Close, "Cannot write gallery"},
    };
    for (Fault const& f : faults) {
        // The hook is consulted for each file and returns the failure to inject; other files write
        // normally, so each case fails partway through an otherwise complete export.
        ombrel::setGalleryStreamFault([&](fs::path const& file) {
            return file.filename() == f.file ? f.kind : ombrel::StreamFault::None;
        });
        EXPECT_EQ(failure(ecology, &settings), f.message) << f.file;
        // Whether a picture or a later gallery file fails, the half-written staging folder is
        // removed and no target appears.
        EXPECT_FALSE(fs::exists(target));
        EXPECT_FALSE(fs::exists(staging));
    }
    ombrel::setGalleryStreamFault(nullptr);

    // Unsafe identifiers stop the export before anything is created.
    ecology.catalogue[1].id = "bad id";
    // An id containing a space is refused before the staging folder is created.
    EXPECT_EQ(failure(ecology, &settings), "Unsafe or duplicate species ID");
    EXPECT_FALSE(fs::exists(staging));
    // So do invalid parameters, after the staging folder is gone again.
    ecology.catalogue[1].id = "species-b";
    ombrel::Settings invalid;
    invalid.bones = 2;
    // Settings are validated too; bones must be 0 or 1.
    EXPECT_EQ(failure(ecology, &invalid), "Bone generation must be 0 or 1");
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(Gallery, TrailingSeparatorsNameTheSameFolder)
{
    vesk::Ecology ecology;
    // A trailing slash must not put staging inside the target as gallery/.tmp; the result is the
    // same gallery folder.
    ombrel::exportGallery(fs::path(target.string() + "/"), ecology, nullptr);
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_FALSE(fs::exists(folder / "gallery" / ".tmp"));
}

TEST_F(Gallery, ASingleCubeIsCentredAtScale200)
{
    vesk::BioAssembly cube = species("species-one", 1);
    cube.blocks[0].ability = vesk::Ability::Propulsion;
    fs::path const file = folder / "one.svg";
    ombrel::picture(cube, file);
    std::string const svg = read(file);
    // A 640 by 560 canvas with a fixed background must begin the file.
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"560\" viewBox=\"0 0 640 "
                        "560\"><rect width=\"640\" height=\"560\" fill=\"#111d26\"/>\n",
                        0),
              0u);
    std::vector<std::string> const faces = polygons(svg);
    ASSERT_EQ(faces.size(), 6u);
    // The first polygon is the farthest face. From the centre (320, 255) its points run 173.2
    // pixels across, which is a one-metre edge times 0.866 at 200 pixels per metre.
    EXPECT_EQ(faces[0], "<polygon points=\"320,255 493.2,355 493.2,155 320,55 \" fill=\"rgb(150,20,15)\" "
                        "stroke=\"#e3eef0\" stroke-width=\"1\"/>");
    EXPECT_EQ(svg.substr(svg.rfind("<text")),
              "<text x=\"24\" y=\"542\" fill=\"#a8c1cd\" font-family=\"sans-serif\">Blocks: 1 / Successful copies: "
              "2</text></svg>\n");
}

TEST_F(Gallery, TwoBlocksFillTheSquareAndTinyOnesUseTheFixedScale)
{
    fs::path const file = folder / "two.svg";
    ombrel::picture(species("species-two", 2), file);
    std::vector<std::string> const faces = polygons(read(file));
    ASSERT_EQ(faces.size(), 12u);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    // Each point is x,y followed by a space, as picture writes it; the bounds of all points give
    // the drawing's extent.
    std::regex const point("(-?[0-9.e+-]+),(-?[0-9.e+-]+) ");
    for (std::string const& face : faces)
        for (std::sregex_iterator it(face.begin(), face.end(), point), end; it != end; ++it) {
            double const x = std::stod((*it)[1]), y = std::stod((*it)[2]);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    EXPECT_NEAR((minX + maxX) / 2, 320, 1e-3);
    EXPECT_NEAR((minY + maxY) / 2, 255, 1e-3);
    // The larger extent of the two-block chain is scaled to 400 pixels and centred at (320, 255).
    EXPECT_NEAR(std::max(maxX - minX, maxY - minY), 400, 1e-3);
    // The nearest faces come last, equal depths in the order they were
    // made: the feeding block's +z, +x and then its +y side.
    EXPECT_NE(faces[11].find("fill=\"rgb(26,184,44)\""), std::string::npos) << faces[11];

    vesk::BioAssembly tiny = species("species-tiny", 1);
    // Blocks this small use a fixed 4000 pixels per metre instead of being scaled to fill the
    // square.
    tiny.blocks[0].halfExtents = {0.01, 0.01, 0.01};
    ombrel::picture(tiny, file);
    // The cube's -z side spans 0.02 × 0.866 across: 69.28 pixels at scale 4000.
    EXPECT_NE(polygons(read(file))[0].find("\"320,255 389.28,295 389.28,215 320,175 \""), std::string::npos);
}

// What real consumers make of the files. The tools come with ./dev; a
// machine without them skips.
TEST_F(Gallery, RealConsumersReadTheFiles)
{
    // command -v exits with 0 only when the shell finds the tool.
    auto have = [](char const* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0; };
    if (!have("jq") || !have("xmllint") || !have("rsvg-convert"))
        GTEST_SKIP() << "jq, xmllint or rsvg-convert missing";
    vesk::Ecology ecology;
    ecology.catalogue.push_back(species("species-a", 3));
    ecology.catalogue.push_back(species("species-b", 2, {"species-a"}));
    ombrel::Settings custom;
    custom.thrust = 0.12;
    ombrel::exportGallery(target, ecology, &custom);
    // Output is discarded and only exit codes count; jq -e exits non-zero when its expression is
    // false or null.
    auto run = [](std::string const& command) { return std::system((command + " >/dev/null 2>&1").c_str()); };
    std::string const t = target.string();
    // Parameters bit-equal to the parameter file: jq prints them back with 17 digits.
    EXPECT_EQ(run("jq -e '.schema == 8 and (.parameters | length) == 31 and (.species | length) == 2 and "
                  ".species[1].parents == [\"species-a\"] and .species[0].blocks == 3 and .species[0].bonds == 2' " +
                  t + "/catalog.json"),
              0);
    // Equality holds only if the catalogue text parses back to the same double as the setting.
    EXPECT_EQ(run("jq -e '.parameters[2] == 0.12' " + t + "/catalog.json"), 0);
    for (char const* id : {"species-a", "species-b"}) {
        std::string const svg = t + "/" + id + ".svg";
        EXPECT_EQ(run("xmllint --noout " + svg), 0) << id;
        EXPECT_EQ(run("rsvg-convert -o " + t + "/" + id + ".png " + svg), 0) << id;
        std::string const png = read(t + "/" + id + ".png");
        ASSERT_GT(png.size(), 24u);
        // A PNG starts with an 8-byte signature, then the IHDR chunk's length and type, so width
        // and height are the big-endian words at bytes 16 and 20.
        auto be32 = [&](std::size_t at) {
            return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
                   (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
        };
        EXPECT_EQ(be32(16), 640u);
        EXPECT_EQ(be32(20), 560u);
    }
    std::string const page = read(target / "index.html");
    // The page must not start with a UTF-8 byte order mark.
    EXPECT_NE(page.substr(0, 3), "\xEF\xBB\xBF");
    // Chromium is optional; when present, its headless DOM dump shows how a browser parses the
    // page: its language, the image and one article per species.
    if (have("chromium")) {
        std::string const dom = t + "/dom.txt";
        ASSERT_EQ(std::system(("chromium --headless --no-sandbox --disable-gpu --dump-dom file://" + t +
                               "/index.html > " + dom + " 2>/dev/null")
                                  .c_str()),
                  0);
        std::string const text = read(dom);
        EXPECT_NE(text.find("lang=\"zh-CN\""), std::string::npos);
        EXPECT_NE(text.find("<img src=\"species-b.svg\""), std::string::npos);
        std::size_t articles = 0;
        for (std::size_t at = text.find("<article"); at != std::string::npos; at = text.find("<article", at + 1))
            ++articles;
        EXPECT_EQ(articles, 2u);
    }
}

} // namespace
