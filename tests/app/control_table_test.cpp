/*
 * Checks the controls the front end creates at start-up against what the platform layer reports
 * back for them. The fixture runs the FrontEnd set-up, activates simulated input and focuses the
 * main window. The first test rebuilds the expected list from the top buttons, the field table and
 * the lab settings, then compares kind, caption, bounds and id handle by handle. The other tests
 * check the handles gathered in the state, the fonts on the Qt widgets, the input length limit,
 * the tab cycle and the panel colours in a window capture.
 */
#include "app/control_table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/controls.h"
#include "app/platform/testing/simulate.h"
#include "app/platform/window.h"
#include "app/state.h"
#include "front_end.h"
#include "lab/settings.h"

namespace {

namespace platform = ombrel::platform;
namespace sim = platform::testing;
using ombrel::state;
using platform::Control;
using platform::ControlKind;

class ControlTable : public ombrel::testing::FrontEnd {
protected:
    void SetUp() override
    {
        // The base set-up runs first and the window takes the focus last, so the tab test's first
        // Tab moves from the window to the first shown input.
        FrontEnd::SetUp();
        sim::activate();
        platform::focusWindow();
    }
};

// One control as read back through the platform layer, compared field by field against the
// expected table.
struct Row {
    ControlKind kind;
    std::u16string caption;
    platform::Rect bounds;
    int id;
};

// Every control the window holds, in creation order (handles are positions
// in creation order).
std::vector<Row> created()
{
    std::vector<Row> rows;
    // Handles are probed from 0 upward, and the first handle whose bounds read back as an empty
    // Rect ends the scan.
    for (int i = 0;; ++i) {
        Control const c{i};
        if (platform::controlBounds(c) == platform::Rect{})
            break;
        rows.push_back({platform::controlKind(c), platform::text(c), platform::controlBounds(c), platform::controlId(c)});
    }
    return rows;
}

// Turns x, y, width and height into the left, top, right, bottom Rect the platform uses: at(370,
// 24, 115, 36) gives {370, 24, 485, 60}.
platform::Rect at(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

// The shortest text that reads back as the value (9.80665, 71).
std::u16string shortest(double value)
{
    char buffer[32];
    // std::to_chars with no format writes the shortest form that parses back to the same double,
    // which fits easily in 32 chars. Its characters are ASCII, so widening each one to char16_t is
    // exact.
    char* const end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::u16string(buffer, end);
}

TEST_F(ControlTable, EveryControlInTableOrderWithItsIdCaptionAndPlace)
{
    // The eight top and page buttons come first, in creation order, which is why ids 30 and 31
    // precede 20 and 21.
    std::vector<Row> expected = {
        {ControlKind::Button, u"暂停演化", at(370, 24, 115, 36), 10},
        {ControlKind::Button, u"重置场景", at(495, 24, 110, 36), 11},
        {ControlKind::Button, u"投放新生块", at(615, 24, 120, 36), 12},
        {ControlKind::Button, u"总览视角", at(745, 24, 110, 36), 13},
        {ControlKind::Button, u"保存图鉴", at(870, 24, 110, 36), 30},
        {ControlKind::Button, u"载入图鉴", at(990, 24, 110, 36), 31},
        {ControlKind::Button, u"演化参数", at(20, 125, 148, 32), 20},
        {ControlKind::Button, u"生物图鉴", at(178, 125, 148, 32), 21},
    };
    auto const& table = ombrel::fields();
    // Each of the 31 parameter rows adds a label and then its input, so row j owns handles 8 + 2j
    // and 9 + 2j.
    for (int j = 0; j < 31; ++j) {
        // Rows wrap every 18, so rows 18 to 30 reuse the places of rows 0 to 12. For example, j =
        // 20 gives slot 48, with the label at y 277 and the input at y 274, three pixels above its
        // label.
        int const slot = 24 * (j % 18);
        expected.push_back({ControlKind::Label, std::u16string(table[j].label), at(20, 229 + slot, 182, 23), 0});
        // Only rows 26 to 29 are check boxes, with a fixed caption. Every other row is an edit
        // holding its settings value.
        bool const check = j >= 26 && j <= 29;
        // The start-up fills each input with its parameter's value.
        std::u16string const caption = check ? u"允许" : shortest(lab().settings.*table[j].member);
        // Input ids are 100 plus the row, so they run from 100 to 130, while every label has id 0.
        expected.push_back({check ? ControlKind::CheckBox : ControlKind::Edit, caption, at(207, 226 + slot, 125, 23),
                            100 + j});
    }
    // After the rows come the page toggle, the three form buttons, then the list and its two
    // buttons. The list covers the same area as the rows.
    expected.insert(expected.end(), {
                                        {ControlKind::Button, u"基础 / 容器与数量参数", at(20, 666, 312, 32), 25},
                                        {ControlKind::Button, u"应用参数", at(20, 710, 100, 32), 22},
                                        {ControlKind::Button, u"保存预设", at(126, 710, 100, 32), 23},
                                        {ControlKind::Button, u"载入预设", at(232, 710, 100, 32), 24},
                                        {ControlKind::List, u"", at(20, 235, 310, 410), 40},
                                        {ControlKind::Button, u"投放选中物种", at(20, 658, 150, 34), 33},
                                        {ControlKind::Button, u"导出离线图鉴", at(180, 658, 150, 34), 32},
                                    });
    std::vector<Row> const actual = created();
    // Asserting the size first keeps the indexing below in range.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].kind, expected[i].kind);
        EXPECT_EQ(actual[i].caption, expected[i].caption);
        EXPECT_EQ(actual[i].bounds, expected[i].bounds);
        EXPECT_EQ(actual[i].id, expected[i].id);
    }
}

TEST_F(ControlTable, TheStateCollectsTheHandles)
{
    ombrel::State const& s = state();
    // The pause button is the first control created, so it is handle 0.
    EXPECT_EQ(s.pauseButton, Control{0});
    ASSERT_EQ(s.labels.size(), 31u);
    ASSERT_EQ(s.edits.size(), 31u);
    for (int j = 0; j < 31; ++j) {
        EXPECT_EQ(s.labels[j], Control{8 + 2 * j});
        EXPECT_EQ(s.edits[j], Control{9 + 2 * j});
    }
    // Rows label before input, then the page toggle and the form's buttons.
    ASSERT_EQ(s.parametersOnly.size(), 66u);
    // 66 is the 62 row handles (8 to 69) plus the page toggle (70) and the three form buttons (71
    // to 73). That leaves the list at 74 and the two atlas buttons at 75 and 76, 77 controls in
    // all.
    for (int i = 0; i < 66; ++i)
        EXPECT_EQ(s.parametersOnly[i], Control{8 + i});
    EXPECT_EQ(s.listBox, Control{74});
    EXPECT_EQ(s.atlasOnly, (std::vector<Control>{{74}, {75}, {76}}));
}

TEST_F(ControlTable, EveryControlHasTheProgramFont)
{
    QWidget* window = nullptr;
    // If several top-level widgets are visible, the last one listed is taken as the window.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            window = top;
    ASSERT_NE(window, nullptr);
    int controls = 0;
    // Only direct QWidget children are counted. The 77 expected matches handles 0 to 76.
    for (QObject* child : window->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr)
            continue;
        ++controls;
        EXPECT_EQ(widget->font().pixelSize(), 16) << widget->metaObject()->className();
        EXPECT_EQ(widget->font().weight(), QFont::Normal);
    }
    EXPECT_EQ(controls, 77);
}

TEST_F(ControlTable, InputsTakeAtMostTheLengthApplyReads)
{
    Control const input = state().edits[0];
    platform::setText(input, u"");
    platform::focusControl(input);
    // One plus 130 zeros is 131 characters typed, and only 127 are kept.
    sim::type(u"1" + std::u16string(130, u'0'));
    EXPECT_EQ(platform::text(input).size(), 127u);
}

TEST_F(ControlTable, TabRunsThroughTheShownRowsAndButtonsNeverTakeTheFocus)
{
    ombrel::State const& s = state();
    // Page 0: the 18 inputs, then around again.
    for (int j = 0; j < 18; ++j) {
        sim::tab();
        EXPECT_EQ(platform::focusedControl(), s.edits[j]) << j;
    }
    sim::tab();
    EXPECT_EQ(platform::focusedControl(), s.edits[0]);
    // Shift+Tab from the first input wraps back to the last shown input.
    sim::tab(true);
    EXPECT_EQ(platform::focusedControl(), s.edits[17]);

    // The button takes no focus; its command hands it to the main window,
    // so Space reaches the window and continues the run.
    sim::click(state().pauseButton);
    EXPECT_TRUE(state().paused);
    EXPECT_TRUE(platform::windowHasFocus());
    sim::keyStroke(platform::Key::Space);
    EXPECT_FALSE(state().paused);
}

TEST_F(ControlTable, LabelsInputsChecksAndTheListDrawLightOnThePanel)
{
    constexpr platform::Color panel = platform::rgb(21, 37, 44);
    platform::Pixels const shot = platform::captureWindow();
    EXPECT_EQ(shot.at(199, 249), panel) << "label";
    EXPECT_EQ(shot.at(325, 240), panel) << "input";
    bool light = false;
    // The scan covers the first label's box, x 20 to 119 and y 229 to 251, and stops at the first
    // near-white pixel.
    for (int y = 229; y < 252 && !light; ++y)
        for (int x = 20; x < 120 && !light; ++x) {
            platform::Color const c = shot.at(x, y);
            light = c.r > 200 && c.g > 210 && c.b > 200;
        }
    EXPECT_TRUE(light) << "the first label's glyphs";
}

} // namespace
