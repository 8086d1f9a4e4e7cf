// The spawning script's unit blocks on a real battle: where an entry's unit stands and faces,
// what it carries, its abilities, traits and AI, the draws of "[SPAWN_ENTITIES]" and the FATAL
// and ERROR lines of bad entries.
#include <gmock/gmock.h>

#include <set>

#include "script_block_fixture.h"
#include "world/settings.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Each expected FATAL entry in the cases below begins with this path, followed by a space and the
// message. Those entries are compared whole, so the text here has to match what the script runner
// logs, character for character.
const std::string kPath = "data/maps/cataclysm_spawning.xt";
// An entry with everything it needs except a place. The trailing space lets a case append [POS],
// [CUBE] or further keys directly. Facing S reads back as f4 in a slot of rotation 180 and on the
// whole map.
const std::string kTrooper = "[ENTITY]Trooper [FACTION]Police [FACING]S ";

// One row of the table run by EntityEntryTest. The two defaulted members at the end let a row that
// expects units and no log lines stop after `expected`.
struct EntryCase {
    const char* name;
    /// Slots (x, y, rotation) holding the area "Yard".
    std::vector<std::array<int, 3>> yards;
    std::string script;
    /// units() afterwards, or the FATAL entry when `fatal` is set.
    std::string expected;
    // Decides how `expected` is read and which half of the test runs. A row with true never has
    // its `errors` compared.
    bool fatal = false;
    // The ERROR entries in full and in order; an empty list demands that none were logged. They
    // begin with "@" where the FATAL texts carry the path.
    std::vector<std::string> errors = {};
};

// gtest finds this overload by argument-dependent lookup and shows the row's name in its output.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the battle set up by ScriptBlockTest with a table row, so the rows share one test body
// while each gets a freshly built fixture.
class EntityEntryTest : public ScriptBlockTest, public ::testing::WithParamInterface<EntryCase> {};

// Areas and the wall are set first, then the script runs once. A FATAL row compares only the
// refusal; any other row must run to its end and then match both the units and the ERROR entries.
TEST_P(EntityEntryTest, PlacesArmsOrRefusesTheEntry) {
    const EntryCase& c = GetParam();
    // Each triple is slot x, slot y and rotation. A slot is ten cells wide, so area position
    // (3,4,0) in slot (1,0) at rotation 180 lands on map cell (13,4,0).
    for (const auto& y : c.yards) place(yard, y[0], y[1], y[2]);
    // The indices run level, y, x. Only the row that puts a unit at (2,2,0) meets this wall: its
    // second copy would stand at (12,2,0) on open floor, so the empty result shows that a failure
    // in the first copy ends the entry for the later ones as well.
    layers[0][2][2] = '#';  // area cell (2,2) of slot (0,0) only
    // A refused script has no units worth describing, so this branch returns before the checks
    // meant for a completed run.
    if (c.fatal) {
        EXPECT_EQ(fatalOfBlocks(c.script), c.expected);
        return;
    }
    // An assertion rather than an expectation: if the script stopped early, the two comparisons
    // after it would only add misleading failures.
    ASSERT_TRUE(runBlocks(c.script));
    // One string covers tag, cell, facing and equipment, so a unit too many, a wrong turn or an
    // item in the wrong slot all show up here.
    EXPECT_EQ(units(), c.expected);
    // Compared even when the row lists nothing, so an unexpected ERROR fails a row whose unit came
    // out right.
    EXPECT_EQ(errors(), c.errors);
}

const std::string kMissing = "ERROR: " + kPath + "2";

// Rotation 180 leaves an area as designed, and facings shift by one step of 2 for each quarter
// turn from there: S gives f4 at 180, f6 at 270, f2 at 90 and f0 at 0. The Brute's position is the
// lowest corner of its footprint. At (3,3) it covers 3 to 4 both ways; in slot (1,1) at rotation 0
// those cells become 16 and 15, so the origin is (15,15), not (16,16).
INSTANTIATE_TEST_SUITE_P(
    Entries, EntityEntryTest,
    ::testing::Values(
        EntryCase{"NoFacing",
                  {{0, 0, 180}},
                  "?Yard\n[ENTITY]Trooper [FACTION]Police [POS](3,3,0)\n",
                  kPath + " references unknown facing in line 2: \"" + kMissing +
                      "\" | cataclysmScriptSpawnEntity()",
                  true},
        EntryCase{"NoEntity",
                  {{0, 0, 180}},
                  "[GLIST_S][FACING]N [FACTION]Police [POS](3,3,0)\n?Yard\n[SPAWN_ENTITIES]1 [GLIST]S\n",
                  kPath + " references unknown entity in line 3: \"ERROR: " + kPath +
                      "3\" | cataclysmScriptSpawnEntity()",
                  true},
        EntryCase{"NoFaction",
                  {{0, 0, 180}},
                  "?Yard\n[ENTITY]Trooper [FACING]N [POS](3,3,0)\n",
                  kPath + " references unknown faction in line 2: \"" + kMissing +
                      "\" | cataclysmScriptSpawnEntity()",
                  true},
        EntryCase{"PosWinsOverCube",
                  {{1, 0, 180}},
                  "?Yard\n" + kTrooper + "[CUBE](6,6,0)-(7,7,0) [POS](3,4,0)\n",
                  "Trooper (13,4,0) f4"},
        EntryCase{"PosWinsOverAnOverriddenCube",
                  {{1, 0, 180}},
                  "[GLIST_SQUAD]" + kTrooper +
                      "[POS](3,4,0)\n?Yard\n[SPAWN_ENTITIES]1 [GLIST]SQUAD [CUBE](6,6,0)-(7,7,0)\n",
                  "Trooper (13,4,0) f4"},
        EntryCase{"OverriddenPosReplacesTheEntrysOwn",
                  {{1, 0, 180}},
                  "[GLIST_SQUAD]" + kTrooper +
                      "[POS](3,4,0)\n?Yard\n[SPAWN_ENTITIES]1 [GLIST]SQUAD [POS](5,6,0) [FACING]E\n",
                  "Trooper (15,6,0) f2"},
        // A two-cell unit covers the cells it covers in the area as designed, however the
        // slot is turned; the facing turns with the slot.
        EntryCase{"TwoCellsRotation0",
                  {{1, 1, 0}},
                  "?Yard\n[ENTITY]Brute [FACTION]Alien [FACING]S [POS](3,3,0)\n",
                  "Brute (15,15,0) f0"},
        EntryCase{"TwoCellsRotation90",
                  {{1, 1, 90}},
                  "?Yard\n[ENTITY]Brute [FACTION]Alien [FACING]S [POS](3,3,0)\n",
                  "Brute (13,15,0) f2"},
        EntryCase{"TwoCellsRotation180",
                  {{1, 1, 180}},
                  "?Yard\n[ENTITY]Brute [FACTION]Alien [FACING]S [POS](3,3,0)\n",
                  "Brute (13,13,0) f4"},
        EntryCase{"TwoCellsRotation270",
                  {{1, 1, 270}},
                  "?Yard\n[ENTITY]Brute [FACTION]Alien [FACING]S [POS](3,3,0)\n",
                  "Brute (15,13,0) f6"},
        // The whole map has no turn: its units used to be moved and turned by slot (0,0)'s.
        EntryCase{"WholeMapTwoCellsUnderATurnedFirstSlot",
                  {{0, 0, 0}},
                  "~MAP\n[ENTITY]Brute [FACTION]Alien [FACING]S [POS](13,13,0)\n",
                  "Brute (13,13,0) f4"},
        EntryCase{"WholeMapTwoCellsUnderAQuarterTurnedFirstSlot",
                  {{0, 0, 90}},
                  "~MAP\n[ENTITY]Brute [FACTION]Alien [FACING]E [POS](13,13,0)\n",
                  "Brute (13,13,0) f2"},
        EntryCase{"InvalidPosInTheFirstCopyStopsTheEntry",
                  {{0, 0, 180}, {1, 0, 180}},
                  "?Yard\n" + kTrooper + "[POS](2,2,0)\n",
                  "",
                  false,
                  {"@ indicates invalid position for entity in line 2 | cataclysmScriptSpawnEntity()"}},
        EntryCase{"ListItemGoesToThePrimaryHand",
                  {{0, 0, 180}},
                  "?Yard\n[ITEM_ADD]Knife\n" + kTrooper + "[POS](1,1,0) [ITEM][LIST]\n",
                  "Trooper (1,1,0) f4 RightHand=Knife"},
        EntryCase{"ListItemGoesToTheNamedSlot",
                  {{0, 0, 180}},
                  "?Yard\n[ITEM_ADD]Rifle|AUTO\n" + kTrooper +
                      "[POS](1,1,0) [ITEM][LIST]Belt [ITEM]Knife|NONE|LeftHand\n",
                  "Trooper (1,1,0) f4 Belt=Rifle LeftHand=Knife"},
        EntryCase{
            "ListItemIntoASlotTheUnitLacks",
            {{0, 0, 180}},
            "?Yard\n[ITEM_ADD]Knife\n[ENTITY]Brute [FACTION]Alien [FACING]N [POS](4,4,0) [ITEM][LIST]Belt\n",
            kPath + " tries to equip a random item to an entity (Brute) without the specified slot (Belt) in "
                    "line 3 | cataclysmScriptSpawnEntity()",
            true},
        EntryCase{"ListItemWithAnEmptyList",
                  {{0, 0, 180}},
                  "?Yard\n" + kTrooper + "[POS](1,1,0) [ITEM][LIST]\n",
                  kPath + " requests entity use a [LIST] item, but list is empty at line 2 | "
                          "cataclysmScriptSpawnEntity()",
                  true},
        // Used to draw from a list emptied by an earlier line: read past the list's end.
        EntryCase{
            "GlobalListItemFromAnEmptiedList",
            {{0, 0, 180}},
            "[GLIST_KIT]Knife\n?Yard\n[CUBE_ADD](0,0,0)-(9,9,0)\n[SPAWN_ITEMS]3 [GLIST]KIT [REMOVE]1\n" +
                kTrooper + "[POS](1,1,0) [ITEM][GLIST_KIT]\n",
            kPath + " requests entity use a global list item, but list is empty at line 5: \"KIT\" | "
                    "cataclysmScriptSpawnEntity()",
            true},
        EntryCase{
            "ItemTripleWithOneBar",
            {{0, 0, 180}},
            "?Yard\n" + kTrooper + "[POS](1,1,0) [ITEM]Knife|Belt\n",
            kPath +
                " contains incorrect item syntax in line 2: \"Knife|Belt\" | cataclysmScriptSpawnEntity()",
            true},
        EntryCase{
            "WrongHolderKindAndUnknownNamesAreErrorsTheUnitKept",
            {{0, 0, 180}},
            "?Yard\n" + kTrooper + "[POS](1,1,0) [SA]Sprint|Crumble|Fly [TRAIT]Bogus|Tough\n",
            "Trooper (1,1,0) f4",
            false,
            {"@ specifies special ability with trigger incompatible with entities in line 2: \"Crumble\" | "
             "cataclysmScriptSpawnEntity()",
             "@ references unknown special ability in line 2: \"Fly\" | cataclysmScriptSpawnEntity()",
             "@ references unknown trait in line 2: \"Bogus\" | cataclysmScriptSpawnEntity()"}},
        // Used to be taken as it came, for the unit to walk towards.
        EntryCase{"GoalBeyondTheMap",
                  {{0, 0, 180}},
                  "?Yard\n" + kTrooper + "[POS](1,1,0) [GOAL](5,100000,0)\n",
                  kPath + " places a [GOAL] outside the map in line 2: \"(5,100000,0)\" | "
                          "cataclysmScriptSpawnEntity()",
                  true},
        EntryCase{"UnknownAIType",
                  {{0, 0, 180}},
                  "?Yard\n" + kTrooper + "[POS](1,1,0) [AI]LAZY\n",
                  kPath + " specifies unknown AI type in line 2: \"LAZY\" | cataclysmScriptSpawnEntity()",
                  true},
        EntryCase{
            "UnknownKey",
            {{0, 0, 180}},
            "?Yard\n" + kTrooper + "[POS](1,1,0) [HAT]red\n",
            kPath +
                " contains unrecognized script command in line 2: \"[HAT]\" | cataclysmScriptSpawnEntity()",
            true},
        EntryCase{"NeitherPosNorCube",
                  {{0, 0, 180}},
                  "?Yard\n" + kTrooper + "\n",
                  kPath + " contains neither pos nor cube in line 2 | cataclysmScriptSpawnEntity()",
                  true},
        // Used to give no defined count: a count that is no number ends the script.
        EntryCase{"CountThatIsNoNumber",
                  {{0, 0, 180}},
                  "?Yard\n[SPAWN_ENTITIES]many\n",
                  kPath + " contains undecipherable script command in line 2: \"[SPAWN_ENTITIES]many\" | "
                          "cataclysmScriptSpawnEntities()",
                  true},
        EntryCase{"RemoveThatIsNoNumber",
                  {{0, 0, 180}},
                  "?Yard\n[SPAWN_ENTITIES]1 [REMOVE]all\n",
                  kPath + " contains undecipherable script command in line 2: \"[REMOVE]all\" | "
                          "cataclysmScriptSpawnEntities()",
                  true}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// The item is drawn once for the entry and then given to the unit in each copy of the area. The
// test relies on the unit list holding the two copies of an entry side by side, in script order.
TEST_F(ScriptBlockTest, AListItemDrawsOncePerEntrySoBothCopiesOfAnAreaGetTheSameItem) {
    place(yard, 0, 0);
    place(yard, 1, 1);
    std::string script = "?Yard\n[ITEM_ADD]Knife\n[ITEM_ADD]Flare\n[ITEM_ADD]Medkit\n[ITEM_ADD]Rope\n";
    // Every entry asks for two draws, one for the primary hand and one for the belt, which gives
    // sixteen draws from four items over the eight entries.
    for (int i = 0; i < 8; ++i) script += kTrooper + "[CUBE](0,0,0)-(9,9,0) [ITEM][LIST] [ITEM][LIST]Belt\n";
    ASSERT_TRUE(runBlocks(script));
    const std::vector<Entity*> all = unitList();
    // Eight entries times two copies. The loop below reads all[i + 1], so an odd or short list has
    // to stop the test here.
    ASSERT_EQ(all.size(), 16u);
    std::set<std::string> seen;
    // Steps by two so that i is the unit in one copy and i + 1 its twin from the same entry; i / 2
    // is then the entry's number.
    for (size_t i = 0; i < all.size(); i += 2) {
        // Both units need exactly two items before either list is indexed with k.
        ASSERT_EQ(all[i]->getItems().size(), 2u);
        ASSERT_EQ(all[i + 1]->getItems().size(), 2u);
        for (size_t k = 0; k < 2; ++k) {
            const Item* first = all[i]->getItems()[k].get();
            const Item* second = all[i + 1]->getItems()[k].get();
            // Compares the shared item definitions by address: the twins carry separate items of
            // the same type.
            EXPECT_EQ(first->getData(), second->getData()) << "entry " << i / 2;
            EXPECT_EQ(first->getSlot(), second->getSlot());
            seen.insert(first->getData()->tag);
        }
    }
    // Guards against a draw that ignores chance and takes the same item each time, which would
    // satisfy all the pair checks above. With four items and sixteen even draws, getting one type
    // throughout is practically impossible.
    EXPECT_GT(seen.size(), 1u) << "the draws are not all the same";
}

// The current leader is whichever [LEADER] entry was placed last, and a new area line does not
// reset it. An entry with both keys first follows the old leader and then becomes the new one.
TEST_F(ScriptBlockTest, FollowersFollowTheLastLeaderAcrossAreasAndNoAISetsNone) {
    const int shed = area("Shed");
    place(yard, 0, 0);
    place(shed, 1, 0);
    // Units 0 to 2 come from Yard and units 3 and 4 from Shed, in script order. Unit 0 asks to
    // follow before any leader exists, and unit 3 both follows and leads.
    const std::string script = "?Yard\n" + kTrooper + "[POS](1,1,0) [FOLLOWER]1\n" + kTrooper +
                               "[POS](2,1,0) [LEADER]1\n" + kTrooper + "[POS](3,1,0) [FOLLOWER]1\n?Shed\n" +
                               kTrooper +
                               "[POS](1,1,0) [FOLLOWER]1 [LEADER]1 [GOAL](5,5,0) [WANDER](0,0,0)-(9,9,0)\n" +
                               kTrooper + "[POS](2,1,0) [FOLLOWER]1 [WANDER]MAP\n";
    ASSERT_TRUE(runBlocks(script));
    std::vector<Entity*> u = unitList();
    // The checks below index the list up to 4 and tie each number to a script entry, so all five
    // units must have been placed.
    ASSERT_EQ(u.size(), 5u);
    // A follower with no leader before it is still placed, with a null target; the leader that
    // comes later is not assigned to it afterwards.
    EXPECT_TRUE(u[0]->getAI()->getFollowTarget().isNull());
    EXPECT_EQ(u[2]->getAI()->getFollowTarget(), u[1]->getHandle());
    // Unit 3 stands in the other area and still follows the leader from Yard, not itself, although
    // its own entry carries [LEADER] too.
    EXPECT_EQ(u[3]->getAI()->getFollowTarget(), u[1]->getHandle());
    // Unit 3 has replaced unit 1 as leader by the time this entry is read.
    EXPECT_EQ(u[4]->getAI()->getFollowTarget(), u[3]->getHandle());
    // Goals are area coordinates and are moved with the slot: (5,5,0) in slot (1,0) becomes
    // (15,5,0). The wander cube's corners move by the same ten cells.
    EXPECT_EQ(toString(u[3]->getAI()->getAssignedGoal()), "(15,5,0)");
    EXPECT_EQ(toString(u[3]->getAI()->getGoalArea().min), "(10,0,0)");
    EXPECT_EQ(toString(u[3]->getAI()->getGoalArea().max), "(19,9,0)");
    // MAP in place of a cube gives the whole map, here up to its last cell, rather than the bounds
    // of the area.
    EXPECT_EQ(toString(u[4]->getAI()->getGoalArea().max), "(59,59,3)");
}

// The same kind of leader and follower pair as above, but with AI switched off before the script
// runs, so the second unit must end up without a target.
TEST_F(ScriptBlockTest, NoAIGivesNoLeaderAndNoFollowTarget) {
    place(yard, 0, 0);
    noAI = true;
    ASSERT_TRUE(runBlocks("?Yard\n" + kTrooper + "[POS](1,1,0) [LEADER]1\n" + kTrooper +
                          "[POS](2,1,0) [FOLLOWER]1\n"));
    // Makes sure the loop has units to look at; with an empty list it would pass without checking
    // anything.
    ASSERT_EQ(unitList().size(), 2u);
    for (const Entity* unit : unitList()) {
        // A unit may have no AI object at all in this mode. That is accepted, and one that does
        // exist must have no target.
        if (const EntityAI* ai = unit->getAI()) {
            EXPECT_TRUE(ai->getFollowTarget().isNull());
        }
    }
}

// A negative count is a random one: -3 means any number from 0 to 3, both ends included. Forty
// seeds are tried so that each of the four results turns up.
TEST_F(ScriptBlockTest, ANegativeSpawnCountDrawsFromZeroToItsSize) {
    std::set<size_t> counts;
    for (int seed = 1; seed <= 40; ++seed) {
        // Seeding before each run makes the set of results the same on every execution of the
        // test.
        randomGen.seed(seed);
        // Counted per run as a difference, so units left by earlier seeds do not matter. Even if
        // all of them stayed, forty runs add at most 120 units to a cube of 400 cells.
        const size_t before = unitList().size();
        ASSERT_TRUE(
            runBlocks("~MAP\n[ENTITY_ADD]Trooper [FACTION]Police [FACING]N [CUBE](0,0,0)-(19,19,0)\n"
                      "[SPAWN_ENTITIES]-3\n"));
        counts.insert(unitList().size() - before);
    }
    // Equality checks both directions: no count outside 0 to 3, and none of the four missing.
    EXPECT_EQ(counts, (std::set<size_t>{0, 1, 2, 3}));
    EXPECT_THAT(errors(), IsEmpty());
}

// A count past 100 used to stop at the hundredth unit without a word.
TEST_F(ScriptBlockTest, SpawnEntitiesSpawnsEveryUnitItsCountAsksPastAHundred) {
    // The cube offers 400 cells for 150 units, so lack of room cannot be the reason for a lower
    // number.
    const size_t before = unitList().size();
    ASSERT_TRUE(
        runBlocks("~MAP\n[ENTITY_ADD]Trooper [FACTION]Police [FACING]N [CUBE](0,0,0)-(19,19,0)\n"
                  "[SPAWN_ENTITIES]150\n"));
    EXPECT_EQ(unitList().size() - before, 150u);
    EXPECT_THAT(errors(), IsEmpty());
}

// With [REMOVE]1 a drawn entry leaves the list, so the count is limited by the entries that
// remain. Running out is not an error.
TEST_F(ScriptBlockTest, RemoveDrawsWithoutReplacementAndEmptiesTheTargetsList) {
    place(yard, 0, 0);
    // Five from a list of two: two; the line leaves the target's list empty for the next.
    ASSERT_TRUE(
        runBlocks("?Yard\n[ENTITY_ADD]Trooper [FACTION]Police [FACING]N [POS](1,1,0)\n"
                  "[ENTITY_ADD]Brute [FACTION]Alien [FACING]N [POS](4,4,0)\n"
                  "[SPAWN_ENTITIES]5 [REMOVE]1\n"
                  "[SPAWN_ENTITIES]5\n"));
    // The first line uses up both entries and the second finds nothing to draw, so its request for
    // five adds no unit.
    EXPECT_EQ(unitList().size(), 2u);
    EXPECT_THAT(errors(), IsEmpty());
}

// With [REMOVE]-1 entries are drawn without replacement only within the line. Each line asks for
// three, gets the two entries once each and leaves the list whole for the next. The listed units
// have no place of their own; the cube on the spawning line supplies it.
TEST_F(ScriptBlockTest, RemoveMinusOneGivesTheGlobalListBackAfterTheLine) {
    place(yard, 0, 0);
    ASSERT_TRUE(
        runBlocks("[GLIST_SQUAD][ENTITY]Trooper [FACTION]Police [FACING]N\n"
                  "[GLIST_SQUAD][ENTITY]Brute [FACTION]Alien [FACING]N\n"
                  "?Yard\n[SPAWN_ENTITIES]3 [GLIST]SQUAD [REMOVE]-1 [CUBE](0,0,0)-(9,9,0)\n"
                  "[SPAWN_ENTITIES]3 [GLIST]SQUAD [REMOVE]-1 [CUBE](0,0,0)-(9,9,0)\n"));
    // A multiset keeps the number of each tag and ignores the order, which depends on the draw. If
    // the first line had kept its removals, only one of each would be here.
    std::multiset<std::string> tags;
    for (Entity* unit : unitList()) tags.insert(unit->getData()->tag);
    EXPECT_EQ(tags, (std::multiset<std::string>{"Brute", "Brute", "Trooper", "Trooper"}));
    EXPECT_THAT(errors(), IsEmpty());
}

}  // namespace
