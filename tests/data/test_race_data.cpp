/*
 * Loads races and checks the stored records, the warnings for clamped sizes and the fatal messages
 * for bad columns. A race refers to materials, an anatomy, items and sounds by name, so the
 * fixture first loads the datasets up to the anatomies. The tests then take the Human line of the
 * fixture file as a valid base and change a few columns, so that a failure can be put down to
 * those columns. Results are read from the global raceCompendium and the log.
 */
#include "data/race_data.h"

#include "data/body_data.h"
#include "data/item_data.h"
#include "data/material_data.h"
#include "unit_fixture.h"

namespace {

class RaceDataTest : public UnitDataTest {
protected:
    void SetUp() override {
        UnitDataTest::SetUp();
        loadThroughAnatomies();
        // The base line is kept as raw fields and no race is loaded yet, so tests start with an
        // empty raceCompendium.
        human = fixtureFields(objects("races.xt"), "Human");
    }
    // line() takes its fields by value, so the base line stays unchanged between calls. Column
    // numbers count from 0.
    std::string humanWith(const std::map<int, std::string>& changes) { return line(human, changes); }
    std::vector<std::string> human;
};

TEST_F(RaceDataTest, FixtureLoads) {
    ASSERT_TRUE(DataLoaders::loadRaces(objects("races.xt")));
    ASSERT_EQ(raceCompendium.size(), 2u);
    const RaceData& h = *raceCompendium[0];
    EXPECT_EQ(h.standingHeight, 9);
    EXPECT_EQ(h.material->tag, "WOOD");
    EXPECT_EQ(h.anatomy->tag, "Humanoid");
    EXPECT_EQ(h.fovShape, 1);
    EXPECT_EQ(h.damagePercent[11], 100);
    EXPECT_TRUE(h.turnsToAttacker);
    EXPECT_EQ(h.corpseItem->tag, "Body");
    ASSERT_EQ(h.sounds.size(), 6u);
    EXPECT_EQ(h.sounds[5], nullptr);
    const RaceData& c = *raceCompendium[1];
    // A missing corpse item is accepted here because this race is immune to being stunned;
    // BadColumnsAreFatal shows that Human may not leave it out.
    EXPECT_EQ(c.corpseItem, nullptr);
    EXPECT_TRUE(c.immuneToStun);
    EXPECT_EQ(c.fallTolerance, 1);
}

TEST_F(RaceDataTest, SizeIsClampedWithWarnings) {
    // Sizes run from 1 to 10. Values outside are moved to the nearer bound with a warning, and "-"
    // counts as 0 and so becomes 1. The rows with 1 and 10 show that the bounds themselves pass
    // without a warning.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"0", 1, "below minimum (1), set to 1"},
        {"-", 1, "below minimum (1), set to 1"},
        {"-3", 1, "below minimum (1), set to 1"},
        {"11", 10, "exceeds maximum (10), reduced"},
        {"1", 1, nullptr},
        {"10", 10, nullptr},
    };
    for (const auto& [size, stored, warning] : cases) {
        DataLoaders::clearDatasets();
        loadThroughAnatomies();
        // The log keeps growing over the rows, so the count is taken after the fixture datasets
        // are loaded and the comparison below skips that many entries.
        const size_t before = entriesAt(LOG_WARNING).size();
        ASSERT_TRUE(load(DataLoaders::loadRaces, humanWith({{2, size}})));
        EXPECT_EQ(raceCompendium[0]->size, stored) << size;
        std::vector<std::string> expected;
        // A null warning leaves the expected list empty, so these rows also fail if a needless
        // warning is logged.
        if (warning) expected.push_back(at(std::string("Warning in line 1: Human size ") + warning));
        std::vector<std::string> warnings = entriesAtFile(LOG_WARNING);
        EXPECT_EQ(std::vector<std::string>(warnings.begin() + static_cast<long>(before), warnings.end()),
                  expected)
            << size;
    }
}

TEST_F(RaceDataTest, BadColumnsAreFatal) {
    world.addAbility("Sting", SA_HOLDER_ITEM);
    // Messages repeat the column as written, so a height of "-" is reported as "-" and not as 0.
    // The byte string is split in two because the hex escape would otherwise take the following
    // "A" as one more digit.
    const std::pair<std::map<int, std::string>, std::string> cases[] = {
        // A race of height 0 loaded; its units stood off the map and the battle never ended.
        {{{4, "0"}}, "Human standing height below minimum (1): 0"},
        {{{4, "-"}}, "Human standing height below minimum (1): -"},
        {{{4, "-9"}, {5, "0"}}, "Human standing height below minimum (1): -9"},
        {{{5, "-1"}}, "Human kneeling height below minimum (0): -1"},
        {{{7, "GLASS"}}, "Human specifies unknown material: GLASS"},
        // The file's bytes reached the log as they were.
        {{{7,
           "GL\x01"
           "ASS\xFF"}},
         "Human specifies unknown material: GL\\x01ASS\\xFF"},
        {{{8, "Blob"}}, "Human specifies unknown anatomy: Blob"},
        {{{9, "sq3x3"}}, "Human specifies unknown objectProfileType: sq3x3"},
        {{{10, "90"}}, "Human specifies unknown fovShapeType: 90"},
        {{{34, "-"}}, "Human must specify a corpse/body item since not immune to unconsciousness"},
        {{{34, "Ghost"}}, "Human specifies unknown corpse item (Ghost)"},
        {{{36, "Sting"}}, "Human specifies special ability with trigger incompatible with entities (Sting)"},
        {{{36, "Nope"}}, "Human specifies unknown special ability (Nope)"},
        {{{38, "tap"}}, "Human specifies unknown footstep: tap"},
        {{{43, "scream"}}, "Human specifies unknown death sound: scream"},
        {{{44, "sigh"}}, "Human specifies unknown death sound (female): sigh"},
    };
    for (const auto& [changes, fatal] : cases) {
        // Starting from an empty compendium keeps rows independent; the datasets that races refer
        // to stay loaded.
        raceCompendium.clear();
        EXPECT_EQ(fatalLoading(DataLoaders::loadRaces, humanWith(changes)), at("Error in line 1: " + fatal))
            << fatal;
    }
}

// A "-" tag takes the name, as it does for props. A footstep on a silent race is logged as an
// error, yet the race loads and keeps the sound.
TEST_F(RaceDataTest, TagNameSoundsAndSilentFootstep) {
    world.addSound("tap");
    world.addSound("ow");
    ASSERT_TRUE(load(DataLoaders::loadRaces,
                     humanWith({{0, "-"}, {1, "Husker"}, {37, "1"}, {38, "tap"}, {41, "ow"}})));
    const RaceData& r = *raceCompendium[0];
    EXPECT_EQ(r.tag, "Husker");
    EXPECT_NE(r.footstep, nullptr);
    EXPECT_NE(r.sounds[2], nullptr);
    EXPECT_EQ(r.sounds[3], nullptr);
    EXPECT_EQ(
        entriesAtFile(LOG_ERROR),
        (std::vector<std::string>{at(
            "Error in line 1: Husker specifies footstep but is also silent (sound will never be played)")}));
    // Husker is still loaded but does not clash with Human, so the first line passes and the error
    // falls on the second.
    EXPECT_EQ(fatalLoading(DataLoaders::loadRaces, humanWith({}) + humanWith({})),
              at("Error in line 2: Duplicate tag found: \"Human\""));
}

}  // namespace
