/*
 * Tests the list control wrapper. Programmatic changes such as setting, clearing, adding and
 * selecting rows never send a Command message. Only a user's click or arrow key does, tagged with
 * control id 40 and SelectionChanged. The fixture's procedure records the selected row on each
 * command and then moves the focus to the window, so a stray command would show up both in
 * selections and as a focus jump.
 */
#include "app/platform/list_box.h"

#include "app/platform/application.h"
#include "app/platform/window.h"
#include "app/platform/testing/simulate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace platform = ombrel::platform;
namespace testing = ombrel::platform::testing;
using platform::MessageKind;

// Each row ends in a letter chosen by index, cycling a to z, so the first 26 rows differ.
std::vector<std::u16string> speciesRows(int count)
{
    std::vector<std::u16string> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(u"00000000000000" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                       u"  / 3 块 / 5 次");
    return rows;
}

// The species list: the procedure moves the focus to the window on the
// user's choice, as the program does.
class List : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::createWindow({u"list"}, [this](platform::Message const& message) {
            if (message.kind != MessageKind::Command)
                return;
            selections.push_back(platform::selectedRow(list));
            EXPECT_EQ(message.control, 40);
            EXPECT_EQ(message.notification, platform::Notification::SelectionChanged);
            platform::focusWindow();
        });
        list = platform::createControl(platform::ControlKind::List, u"", {20, 235, 330, 645}, 40);
        platform::showWindow();
        testing::activate();
    }
    void TearDown() override
    {
        platform::destroyWindow();
        platform::processEvents();
    }

    platform::Control list;
    std::vector<int> selections;
};

TEST_F(List, RebuildingAndSelectingNeverRunsTheHandler)
{
    std::vector<std::u16string> const rows = speciesRows(40);
    // The third argument is the row to select.
    platform::setRows(list, rows, 0);
    EXPECT_EQ(platform::rowCount(list), 40);
    EXPECT_EQ(platform::rowText(list, 1), rows[1]);
    EXPECT_EQ(platform::selectedRow(list), 0);

    // The focus sits in the list while the timer rebuilds it every second.
    platform::focusControl(list);
    platform::setRows(list, rows, 30);
    platform::clearRows(list);
    for (std::u16string const& row : rows)
        platform::addRow(list, row);
    platform::selectRow(list, 39);
    // -1 clears the selection without reporting it.
    platform::selectRow(list, -1);
    platform::setRows(list, speciesRows(3), 2);
    platform::processEvents();
    EXPECT_TRUE(selections.empty());
    // No command ran, so the handler's focusWindow never fired and the focus is still in the list.
    EXPECT_EQ(platform::focusedControl(), list) << "the focus did not jump to the window";
    EXPECT_EQ(platform::selectedRow(list), 2);
}

TEST_F(List, TheUsersChoiceIsReportedWithTheNewRow)
{
    platform::setRows(list, speciesRows(5), 0);
    testing::clickRow(list, 3);
    EXPECT_EQ(selections, (std::vector<int>{3}));
    EXPECT_TRUE(platform::windowHasFocus());

    // The click moved the focus to the window, so the list has to be focused again before the
    // arrow key.
    platform::focusControl(list);
    // Down from row 3 selects row 4, and that choice is reported.
    testing::keyStroke(platform::Key::Down);
    EXPECT_EQ(selections, (std::vector<int>{3, 4}));
}

TEST_F(List, SelectionOutOfRangeOrEmptyListIsNone)
{
    // A selection index past the row count leaves nothing selected. rowText out of range returns
    // an empty text.
    platform::setRows(list, speciesRows(2), 5);
    EXPECT_EQ(platform::selectedRow(list), -1);
    platform::setRows(list, {}, 0);
    EXPECT_EQ(platform::rowCount(list), 0);
    EXPECT_EQ(platform::selectedRow(list), -1);
    EXPECT_EQ(platform::rowText(list, 0), u"");
}

} // namespace
