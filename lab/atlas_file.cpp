/*
 * Turns an ecology's habitat table and species catalogue, with optional parameters, into
 * space-separated text lines. AtlasText accumulates the text, writeRecord emits one species, and
 * atlasText assembles the header, parameter block, habitats and records in that order. writeAtlas
 * first checks identifiers and settings, then writes the text to a temporary beside the
 * destination. It loads that file back with the ecology's own reader and only then replaces the
 * destination.
 */
#include "lab/atlas_file.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "ecology/text_format.h"
#include "lab/replace_file.h"

namespace ombrel {

namespace {

constexpr int version = 8;

// An ID passes when it has 1 to 64 characters, each an ASCII letter, digit, underscore or hyphen:
// "a-1_B" passes, while "a b" and "" fail. IDs are written as space-separated words and become
// file names in the gallery, so none may contain a space or a path separator.
bool safeId(std::string_view id)
{
    if (id.empty() || id.size() > 64)
        return false;
    for (char c : id) {
        bool const letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        bool const digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_' && c != '-')
            return false;
    }
    return true;
}

// separate() puts one space before every item except the first on a line, so whole(1), whole(2),
// endLine() gives "1 2\n". parents() bypasses it and leaves a trailing space.
class AtlasText {
public:
    void number(double value)
    {
        separate();
        text_ += vesk::formatNumber(value);
    }
    template <typename Integer>
    void whole(Integer value)
    {
        separate();
        text_ += std::to_string(value);
    }
    void word(std::string_view word)
    {
        separate();
        text_ += word;
    }
    void vector(vesk::Vec3 v)
    {
        number(v.x);
        number(v.y);
        number(v.z);
    }
    void quaternion(vesk::Quaternion q)
    {
        number(q.w);
        number(q.x);
        number(q.y);
        number(q.z);
    }
    void endLine()
    {
        text_ += '\n';
        lineStart_ = true;
    }
    // A parents line: each ID followed by one space.
    void parents(std::vector<std::string> const& ids)
    {
        for (std::string const& id : ids) {
            text_ += id;
            text_ += ' ';
        }
        endLine();
    }
    std::string const& text() const { return text_; }

private:
    void separate()
    {
        if (!lineStart_)
            text_ += ' ';
        lineStart_ = false;
    }

    std::string text_;
    bool lineStart_ = true;
};

// The counts come first on the header line and tell how many block lines and bond lines follow the
// parents line. Block fields go out in a fixed order, with the ability written as its integer
// value.
void writeRecord(AtlasText& out, vesk::BioAssembly const& species)
{
    out.whole(species.blocks.size());
    out.whole(species.bonds.size());
    out.word(species.id);
    out.whole(species.replications);
    out.whole(species.parents.size());
    out.endLine();
    out.parents(species.parents);
    for (vesk::BioTemplate const& block : species.blocks) {
        out.whole(static_cast<int>(block.ability));
        out.vector(block.center);
        out.vector(block.halfExtents);
        out.vector(block.direction);
        out.number(block.energy);
        out.quaternion(block.orientation);
        out.number(block.thrust);
        out.number(block.stickiness);
        out.whole(block.faceMask);
        out.number(block.naturalLength);
        out.number(block.angle);
        out.number(block.angularStiffness);
        out.whole(block.bondLimit);
        out.endLine();
    }
    // strengths, offsets and rotations share the bond index; safeIds has already checked that each
    // has one entry per bond.
    for (std::size_t k = 0; k < species.bonds.size(); ++k) {
        out.whole(species.bonds[k].first);
        out.whole(species.bonds[k].second);
        out.number(species.strengths[k]);
        out.vector(species.offsets[k]);
        out.quaternion(species.rotations[k]);
        out.endLine();
    }
}

std::string atlasText(vesk::Ecology const& ecology, Settings const* settings)
{
    AtlasText out;
    out.word("VESK_ECOLOGY");
    out.whole(version);
    out.whole(ecology.habitats.size());
    out.whole(ecology.catalogue.size());
    out.whole(0);
    out.endLine();
    // A count of 0 marks an atlas without parameters; otherwise one value per line follows, in
    // fields() order.
    if (settings != nullptr) {
        out.whole(fields().size());
        out.endLine();
        for (Field const& field : fields()) {
            out.number(settings->*field.member);
            out.endLine();
        }
    } else {
        out.whole(0);
        out.endLine();
    }
    for (vesk::EcoProfile const& cell : ecology.habitats) {
        out.number(cell.water);
        out.number(cell.trees);
        out.number(cell.creatures);
        out.endLine();
    }
    for (vesk::BioAssembly const& species : ecology.catalogue)
        writeRecord(out, species);
    return out.text();
}

} // namespace

void safeIds(vesk::Ecology const& ecology)
{
    // The views point into the catalogue's own strings, which do not change during the loop. A
    // repeated ID fails the insert and throws.
    std::unordered_set<std::string_view> seen;
    for (vesk::BioAssembly const& species : ecology.catalogue) {
        if (!safeId(species.id) || !seen.insert(species.id).second)
            throw std::runtime_error("Unsafe or duplicate species ID");
        for (std::string const& parent : species.parents)
            if (!safeId(parent))
                throw std::runtime_error("Unsafe parent ID");
        std::size_t const n = species.bonds.size();
        if (species.strengths.size() != n || species.offsets.size() != n || species.rotations.size() != n)
            throw std::runtime_error("Incomplete bond geometry");
    }
}

void writeAtlas(std::filesystem::path const& path, vesk::Ecology const& ecology, Settings const* settings)
{
    safeIds(ecology);
    if (settings != nullptr)
        settings->validate();
    std::filesystem::path temporary = path;
    temporary += ".tmp";

    // A temporary file that was there before this call is not ours to delete.
    std::error_code ignored;
    // symlink_status makes a link at that name, even a dangling one, count as already there.
    bool const created = !std::filesystem::exists(std::filesystem::symlink_status(temporary, ignored));
    auto const discard = [&] {
        if (created)
            std::filesystem::remove(temporary, ignored);
    };

    if (!writeDurably(temporary, atlasText(ecology, settings))) {
        discard();
        throw std::runtime_error("Cannot write atlas");
    }
    // Loading the temporary back proves the written text parses before the destination is
    // replaced; if the reader refuses it, the destination stays as it was.
    vesk::Ecology scratch;
    std::string error;
    if (!scratch.load(temporary, error)) {
        discard();
        throw std::runtime_error(error);
    }
    // Any exception from the replacement removes the temporary this call created and is rethrown
    // unchanged.
    try {
        replaceFile(temporary, path);
    } catch (...) {
        discard();
        throw;
    }
}

} // namespace ombrel
