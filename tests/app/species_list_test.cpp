/*
 * Checks that the species list box shows one row per catalogue entry and keeps a sensible
 * selection when it is rebuilt. Each test adds entries to the laboratory catalogue and rebuilds
 * the list with ombrel::refreshList or ombrel::mode(true). It then reads the rows back from the
 * platform list box, not from the catalogue. The fixture runs FrontEnd's set-up and activates
 * simulation first, so the simulated row clicks and tab presses act on a live window.
 */
#include "app/species_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pages.h"
#include "app/platform/controls.h"
#include "app/platform/list_box.h"
#include "app/platform/testing/simulate.h"
#include "app/platform/window.h"
#include "app/state.h"
#include "ecology/species.h"
#include "front_end.h"

namespace {

namespace platform = ombrel::platform;
namespace sim = platform::testing;
using ombrel::state;

class SpeciesList : public ombrel::testing::FrontEnd {
protected:
    void SetUp() override
    {
        FrontEnd::SetUp();
        sim::activate();
    }

    // Appends one catalogue entry with `blocks` default-constructed blocks. Only the id, the block
    // count and the replication count show up in the expected row text.
    static void add(std::string id, std::size_t blocks, std::uint64_t replications)
    {
        vesk::BioAssembly species;
        species.id = std::move(id);
        species.blocks.resize(blocks);
        species.replications = replications;
        // The list only shows the new entry after a later refreshList or mode call.
        lab().ecology.catalogue.push_back(species);
    }

    // Ids run species-1000, species-1001 and so on, so with the prefix dropped row 1 reads "1001",
    // as the focus test expects.
    static void addMany(int n)
    {
        for (int i = 0; i < n; ++i)
            add("species-" + std::to_string(1000 + i), 1, 1);
    }

    static std::vector<std::u16string> rows()
    {
        std::vector<std::u16string> out;
        for (int i = 0; i < platform::rowCount(state().listBox); ++i)
            out.push_back(platform::rowText(state().listBox, i));
        return out;
    }
};

TEST_F(SpeciesList, OneRowPerSpeciesWithoutThePrefix)
{
    // Row format: any leading "species-" is dropped, then two spaces, then "/ blocks 块 /
    // replications 次". For example, "species-9f3a00c0ffee0001" with 3 and 5 gives
    // "9f3a00c0ffee0001  / 3 块 / 5 次".
    add("species-9f3a00c0ffee0001", 3, 5);
    // The largest std::uint64_t value prints in full as plain digits.
    add("species-0000000000000002", 12, 18446744073709551615u);
    add("abc", 1, 1);      // a short identifier from an atlas: shown whole
    // Dropping the prefix leaves an empty id, so the row begins with the two spaces.
    add("species-", 2, 1); // exactly the prefix
    add("1234567", 1, 2);
    ombrel::refreshList();
    EXPECT_EQ(rows(), (std::vector<std::u16string>{
                          u"9f3a00c0ffee0001  / 3 块 / 5 次",
                          u"0000000000000002  / 12 块 / 18446744073709551615 次",
                          u"abc  / 1 块 / 1 次",
                          u"  / 2 块 / 1 次",
                          u"1234567  / 1 块 / 2 次",
                      }));
    // A non-empty list with no earlier selection ends up on row 0.
    EXPECT_EQ(state().selectedSpecies, 0);
}

TEST_F(SpeciesList, TheSelectionIsKeptOrClampedAndAnEmptyCatalogueHasNone)
{
    addMany(5);
    // The first visit to the page selects row 0 in both the state and the list box.
    ombrel::mode(true);
    EXPECT_EQ(state().selectedSpecies, 0) << "first visit";
    EXPECT_EQ(platform::selectedRow(state().listBox), 0);

    // A click goes through the list's handler, which copies the row into selectedSpecies.
    sim::clickRow(state().listBox, 3);
    EXPECT_EQ(state().selectedSpecies, 3);
    add("species-new", 2, 1);
    // After growing to six rows the index 3 still exists, so it is kept.
    ombrel::refreshList();
    EXPECT_EQ(platform::rowCount(state().listBox), 6);
    EXPECT_EQ(state().selectedSpecies, 3);
    EXPECT_EQ(platform::selectedRow(state().listBox), 3);

    // Shrinking to two rows leaves index 3 out of range, so it is clamped to the last index, 1.
    lab().ecology.catalogue.resize(2);
    ombrel::refreshList();
    EXPECT_EQ(platform::rowCount(state().listBox), 2);
    EXPECT_EQ(state().selectedSpecies, 1) << "moved to the last row";
    EXPECT_EQ(platform::selectedRow(state().listBox), 1);

    // With no rows there is nothing to select, and the selection becomes -1.
    lab().ecology.catalogue.clear();
    ombrel::refreshList();
    EXPECT_EQ(platform::rowCount(state().listBox), 0);
    EXPECT_EQ(state().selectedSpecies, -1);
}

TEST_F(SpeciesList, ARebuildNeitherMovesTheFocusNorRunsTheUsersHandler)
{
    addMany(3);
    ombrel::mode(true);
    sim::tab();
    ASSERT_EQ(platform::focusedControl(), state().listBox);
    state().selectedSpecies = 2; // would be overwritten by the handler's read of row 0
    lab().ecology.catalogue[1].replications = 9;
    // Row 1 shows replications 9 afterwards, so the rebuild rereads the catalogue rather than
    // reusing old text.
    ombrel::refreshList();
    EXPECT_EQ(platform::rowText(state().listBox, 1), u"1001  / 1 块 / 9 次");
    EXPECT_EQ(platform::focusedControl(), state().listBox);
    EXPECT_EQ(state().selectedSpecies, 0) << "set by the rebuild itself";
}

TEST_F(SpeciesList, AnUnchangedListKeepsItsRowsAndSelection)
{
    // Forty rows with row 7 selected; two refreshes with no catalogue change must leave rows, list
    // selection and state identical.
    addMany(40);
    ombrel::mode(true);
    sim::clickRow(state().listBox, 7);
    std::vector<std::u16string> const before = rows();
    ombrel::refreshList();
    ombrel::refreshList();
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(platform::selectedRow(state().listBox), 7);
    EXPECT_EQ(state().selectedSpecies, 7);
}

} // namespace
