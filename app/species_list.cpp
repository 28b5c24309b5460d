#include "app/species_list.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/list_box.h"
#include "app/state.h"
#include "app/wide.h"
#include "lab/lab.h"

namespace ombrel {

namespace {

// Every identifier the program makes starts with "species-".
constexpr std::size_t prefixLength = 8;

std::u16string rowOf(vesk::BioAssembly const& species)
{
    std::string_view id = species.id;
    // A shorter identifier (an atlas may carry one) is shown whole.
    if (id.size() >= prefixLength)
        id.remove_prefix(prefixLength);
    std::u16string row = wide(id);
    row += u"  / ";
    for (char const c : std::to_string(species.blocks.size()))
        row += static_cast<char16_t>(c);
    row += u" 块 / ";
    for (char const c : std::to_string(species.replications))
        row += static_cast<char16_t>(c);
    row += u" 次";
    return row;
}

bool sameRows(platform::Control list, std::vector<std::u16string> const& rows)
{
    if (platform::rowCount(list) != static_cast<int>(rows.size()))
        return false;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (platform::rowText(list, static_cast<int>(i)) != rows[i])
            return false;
    return true;
}

} // namespace

void refreshList()
{
    State& s = state();
    int const remembered = platform::selectedRow(s.listBox);
    std::vector<std::u16string> rows;
    if (s.lab) {
        rows.reserve(s.lab->ecology.catalogue.size());
        for (vesk::BioAssembly const& species : s.lab->ecology.catalogue)
            rows.push_back(rowOf(species));
    }
    if (rows.empty()) {
        if (platform::rowCount(s.listBox) != 0)
            platform::clearRows(s.listBox);
        s.selectedSpecies = -1;
        return;
    }
    int const last = static_cast<int>(rows.size()) - 1;
    int const selected = std::clamp(remembered, 0, last);
    // The layer's list calls send no message: restoring the selection never
    // runs the user's handler, which would take the focus every second.
    if (!sameRows(s.listBox, rows))
        platform::setRows(s.listBox, rows, selected);
    else if (remembered != selected)
        platform::selectRow(s.listBox, selected);
    s.selectedSpecies = selected;
}

} // namespace ombrel
