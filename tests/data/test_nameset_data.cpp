/*
 * Checks the loader for name sets, where a [section] line opens a set and the lines after it add
 * one name each. The ID at the start of a line picks the list the name goes to. Wrong IDs and
 * names outside a section are logged and skipped, while a wrong field count ends the load.
 */
#include "data/nameset_data.h"

#include "data_fixture.h"

namespace {

class NamesetDataTest : public DataTest {};

TEST_F(NamesetDataTest, SectionsAndIds) {
    // The first letter of the ID decides: "Male", "M" and "Mx" all fill list 1, F list 2, N list
    // 0, and "L" and "Lord" the last names. Quotes keep "Van Dyke" as one field.
    ASSERT_TRUE(load(DataLoaders::loadNamesets,
                     "[North]\nMale Arvid\nM Bo\nMx Carl\nF Sigrun\nN Unit\nL Berg\nLord \"Van Dyke\"\n"
                     "[Far East]  // two words\nL Ono\n"));
    ASSERT_EQ(namesetCompendium.size(), 2u);
    const NamesetData& north = *namesetCompendium[0];
    EXPECT_EQ(north.tag, "North");
    EXPECT_EQ(north.firstNames[1], (std::vector<std::string>{"Arvid", "Bo", "Carl"}));
    EXPECT_EQ(north.firstNames[2], std::vector<std::string>{"Sigrun"});
    EXPECT_EQ(north.firstNames[0], std::vector<std::string>{"Unit"});
    EXPECT_EQ(north.lastNames, (std::vector<std::string>{"Berg", "Van Dyke"}));
    // The comment is cut off but the two spaces before it stay in the tag, so a lookup for "Far
    // East" would not match exactly.
    EXPECT_EQ(namesetCompendium[1]->tag, "Far East  ");
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
}

TEST_F(NamesetDataTest, UnknownIdIsAnErrorAndLoadingGoesOn) {
    // IDs are case-sensitive, so "male" is refused. The quoted empty ID is refused as well, and
    // its message ends after the colon.
    ASSERT_TRUE(load(DataLoaders::loadNamesets, "[A]\nmale Bo\n\"\" Cy\nF Di\n"));
    EXPECT_EQ(entriesAtFile(LOG_ERROR),
              (std::vector<std::string>{at("Error in line 2: Unrecognized nameset gender/name ID: male"),
                                        at("Error in line 3: Unrecognized nameset gender/name ID: ")}));
    EXPECT_EQ(namesetCompendium[0]->firstNames[2], std::vector<std::string>{"Di"});
    EXPECT_TRUE(namesetCompendium[0]->firstNames[1].empty());
}

// A name line before the first section used to be written into a set that did not exist.
TEST_F(NamesetDataTest, NameOutsideAnySectionIsSkipped) {
    ASSERT_TRUE(load(DataLoaders::loadNamesets, "M Early\n[A]\nM Late\n"));
    EXPECT_EQ(entriesAtFile(LOG_ERROR),
              std::vector<std::string>{at("Error in line 1: name outside any [section]")});
    ASSERT_EQ(namesetCompendium.size(), 1u);
    EXPECT_EQ(namesetCompendium[0]->firstNames[1], std::vector<std::string>{"Late"});
}

TEST_F(NamesetDataTest, CountAndEmptyFiles) {
    EXPECT_EQ(fatalLoading(DataLoaders::loadNamesets, "[A]\nM Bo Bo\n"),
              at("Error in line 2: Incorrect data count, expected 2 elements in line: \"M Bo Bo\""));
    // The failed load had already reached [A], and a set left from it would spoil the check for an
    // empty compendium.
    namesetCompendium.clear();
    ASSERT_TRUE(load(DataLoaders::loadNamesets, "// nothing\n\n"));
    EXPECT_TRUE(namesetCompendium.empty());
}

}  // namespace
