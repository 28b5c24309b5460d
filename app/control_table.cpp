/*
 * Builds the main window's child controls. `control` wraps platform creation, gives every control
 * the program font, and gives inputs the length limit that `apply` reads. `createControls` lays
 * out the toolbar and page buttons, then one label and one input for each entry of `fields()`,
 * then the form and atlas buttons. It records the handles in State so `mode` can show and hide
 * them by page. Row j's label and input sit at index j of labels and edits, and both also go into
 * parametersOnly.
 */
#include "app/control_table.h"

#include <cstddef>

#include "app/state.h"
#include "lab/settings.h"

namespace ombrel {

platform::Control control(platform::ControlKind kind, std::u16string_view caption, int x, int y, int width, int height,
                          int id)
{
    platform::Control const made = platform::createControl(kind, caption, {x, y, x + width, y + height}, id);
    platform::setControlFont(made, state().font);
    // `apply` reads this much; a longer text could only be cut into a
    // different number.
    if (kind == platform::ControlKind::Edit)
        platform::setMaxLength(made, inputLength);
    return made;
}

void createControls()
{
    using platform::ControlKind;
    State& s = state();
    s.pauseButton = control(ControlKind::Button, u"暂停演化", 370, 24, 115, 36, ids::pause);
    control(ControlKind::Button, u"重置场景", 495, 24, 110, 36, ids::reset);
    control(ControlKind::Button, u"投放新生块", 615, 24, 120, 36, ids::rain);
    control(ControlKind::Button, u"总览视角", 745, 24, 110, 36, ids::overview);
    control(ControlKind::Button, u"保存图鉴", 870, 24, 110, 36, ids::saveAtlas);
    control(ControlKind::Button, u"载入图鉴", 990, 24, 110, 36, ids::loadAtlas);
    control(ControlKind::Button, u"演化参数", 20, 125, 148, 32, ids::parameterPage);
    control(ControlKind::Button, u"生物图鉴", 178, 125, 148, 32, ids::atlasPage);

    auto const& table = fields();
    for (std::size_t j = 0; j < table.size(); ++j) {
        int const row = static_cast<int>(j);
        // Rows on different pages share positions: with 18 rows per page, row 20 gets slot 24 ×
        // (20 % 18) = 48, the same y as row 2.
        int const slot = 24 * (row % rowsPerPage);
        // Labels take id 0, which action does not dispatch.
        platform::Control const label = control(ControlKind::Label, table[j].label, 20, 229 + slot, 182, 23, 0);
        // Rows 26 to 29 become check boxes and every other row an edit; either way the id is
        // firstRow + row, so row 3 gets 103.
        platform::Control const input =
            checkRow(row) ? control(ControlKind::CheckBox, u"允许", 207, 226 + slot, 125, 23, ids::firstRow + row)
                          : control(ControlKind::Edit, u"", 207, 226 + slot, 125, 23, ids::firstRow + row);
        s.labels.push_back(label);
        s.edits.push_back(input);
        s.parametersOnly.push_back(label);
        s.parametersOnly.push_back(input);
    }

    s.parametersOnly.push_back(control(ControlKind::Button, u"基础 / 容器与数量参数", 20, 666, 312, 32, ids::otherPage));
    s.parametersOnly.push_back(control(ControlKind::Button, u"应用参数", 20, 710, 100, 32, ids::apply));
    s.parametersOnly.push_back(control(ControlKind::Button, u"保存预设", 126, 710, 100, 32, ids::savePreset));
    s.parametersOnly.push_back(control(ControlKind::Button, u"载入预设", 232, 710, 100, 32, ids::loadPreset));
    // The list lies over the rows' area; mode shows either the list or the rows, never both.
    s.listBox = control(ControlKind::List, u"", 20, 235, 310, 410, ids::speciesList);
    s.atlasOnly.push_back(s.listBox);
    s.atlasOnly.push_back(control(ControlKind::Button, u"投放选中物种", 20, 658, 150, 34, ids::releaseSpecies));
    s.atlasOnly.push_back(control(ControlKind::Button, u"导出离线图鉴", 180, 658, 150, 34, ids::exportGallery));
}

} // namespace ombrel
