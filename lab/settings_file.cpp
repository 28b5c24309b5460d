/*
 * Saves and loads parameter presets as text: the magic word and version, then one number per line
 * in the order of the parameter table. Saving validates first, writes the whole text to a
 * temporary file beside the destination, then moves it over the destination. Loading checks the
 * header, reads as many values as that version carries into a default record, and refuses trailing
 * tokens before validating.
 */
#include "lab/settings_file.h"

#include <fstream>
#include <stdexcept>
#include <string>

#include "lab/replace_file.h"
#include "ecology/text_format.h"

namespace ombrel {

namespace {

using vesk::formatNumber;
using vesk::parseNumber;
using vesk::parseWhole;
using vesk::TokenReader;

constexpr std::string_view magic = "VESK_OMBREL_SETTINGS";
constexpr int version = 5;

// Values carried by versions 1 to 5.
constexpr std::size_t valueCounts[] = {18, 20, 26, 30, fieldCount};

std::string fileText(Settings const& settings)
{
    std::string text(magic);
    text += ' ';
    text += std::to_string(version);
    text += '\n';
    for (Field const& field : fields()) {
        text += formatNumber(settings.*field.member);
        text += '\n';
    }
    return text;
}

} // namespace

void saveSettings(std::filesystem::path const& path, Settings const& settings)
{
    // Validating first means a bad record never writes the temporary file or the destination.
    settings.validate();
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    if (!writeDurably(temporary, fileText(settings)))
        throw std::runtime_error("Cannot write settings");
    replaceFile(temporary, path);
}

Settings loadSettings(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    TokenReader reader(in);
    std::string token;
    int fileVersion = 0;
    if (!in || !reader.next(token) || token != magic || !reader.next(token) || !parseWhole(token, fileVersion) ||
        fileVersion < 1 || fileVersion > version)
        throw std::runtime_error("Invalid settings file");

    Settings settings;
    // The header check keeps fileVersion within 1 to 5, so the index is in range; a version 3 file
    // reads 26 values, and the last 5 parameters keep their defaults.
    std::size_t const count = valueCounts[fileVersion - 1];
    for (std::size_t k = 0; k < count; ++k) {
        double value = 0.0;
        if (!reader.next(token) || !parseNumber(token, value))
            throw std::runtime_error("Incomplete settings");
        settings.*fields()[k].member = value;
    }
    // Any token after the expected count, such as a 32nd number in a version 5 file, rejects the
    // whole file.
    if (reader.next(token))
        throw std::runtime_error("Unexpected settings data");
    settings.validate();
    return settings;
}

} // namespace ombrel
