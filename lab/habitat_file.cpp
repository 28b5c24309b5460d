/*
 * Reads the habitat table by pulling three numbers per cell from a token reader into a same-length
 * copy, which replaces the caller's table only after every cell has parsed.
 */
#include "lab/habitat_file.h"

#include <fstream>
#include <stdexcept>
#include <string>

#include "ecology/text_format.h"

namespace ombrel {

bool readHabitats(std::filesystem::path const& path, std::vector<vesk::EcoProfile>& habitats)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    vesk::TokenReader reader(in);
    std::string token;
    // False at end of input or on a token parseNumber rejects; both count as a short file.
    auto number = [&](double& value) { return reader.next(token) && vesk::parseNumber(token, value); };

    // Filled aside so that a short file leaves the table whole.
    std::vector<vesk::EcoProfile> table(habitats.size());
    for (vesk::EcoProfile& cell : table) {
        bool const ok = number(cell.water) && number(cell.trees) && number(cell.creatures);
        if (!ok)
            throw std::runtime_error("Invalid habitats file");
    }
    habitats = std::move(table);
    return true;
}

} // namespace ombrel
