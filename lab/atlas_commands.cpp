/*
 * Saving and exporting pass the lab's ecology and settings to writeAtlas and exportGallery.
 * Loading reads the file into a scratch ecology, checks its catalogue and parameters, and only
 * then replaces the lab's settings, habitats and catalogue, so a throw leaves the lab unchanged.
 */
#include <stdexcept>
#include <string>

#include "lab/atlas_file.h"
#include "lab/gallery.h"
#include "lab/lab.h"

namespace ombrel {

void Lab::saveAtlas(std::filesystem::path const& path) const { writeAtlas(path, ecology, &settings); }

void Lab::loadAtlas(std::filesystem::path const& path)
{
    vesk::Ecology scratch;
    std::string error;
    if (!scratch.load(path, error))
        throw std::runtime_error(error);
    // A catalogue this program could not write back is refused before
    // anything is adopted: every later save would fail.
    vesk::Ecology identifiers;
    identifiers.catalogue = scratch.species;
    safeIds(identifiers);

    Settings adopted = settings;
    std::vector<double> const& values = scratch.settingsValues;
    if (!values.empty()) {
        // Only 26 values, 30 values or exactly fields().size() values are accepted; any other
        // length throws before anything changes.
        if (values.size() != 26 && values.size() != 30 && values.size() != fields().size())
            throw std::runtime_error("Invalid atlas settings");
        // Starting from defaults means fields beyond a shorter block keep their default values.
        adopted = Settings{};
        for (std::size_t k = 0; k < values.size(); ++k)
            adopted.*fields()[k].member = values[k];
        adopted.validate();
    }
    settings = adopted;
    ecology.habitats = std::move(scratch.habitats);
    ecology.catalogue = std::move(scratch.species);
}

void Lab::exportAtlas(std::filesystem::path const& path) const { exportGallery(path, ecology, &settings); }

} // namespace ombrel
