/*
 * Opens the platform file dialog with a single filter and a default extension.
 */
#include "app/dialog.h"

namespace ombrel {

std::filesystem::path dialog(bool save, std::u16string_view defaultExtension, platform::FileFilter const& filter)
{
    return platform::fileDialog({save, std::u16string(defaultExtension), {filter}});
}

} // namespace ombrel
