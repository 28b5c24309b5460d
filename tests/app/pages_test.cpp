/*
 * Tests page switching on the started front end. The 31 label and input rows are split into
 * parameter page 0 (rows 0 to 17) and page 1 (rows 18 to 30), and an atlas page shows the species
 * list instead. mode applies state().atlasMode and parameterPage, and actions 20, 21 and 25 switch
 * pages as commands. The checks cover shown controls, tab order, focus and the list's rebuild.
 */
#include "app/pages.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/commands.h"
#include "app/platform/controls.h"
#include "app/platform/list_box.h"
#include "app/platform/testing/simulate.h"
#include "app/platform/window.h"
#include "app/state.h"
#include "front_end.h"

namespace {

namespace platform = ombrel::platform;
namespace sim = platform::testing;
using ombrel::state;
using platform::Control;

class Pages : public ombrel::testing::FrontEnd {
protected:
    void SetUp() override
    {
        FrontEnd::SetUp();
        // Activates the window so that focus expectations hold.
        sim::activate();
    }

    // Rows whose label and input are both shown; checks that no row shows
    // only half.
    static std::vector<int> shownRows()
    {
        std::vector<int> rows;
        // A label and its input must always be shown or hidden together.
        for (int j = 0; j < 31; ++j) {
            bool const label = platform::controlShown(state().labels[j]);
            EXPECT_EQ(platform::controlShown(state().edits[j]), label) << j;
            if (label)
                rows.push_back(j);
        }
        return rows;
    }

    static std::vector<int> range(int from, int to)
    {
        std::vector<int> rows;
        for (int j = from; j <= to; ++j)
            rows.push_back(j);
        return rows;
    }

    // The page toggle, the form's buttons (parameter page) and the list
    // with its buttons (atlas page): shown or not.
    static void expectPageControls(bool parameters, bool atlas)
    {
        ombrel::State const& s = state();
        // Only entries from index 62 on are compared with the parameter flag here.
        for (std::size_t i = 62; i < s.parametersOnly.size(); ++i)
            EXPECT_EQ(platform::controlShown(s.parametersOnly[i]), parameters) << i;
        for (Control const c : s.atlasOnly)
            EXPECT_EQ(platform::controlShown(c), atlas);
        // The top row and the page buttons never hide.
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE(platform::controlShown(Control{i})) << i;
    }
};

TEST_F(Pages, StartUpShowsTheFirstParameterPage)
{
    EXPECT_FALSE(state().atlasMode);
    EXPECT_EQ(shownRows(), range(0, 17));
    expectPageControls(true, false);
    EXPECT_TRUE(platform::windowHasFocus());
}

TEST_F(Pages, TheSecondPageTheAtlasPageAndBack)
{
    state().parameterPage = 1;
    // mode(false) shows the page in parameterPage, here rows 18 to 30.
    ombrel::mode(false);
    EXPECT_EQ(shownRows(), range(18, 30));
    expectPageControls(true, false);

    // The focus starts in an input, so the switch must take it back to the window.
    platform::focusControl(state().edits[20]);
    ombrel::mode(true);
    EXPECT_TRUE(state().atlasMode);
    EXPECT_TRUE(shownRows().empty());
    expectPageControls(false, true);
    EXPECT_TRUE(platform::windowHasFocus()) << "the camera keys work again";
    // Entering the atlas rebuilds the list; with an empty catalogue nothing is selected.
    EXPECT_EQ(state().selectedSpecies, -1) << "the list was rebuilt: empty catalogue";

    ombrel::mode(false);
    EXPECT_FALSE(state().atlasMode);
    // parameterPage is untouched by the atlas visit.
    EXPECT_EQ(shownRows(), range(18, 30)) << "the page the user left";
}

TEST_F(Pages, TabOnTheSecondPageReachesTheCheckBoxesAndOnTheAtlasPageTheList)
{
    state().parameterPage = 1;
    ombrel::mode(false);
    std::vector<Control> order;
    // There are 14 tabs for 13 inputs, so the 14th wraps round to row 18. Hidden rows and labels
    // are never reached.
    for (int i = 0; i < 14; ++i) {
        sim::tab();
        order.push_back(platform::focusedControl().value_or(Control{}));
    }
    std::vector<Control> expected;
    for (int j = 18; j <= 30; ++j)
        expected.push_back(state().edits[j]);
    expected.push_back(state().edits[18]);
    EXPECT_EQ(order, expected);

    ombrel::mode(true);
    // On the atlas page the list is the only tab stop, so Tab keeps it focused.
    sim::tab();
    EXPECT_EQ(platform::focusedControl(), state().listBox);
    sim::tab();
    EXPECT_EQ(platform::focusedControl(), state().listBox) << "alone in the cycle";
}

TEST_F(Pages, PageCommandsAndTheToggleFromTheAtlasPage)
{
    // Action 21 enters the atlas. Action 25 leaves it and flips the page, first to 1 and then back
    // to 0. Action 20 leaves the atlas without changing the page.
    ombrel::action(21);
    EXPECT_TRUE(state().atlasMode);
    ombrel::action(25);
    EXPECT_FALSE(state().atlasMode);
    EXPECT_EQ(state().parameterPage, 1);
    EXPECT_EQ(shownRows(), range(18, 30));
    ombrel::action(25);
    EXPECT_EQ(state().parameterPage, 0);
    EXPECT_EQ(shownRows(), range(0, 17));
    ombrel::action(21);
    ombrel::action(20);
    EXPECT_FALSE(state().atlasMode);
    EXPECT_EQ(state().parameterPage, 0);
    EXPECT_EQ(shownRows(), range(0, 17));
}

TEST_F(Pages, TheAtlasPageListsTheCatalogue)
{
    // One catalogued species gives one row, which is selected as species 0.
    catalogueOneSpecies();
    ombrel::mode(true);
    EXPECT_EQ(platform::rowCount(state().listBox), 1);
    EXPECT_EQ(state().selectedSpecies, 0);
}

} // namespace
