/*
 * Exports the catalogue as a static gallery folder: an HTML index, a JSON catalogue, one SVG
 * picture per species, the atlas and, when settings are given, the parameters file. exportGallery
 * refuses an existing target and builds everything in a sibling ".tmp" folder. It renames that
 * folder into place only after every file has been written, and removes it on any failure. picture
 * projects each block's faces isometrically and paints them in depth order. Every output goes
 * through GalleryFile, and a hook set by setGalleryStreamFault can make any chosen file fail on
 * write or on close.
 */
#include "lab/gallery.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "ecology/text_format.h"
#include "lab/atlas_file.h"
#include "lab/settings_file.h"

namespace ombrel {

namespace {

namespace fs = std::filesystem;

StreamFaultHook& faultHook()
{
    // The function-local static starts empty, so faultFor reports no fault until
    // setGalleryStreamFault installs a hook.
    static StreamFaultHook hook;
    return hook;
}

StreamFault faultFor(fs::path const& file)
{
    StreamFaultHook const& hook = faultHook();
    return hook ? hook(file) : StreamFault::None;
}

// An output file whose failure is remembered through closing.
class GalleryFile {
public:
    explicit GalleryFile(fs::path const& path)
        : stream_(path, std::ios::binary | std::ios::trunc), fault_(faultFor(path))
    {
        // A Write fault sets badbit before anything is written, so every later insertion is
        // skipped and close() reports failure, just as when the file fails to open.
        if (fault_ == StreamFault::Write)
            stream_.setstate(std::ios::badbit);
    }
    template <typename T>
    GalleryFile& operator<<(T const& value)
    {
        stream_ << value;
        return *this;
    }
    bool good() const { return !stream_.fail(); }
    // True when every step, the close included, succeeded.
    bool close()
    {
        // Closing flushes the last buffer and sets failbit if that fails; a Close fault adds
        // badbit afterwards, so either case shows in good().
        stream_.close();
        if (fault_ == StreamFault::Close)
            stream_.setstate(std::ios::badbit);
        return good();
    }

private:
    std::ofstream stream_;
    StreamFault fault_;
};

constexpr std::string_view pageHead =
    "<!doctype html><html lang=\"zh-CN\"><meta charset=\"utf-8\"><meta name=\"viewport\" "
    "content=\"width=device-width,initial-scale=1\">"
    "<title>VESK OMBREL · 生物图鉴</title>"
    "<style>body{margin:40px;background:#101e25;color:#e0eee9;font:16px system-ui}h1{font-size:36px}"
    "p{color:#a5bdb4}main{display:grid;grid-template-columns:repeat(auto-fit,minmax(280px,1fr));gap:20px}"
    "article{padding:20px;background:#1c3036;border:1px solid #395049;border-radius:12px}img{width:100%}"
    "code{overflow-wrap:anywhere}a{color:#a4e9ac}</style>"
    "<h1>演化留下的生命</h1>"
    "<p>VESK OMBREL / 成功复制图鉴 · 红：推进 / 绿：进食 / 蓝：粘接</p>"
    "<p><a href=\"ecosystem.veskeco\">下载 VESK 图鉴文件</a> · "
    "只有实际成功复制的结构会被收录；同类按块类型和连接拓扑合并。</p>";

// Picture coordinates: general notation with 6 significant digits.
std::string coordinate(double value)
{
    // Six significant digits in general form: 320.5 stays "320.5", while 1234567 becomes
    // "1.23457e+06". The string ends where to_chars stopped.
    std::array<char, 32> buffer{};
    auto const result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 6);
    return std::string(buffer.data(), result.ptr);
}

struct Point {
    double x = 0.0;
    double y = 0.0;
};

// One projected side of one block.
struct Face {
    std::array<Point, 4> points;
    vesk::Vec3 color;
    double depth = 0.0;
};

// Corners are numbered as Polyhedron::vertices numbers them, with bit 0 for +x, bit 1 for +y and
// bit 2 for +z. Each side lists its four corners in order around the face, so the polygon never
// crosses itself.
constexpr std::array<std::array<int, 4>, 6> sides{{
    {0, 1, 3, 2}, // -z
    {4, 5, 7, 6}, // +z
    {0, 4, 6, 2}, // -x
    {1, 5, 7, 3}, // +x
    {2, 3, 7, 6}, // +y
    {0, 1, 5, 4}, // -y
}};

} // namespace

void picture(vesk::BioAssembly const& species, fs::path const& file)
{
    std::vector<Face> faces;
    double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
    for (vesk::BioTemplate const& block : species.blocks) {
        vesk::Polyhedron box;
        box.center = block.center;
        box.halfExtents = block.halfExtents;
        box.orientation = block.orientation;
        std::array<vesk::Vec3, 8> const corners = box.vertices();
        vesk::Vec3 const base = vesk::Ecology::abilityColor(block.ability);
        for (std::size_t k = 0; k < sides.size(); ++k) {
            // Each side gets its own fixed brightness: k = 0 gives 0.62 and k = 5 gives 0.945.
            double const shade = 0.62 + 0.065 * static_cast<double>(k);
            Face face;
            face.color = {base.x * shade, base.y * shade, base.z * shade};
            for (std::size_t c = 0; c < 4; ++c) {
                vesk::Vec3 const p = corners[static_cast<std::size_t>(sides[k][c])];
                // Isometric projection: screen x is (x − z)·0.866 and screen y is (x + z)/2 − y,
                // so raised corners sit higher in SVG, whose y grows downward. The corner (1, 0,
                // 0) lands at (0.866, 0.5), and any point along (1, 1, 1) lands at the origin.
                Point const s{(p.x - p.z) * 0.866, (p.x + p.z) * 0.5 - p.y};
                face.points[c] = s;
                // Depth sums x + y + z over the four corners. After the ascending sort, faces with
                // larger sums are drawn later and cover the others.
                face.depth += p.x + p.y + p.z;
                minX = std::min(minX, s.x);
                maxX = std::max(maxX, s.x);
                minY = std::min(minY, s.y);
                maxY = std::max(maxY, s.y);
            }
            faces.push_back(face);
        }
    }
    // The larger span is fitted into 400 px: a span of 2 gives 200 px per unit. Spans under 0.1
    // take a fixed scale of 4000, and so does a species with no blocks, whose extremes stay at
    // ±1e30 and give a negative span.
    double const extent = std::max(maxX - minX, maxY - minY);
    double const scale = extent >= 0.1 ? 400.0 / extent : 4000.0;
    double const midX = (minX + maxX) / 2.0;
    double const midY = (minY + maxY) / 2.0;
    // Equal depths keep their generation order, so every picture repeats byte for byte.
    std::stable_sort(faces.begin(), faces.end(), [](Face const& a, Face const& b) { return a.depth < b.depth; });

    GalleryFile out(file);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"560\" viewBox=\"0 0 640 560\">"
        << "<rect width=\"640\" height=\"560\" fill=\"#111d26\"/>\n";
    for (Face const& face : faces) {
        out << "<polygon points=\"";
        for (Point const& p : face.points)
            out << coordinate((p.x - midX) * scale + 320.0) << ',' << coordinate((p.y - midY) * scale + 255.0)
                << ' ';
        out << "\" fill=\"rgb(" << static_cast<int>(face.color.x * 255.0) << ','
            << static_cast<int>(face.color.y * 255.0) << ',' << static_cast<int>(face.color.z * 255.0)
            << ")\" stroke=\"#e3eef0\" stroke-width=\"1\"/>\n";
    }
    out << "<text x=\"24\" y=\"515\" fill=\"white\" font-family=\"sans-serif\" font-size=\"18\">" << species.id
        << "</text><text x=\"24\" y=\"542\" fill=\"#a8c1cd\" font-family=\"sans-serif\">Blocks: "
        << species.blocks.size() << " / Successful copies: " << species.replications << "</text></svg>\n";
    // A failure while the last buffer is flushed would leave a truncated
    // picture, so the close is checked too.
    if (!out.close())
        throw std::runtime_error("Cannot write specimen image");
}

namespace {

void writePages(fs::path const& staging, vesk::Ecology const& ecology, Settings const* settings)
{
    GalleryFile page(staging / "index.html");
    GalleryFile catalog(staging / "catalog.json");
    page << pageHead;
    if (settings != nullptr)
        page << "<p><a href=\"experiment.veskparams\">下载实验参数预设</a> · "
                "图鉴包含保存时的实验参数；载入后重置场景可重建初始环境。</p>";
    page << "<main>";
    // Schema 8 is the same number as the atlas version written alongside. Parameters use
    // formatNumber in fields() order, and the array stays empty without settings.
    catalog << "{\"schema\":" << 8 << ",\"parameters\":[";
    if (settings != nullptr) {
        bool first = true;
        for (Field const& field : fields()) {
            catalog << (first ? "" : ",") << vesk::formatNumber(settings->*field.member);
            first = false;
        }
    }
    catalog << "],\"species\":[";
    if (ecology.catalogue.empty())
        page << "<p>尚无成功复制物种。继续演化后再次导出。</p>";
    bool firstSpecies = true;
    for (vesk::BioAssembly const& species : ecology.catalogue) {
        // Pictures are named after their species IDs, which safeIds has already checked for
        // uniqueness, so no picture overwrites another.
        picture(species, staging / (species.id + ".svg"));
        page << "<article id=\"" << species.id << "\"><img src=\"" << species.id
             << ".svg\" alt=\"生物三维结构\"><h3><code>" << species.id << "</code></h3><p>" << species.blocks.size()
             << " 块 · " << species.bonds.size() << " 条连接 · " << species.replications << " 次成功复制</p><p>谱系：";
        // A species without parents gets a fixed label. Each parent becomes a link to the article
        // anchored by its ID, and that article exists only if the parent is in the catalogue too.
        if (species.parents.empty())
            page << "随机组合";
        for (std::string const& parent : species.parents)
            page << "<a href=\"#" << parent << "\">" << parent << "</a> ";
        page << "</p></article>";

        catalog << (firstSpecies ? "" : ",") << "{\"id\":\"" << species.id << "\",\"blocks\":" << species.blocks.size()
                << ",\"bonds\":" << species.bonds.size() << ",\"replications\":" << species.replications
                << ",\"image\":\"" << species.id << ".svg\",\"parents\":[";
        for (std::size_t k = 0; k < species.parents.size(); ++k)
            catalog << (k == 0 ? "" : ",") << '"' << species.parents[k] << '"';
        catalog << "]}";
        firstSpecies = false;
    }
    page << "</main></html>";
    catalog << "]}\n";
    // Both files are closed before either result is checked, so a failed page still lets the
    // catalogue close; one error then covers both.
    bool const pageWritten = page.close();
    bool const catalogWritten = catalog.close();
    if (!pageWritten || !catalogWritten)
        throw std::runtime_error("Cannot write gallery");
}

} // namespace

void setGalleryStreamFault(StreamFaultHook hook) { faultHook() = std::move(hook); }

void exportGallery(fs::path const& target, vesk::Ecology const& ecology, Settings const* settings)
{
    // Identifiers are checked before any folder is created.
    safeIds(ecology);
    // "Anything" includes a dangling link.
    if (fs::exists(fs::symlink_status(target)))
        throw std::runtime_error("Choose a new gallery folder name");

    // Trailing separators belong to no component: "gallery/" stages as "gallery.tmp".
    fs::path name = target;
    // Each pass drops one trailing separator. A bare root has no relative path and stops the loop.
    while (name.has_relative_path() && !name.has_filename())
        name = name.parent_path();
    fs::path staging = name;
    staging += ".tmp";
    // create_directory returns false when the folder already exists, so a leftover staging folder
    // is refused rather than reused.
    if (!fs::create_directory(staging))
        throw std::runtime_error("Gallery staging folder already exists");

    try {
        writeAtlas(staging / "ecosystem.veskeco", ecology, settings);
        if (settings != nullptr)
            saveSettings(staging / "experiment.veskparams", *settings);
        writePages(staging, ecology, settings);
        // The finished folder is moved into place only after every file inside it has been written
        // and closed successfully.
        fs::rename(staging, name);
    } catch (...) {
        // Cleanup errors are ignored, so the original exception is the one rethrown.
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        throw;
    }
}

} // namespace ombrel
