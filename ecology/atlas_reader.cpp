/*
 * Reads an ecology atlas text file token by token, checks every field against fixed ranges, and
 * only then replaces the habitat table, settings values, species and extras. AtlasTokens wraps
 * TokenReader so that each read is either a whole value of the expected kind within its bounds or
 * a failure. Reading turns any failure into an error message that carries a check number and the
 * path. Each record's blocks are tested for overlap through OverlapIndex, its bonds for geometry
 * and glue strength through support, and its adhesion blocks for bond counts. No member of the
 * Ecology is assigned until the whole file, with nothing left after it, has been accepted, so a
 * failed load leaves the earlier data in place.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ecology/ecology.h"
#include "ecology/text_format.h"

namespace vesk {

namespace {

// The first token of the file must equal this word exactly.
constexpr std::string_view magic = "VESK_ECOLOGY";
// These caps are checked before any loop runs, so a huge count in a damaged file fails at once
// instead of driving long reads.
constexpr std::uint64_t maxSpecies = 4096;
constexpr std::uint64_t maxExtras = 64;
constexpr std::uint64_t maxParents = 4096;
constexpr std::size_t maxIdBytes = 64;
// Slightly above 1, so that rounding in the written components of a unit quaternion still passes
// the per-component read; unitNorm does the real check afterwards.
constexpr double componentLimit = 1.000001;

// One atlas read: tokens from the file, each read either wholly a value of
// its field's kind or a failure.
class AtlasTokens {
public:
    explicit AtlasTokens(std::istream& in) : reader_(in) {}

    bool word(std::string& token) { return reader_.next(token); }

    // The shared token_ buffer is reused, so a read allocates nothing new once the buffer has
    // grown.
    bool whole(int& value) { return reader_.next(token_) && parseWhole(token_, value); }

    bool count(std::uint64_t& value) { return reader_.next(token_) && parseUnsigned(token_, value); }

    // A finite number within [low, high].
    bool bounded(double& value, double low, double high)
    {
        // parseNumber may already have written value when the range test fails, so callers must
        // discard value whenever this returns false.
        return reader_.next(token_) && parseNumber(token_, value) && value >= low && value <= high;
    }

    bool vector(Vec3& v, double low, double high)
    {
        // Components are read in x, y, z order, and reading stops at the first failure.
        return bounded(v.x, low, high) && bounded(v.y, low, high) && bounded(v.z, low, high);
    }

    bool quaternion(Quaternion& q, double low, double high)
    {
        // The w component is read first, then x, y and z.
        return bounded(q.w, low, high) && bounded(q.x, low, high) && bounded(q.y, low, high) &&
               bounded(q.z, low, high);
    }

private:
    TokenReader reader_;
    std::string token_;
};

// Compares the squared norm with 1: components (1.000001, 0, 0, 0) give about 1.000002 and pass,
// while (0.9, 0, 0, 0) gives 0.81 and fails.
bool unitNorm(Quaternion const& q)
{
    double const n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    return std::fabs(n - 1.0) <= 1e-5;
}

Polyhedron templateBox(Vec3 center, Vec3 halfExtents, Quaternion orientation)
{
    Polyhedron box;
    box.center = center;
    box.halfExtents = halfExtents;
    box.orientation = orientation;
    box.mass = 9600.0;
    return box;
}

// Gluing force the adhesion faces of `glue` can hold against `other`.
double support(BioTemplate const& glue, Polyhedron const& glueBox, Polyhedron const& other, double reach)
{
    // Only the pose and extents of a temporary Organism are filled in, which is all
    // Ecology::contactArea is given here; the area of the faces in faceMask within reach is then
    // scaled by stickiness.
    Organism organism;
    organism.center = glueBox.center;
    organism.halfExtents = glueBox.halfExtents;
    organism.orientation = glueBox.orientation;
    return glue.stickiness * Ecology::contactArea(organism, other, glue.faceMask, reach);
}

// Finds, among the earlier blocks of a record, one whose box overlaps a new
// block's box: the boxes are filed in a 2 m grid by their bounds, so each
// block is tested only against its neighbours (boxes that overlap have
// overlapping bounds). Block centres lie within ±128 m and half extents
// within 2 m, so cell numbers stay small.
class OverlapIndex {
public:
    // Visits every grid cell that the new box's bounds cover. seen_ keeps a box listed in several
    // of those cells from being collided more than once. Only a contact deeper than 0.001 counts,
    // so blocks that merely touch pass.
    bool overlapsEarlier(std::vector<Polyhedron> const& boxes, Polyhedron const& box)
    {
        Box const b = box.bounds();
        // Example: bounds running from x = -0.5 to x = 3.1 give cells floor(-0.25) = -1 up to
        // floor(1.55) = 1, so three columns are searched.
        long const x0 = cell(b.min.x), x1 = cell(b.max.x);
        long const y0 = cell(b.min.y), y1 = cell(b.max.y);
        long const z0 = cell(b.min.z), z1 = cell(b.max.z);
        seen_.clear();
        for (long x = x0; x <= x1; ++x)
            for (long y = y0; y <= y1; ++y)
                for (long z = z0; z <= z1; ++z) {
                    auto const found = cells_.find(key(x, y, z));
                    if (found == cells_.end())
                        continue;
                    for (std::size_t index : found->second) {
                        if (!seen_.insert(index).second)
                            continue;
                        Contact contact;
                        if (collide(box, boxes[index], contact) && contact.depth > 0.001)
                            return true;
                    }
                }
        return false;
    }

    // Call this after overlapsEarlier for the same box, so that a box is never tested against
    // itself. index must be the box's position in the vector later passed to overlapsEarlier.
    void insert(Polyhedron const& box, std::size_t index)
    {
        Box const b = box.bounds();
        for (long x = cell(b.min.x); x <= cell(b.max.x); ++x)
            for (long y = cell(b.min.y); y <= cell(b.max.y); ++y)
                for (long z = cell(b.min.z); z <= cell(b.max.z); ++z)
                    cells_[key(x, y, z)].push_back(index);
    }

private:
    // floor rather than truncation sends negative coordinates to the lower cell: -0.5 / 2 gives
    // cell -1, not 0.
    static long cell(double v) { return static_cast<long>(std::floor(v / 2.0)); }
    static std::uint64_t key(long x, long y, long z)
    {
        // Each cell number is shifted by 1024 and masked to 21 bits, so that the three coordinates
        // occupy separate bit fields: cell -1 becomes 1023 and cell 0 becomes 1024.
        auto const u = [](long v) { return static_cast<std::uint64_t>(v + 1024) & 0x1FFFFF; };
        return u(x) << 42 | u(y) << 21 | u(z);
    }

    // Grid key to the indices of the earlier boxes whose bounds reach that cell; a box is listed
    // under every cell it covers.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells_;
    std::unordered_set<std::size_t> seen_;
};

// Holds references, so it must not outlive pathText or the caller's error string.
struct Reading {
    std::string const& path;
    std::string& error;

    // Always returns false, so callers can write return reading.fail(n). The number tells which
    // test rejected the file.
    bool fail(int check)
    {
        error = "生态图鉴缺失或格式无效（校验 " + std::to_string(check) + "）：" + path;
        return false;
    }
};

} // namespace

bool Ecology::load(std::filesystem::path const& path, std::string& error)
{
    // Kept in a local because Reading only refers to it.
    std::string const pathText = path.string();
    Reading reading{pathText, error};
    // Binary mode, so no newline translation alters the bytes that TokenReader sees.
    std::ifstream in(path, std::ios::binary);
    AtlasTokens tokens(in);

    std::string word;
    int version = 0;
    std::uint64_t cellCount = 0, speciesCount = 0, extraCount = 0;
    // The header holds the magic word, a version from 4 to 8 and three counts. The cell count must
    // match the current habitat table, because the file can only refill cells that already exist.
    // A file that failed to open is caught by !in.
    if (!in || !tokens.word(word) || word != magic || !tokens.whole(version) || version < 4 || version > 8 ||
        !tokens.count(cellCount) || !tokens.count(speciesCount) || !tokens.count(extraCount) ||
        cellCount != habitats.size() || speciesCount > maxSpecies || extraCount > maxExtras)
        return reading.fail(61);

    // Stays empty for version 4 files, which carry no settings values.
    std::vector<double> values;
    if (version >= 5) {
        std::uint64_t valueCount = 0;
        // Each version has its own fixed count of values; version 8 may also carry none at all.
        bool const fits = tokens.count(valueCount) &&
                          ((version == 5 && valueCount == 26) || (version == 6 && valueCount == 30) ||
                           (version == 7 && valueCount == 31) || (version == 8 && (valueCount == 31 || valueCount == 0)));
        if (!fits)
            return reading.fail(66);
        // Any finite double is accepted here; the individual entries are narrowed below.
        double const most = std::numeric_limits<double>::max();
        for (std::uint64_t k = 0; k < valueCount; ++k) {
            double value = 0.0;
            if (!tokens.bounded(value, -most, most))
                return reading.fail(69);
            values.push_back(value);
        }
        // Entries 26 to 29 must be exactly 0 or 1.
        if (values.size() >= 30)
            for (std::size_t k = 26; k < 30; ++k)
                if (values[k] != 0.0 && values[k] != 1.0)
                    return reading.fail(72);
        // A non-empty list holds at least 26 entries, so index 25 is always present. Index 30 is
        // read only when the version is 7 or 8, where the count is 31.
        if (!values.empty()) {
            if (version >= 7 && values[30] < 0.0)
                return reading.fail(73);
            if (values[25] < 0.0)
                return reading.fail(74);
        }
    }

    // One profile per habitat, read in table order as water, trees and creatures.
    std::vector<EcoProfile> table(habitats.size());
    for (EcoProfile& cell : table)
        if (!tokens.bounded(cell.water, 0.0, 8.0) || !tokens.bounded(cell.trees, 0.0, 12.0) ||
            !tokens.bounded(cell.creatures, 0.0, 4.0))
            return reading.fail(85);

    // Version 4 atlases are checked with a finite glue reach and a smaller block cap; later
    // versions use an unlimited reach.
    double const reach = version == 4 ? 0.025 : std::numeric_limits<double>::max();
    std::uint64_t const maxBlocks = version == 4 ? 288 : 1000000;
    std::vector<BioAssembly> readSpecies, readExtras;
    // Species records come first and the extras follow them, so r >= speciesCount marks an extra.
    for (std::uint64_t r = 0; r < speciesCount + extraCount; ++r) {
        bool const extra = r >= speciesCount;
        BioAssembly record;
        std::uint64_t blockCount = 0, bondCount = 0;
        // A record has at least one block and at most six bonds per block on average.
        if (!tokens.count(blockCount) || !tokens.count(bondCount) || blockCount == 0 || blockCount > maxBlocks ||
            bondCount > 6 * blockCount)
            return reading.fail(91);

        std::uint64_t parentCount = 0;
        // An extra may have zero replications, but a species needs at least one. The id length is
        // checked only after the id has been read.
        if (!tokens.word(record.id) || !tokens.count(record.replications) || !tokens.count(parentCount) ||
            parentCount > maxParents || record.id.size() > maxIdBytes || (!extra && record.replications == 0))
            return reading.fail(95);
        for (std::uint64_t p = 0; p < parentCount; ++p) {
            std::string parent;
            if (!tokens.word(parent) || parent.size() > maxIdBytes)
                return reading.fail(99);
            record.parents.push_back(std::move(parent));
        }

        // Kept parallel to record.blocks: boxes[i] is block i's box as stored, and the bond checks
        // below use it.
        std::vector<Polyhedron> boxes;
        OverlapIndex overlaps;
        for (std::uint64_t b = 0; b < blockCount; ++b) {
            BioTemplate block;
            int ability = 0;
            std::uint64_t mask = 0;
            // Direction components are first bounded to [-1, 1], and then its length must lie
            // within 0.99 to 1.01.
            bool ok = tokens.whole(ability) && ability >= 0 && ability <= 2 &&
                      tokens.vector(block.center, -128.0, 128.0) && tokens.vector(block.halfExtents, 0.1, 2.0) &&
                      tokens.vector(block.direction, -1.0, 1.0);
            if (ok) {
                double const l = length(block.direction);
                ok = l >= 0.99 && l <= 1.01;
            }
            // A face mask from 1 to 63 names at least one of the six faces and no bit above bit 5.
            ok = ok && tokens.bounded(block.energy, 0.0, 1024.0) &&
                 tokens.quaternion(block.orientation, -componentLimit, componentLimit) &&
                 tokens.bounded(block.thrust, 0.0, 100.0) && tokens.bounded(block.stickiness, 1.0, 100000.0) &&
                 tokens.count(mask) && mask >= 1 && mask <= 63;
            if (!ok)
                return reading.fail(112);
            block.ability = static_cast<Ability>(ability);
            block.faceMask = static_cast<std::uint32_t>(mask);
            // Only version 8 stores rest length, angle, angular stiffness and bond limit; for
            // other versions these fields keep whatever BioTemplate starts them with.
            if (version == 8) {
                std::uint64_t limit = 0;
                if (!tokens.bounded(block.naturalLength, 0.1, 8.0) ||
                    !tokens.bounded(block.angle, 0.5235987755982988, 3.141592653589793) ||
                    !tokens.bounded(block.angularStiffness, 0.0, 60.0) || !tokens.count(limit) || limit < 1 ||
                    limit > 6)
                    return reading.fail(116);
                block.bondLimit = static_cast<std::uint32_t>(limit);
            }
            // The unit norm is checked only after the whole block has been read.
            if (!unitNorm(block.orientation))
                return reading.fail(121);
            // Extras must carry no energy.
            if (extra && block.energy != 0.0)
                return reading.fail(123);
            Polyhedron const box = templateBox(block.center, block.halfExtents, block.orientation);
            // Each block is tested against the earlier blocks only, so any overlapping pair fails
            // when the second of the two arrives.
            if (overlaps.overlapsEarlier(boxes, box))
                return reading.fail(134);
            overlaps.insert(box, boxes.size());
            boxes.push_back(box);
            record.blocks.push_back(block);
        }

        // pairs rejects a second bond between the same two blocks in either order; touching counts
        // the bonds at each block.
        std::unordered_set<std::uint64_t> pairs;
        std::vector<std::uint64_t> touching(record.blocks.size());
        for (std::uint64_t k = 0; k < bondCount; ++k) {
            std::uint64_t i = 0, j = 0;
            double strength = 0.0;
            // Both ends must be distinct blocks of this record, and the strength must be positive
            // within the range.
            if (!tokens.count(i) || !tokens.count(j) || i >= blockCount || j >= blockCount || i == j ||
                !tokens.bounded(strength, 1e-8, 1e7))
                return reading.fail(144);
            Vec3 offset;
            Quaternion rotation;
            if (!tokens.vector(offset, -128.0, 128.0) || !tokens.quaternion(rotation, -componentLimit, componentLimit))
                return reading.fail(148);
            if (!unitNorm(rotation))
                return reading.fail(151);
            // Bonds are stored with i < j. Swapping the ends replaces the rotation by its
            // conjugate and re-expresses the offset from the other block: the conjugated rotation
            // is applied to the negated offset. The order of these two assignments matters,
            // because the second uses the already conjugated rotation.
            if (j < i) {
                std::swap(i, j);
                rotation = rotation.conjugate();
                offset = rotation.rotate(offset * -1.0);
            }
            // Block counts stay below 2^32, so the pair packs into one key.
            if (!pairs.insert(i << 32 | j).second)
                return reading.fail(158);

            BioTemplate const& a = record.blocks[i];
            BioTemplate const& b = record.blocks[j];
            // Places block b where a's pose and the bond say it should be. Versions before 8 also
            // require b's stored centre to lie within 0.36 of that point; version 8 skips this
            // test.
            Vec3 const impliedCenter = a.center + a.orientation.rotate(offset);
            Quaternion const impliedOrientation = a.orientation * rotation;
            if (version < 8 && length(b.center - impliedCenter) > 0.36)
                return reading.fail(171);

            // Block i keeps its stored box, while block j is put at the implied pose, so the glue
            // is measured as the bond itself describes it.
            Polyhedron const boxI = boxes[i];
            Polyhedron const boxJ = templateBox(impliedCenter, b.halfExtents, impliedOrientation);
            bool const glueI = a.ability == Ability::Adhesion;
            bool const glueJ = b.ability == Ability::Adhesion;
            // When both ends are adhesion blocks, the larger of the two supports counts.
            double f = 0.0;
            if (glueI)
                f = support(a, boxI, boxJ, reach);
            if (glueJ)
                f = glueI ? std::max(f, support(b, boxJ, boxI, reach)) : support(b, boxJ, boxI, reach);
            // At least one end must be an adhesion block. !(f > 0.0) also rejects NaN. The
            // strength may exceed f by 5 % plus 0.001: with f = 10, up to 10.501 passes.
            if ((!glueI && !glueJ) || !(f > 0.0) || strength > 1.05 * f + 0.001)
                return reading.fail(183);

            // Strengths, offsets, rotations and bonds are parallel lists, indexed by bond.
            record.strengths.push_back(strength);
            record.offsets.push_back(offset);
            record.rotations.push_back(rotation);
            record.bonds.emplace_back(i, j);
            ++touching[i];
            ++touching[j];
        }

        // Only adhesion blocks have their bond count checked.
        for (std::size_t b = 0; b < record.blocks.size(); ++b) {
            BioTemplate& block = record.blocks[b];
            if (block.ability != Ability::Adhesion)
                continue;
            // Older versions carry no bond limit: a hub keeps the bonds it
            // was saved with, up to the most any block may hold, so that
            // the atlas can be saved again as the current version.
            if (version < 8 && touching[b] > 3)
                block.bondLimit = static_cast<std::uint32_t>(std::min<std::uint64_t>(touching[b], 7));
            // Example: in a version 7 file, a hub with 5 bonds gets a bond limit of 5 and passes,
            // while one with 7 bonds gets 7 and fails the test against 6.
            if (touching[b] > block.bondLimit || touching[b] > 6)
                return reading.fail(194);
        }

        (extra ? readExtras : readSpecies).push_back(std::move(record));
    }

    // Any token left after the last record rejects the whole file.
    if (tokens.word(word))
        return reading.fail(200);

    // The only place the Ecology's data is replaced, reached only after every check above has
    // passed.
    settingsValues = std::move(values);
    habitats = std::move(table);
    species = std::move(readSpecies);
    extras = std::move(readExtras);
    return true;
}

} // namespace vesk
