/*
 * Switches the side panel between the atlas page and the parameter page, showing each page's
 * controls and hiding the other's.
 */
#include "app/pages.h"

#include <cstddef>

#include "app/control_table.h"
#include "app/platform/window.h"
#include "app/species_list.h"
#include "app/state.h"

namespace ombrel {

void mode(bool atlas)
{
    State& s = state();
    s.atlasMode = atlas;
    for (platform::Control const c : s.parametersOnly)
        platform::showControl(c, !atlas);
    for (platform::Control const c : s.atlasOnly)
        platform::showControl(c, atlas);
    // The rows share one area: only those of the shown page stay.
    for (std::size_t j = 0; j < s.edits.size(); ++j) {
        // Row j belongs to page j / 18, so page 1 shows rows 18 to 35; on the atlas page no row
        // shows.
        bool const shown = !atlas && static_cast<int>(j) / rowsPerPage == s.parameterPage;
        platform::showControl(s.labels[j], shown);
        platform::showControl(s.edits[j], shown);
    }
    // The list is rebuilt every time the atlas page is shown.
    if (atlas)
        refreshList();
    platform::focusWindow();
    platform::invalidate();
}

} // namespace ombrel
