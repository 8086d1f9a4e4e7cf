// The Cataclysm scenario file: each key's setting, the FATAL entries naming the file and line,
// the font set, the hour, and settings kept from one game to the next.

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "battle_fixture.h"
#include "battlescape/scenario_settings.h"
#include "toolkit/random.h"
#include "world/scorekeeper.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// The tests write a scenario text to the data folder, set up a small Cataclysm battle from it, and
// check the global settings it filled or the FATAL entry it ended in. Texts meant to load go
// through load, and those meant to fail go through fatalFrom, whose result is compared with an
// entry built by fatal. Both add the required sections that a text lacks, so a test can name just
// the keys it is about. The settings are global and carry over from one battle to the next, so
// tests with several cases reset them in between.
class ScenarioFileTest : public BattleLayerTest {
protected:
    void SetUp() override {
        BattleLayerTest::SetUp();
        // This mode is the one that reads the scenario file, so it must be set before any battle
        // is set up.
        gameMode = GAME_CATACLYSM;
        path = dataFolder + "/maps/cataclysm_scenario.xt";
    }

    /// The text with the sections every scenario must hold added at its end where it lacks them.
    static std::string whole(const std::string& text) {
        // The sections go at the end so that the line numbers of the text itself do not shift. The
        // text must therefore end in a line break, or the first added section would join its last
        // line.
        return text + (text.find("[BRIEF]") == std::string::npos ? "[BRIEF]\"Hold the ground.\"\n" : "") +
               (text.find("[SUCCESS_TRIGGER]") == std::string::npos ? "[SUCCESS_TRIGGER]ALIENS_DEAD\n" : "");
    }
    /// Sets up a small Cataclysm battle from the scenario text (made whole).
    bool load(const std::string& text) {
        data.write("maps/cataclysm_scenario.xt", whole(text));
        // The map is as small as it can be, since the tests look at the settings and not at the
        // ground.
        return setUpBattle(Pos3D(4, 4, 1));
    }
    /// The FATAL entry the scenario text ends in ("" when it loads).
    std::string fatalFrom(const std::string& text, bool makeWhole = true) {
        data.write("maps/cataclysm_scenario.xt", makeWhole ? whole(text) : text);
        newBattle();
        // The battle is initialized directly, because the logged entry matters here and not the
        // result.
        return fatalOf([&] { game().initialize(4, 4, 1); });
    }
    // The text must bring its own leading blank, as it is joined straight to the path. Entries
    // from another source than BS::initialize() have to be written out in full.
    std::string fatal(const std::string& text) const { return path + text + " | BS::initialize()"; }

    // The full path as the log entries name it; data.write takes the same file relative to the
    // data folder.
    std::string path;
};

TEST_F(ScenarioFileTest, EveryKeySetsItsSetting) {
    ASSERT_TRUE(
        load("[MOD]Night_Shift\n"
             "[MODDER]Ivo [VERSION]ignored\n"
             "[VERSION]2b\n"
             "[BRIEF]\"Hold the depot until dawn.\"\n"
             "[SUCCESS_TEXT]Held [FAILURE_TEXT]ignored\n"
             "[FAILURE_TEXT]Lost\n"
             "[TIME]DAY\n"
             "[ROAD_CHANCE_1]100\n[ROAD_CHANCE_2]75\n[ROAD_CHANCE_3]-5\n"
             "[3X3_CHANCE_0]1\n[3X3_CHANCE_1]2\n[3X3_CHANCE_2]3\n[3X3_CHANCE_3]4\n[3X3_CHANCE_4]+5\n"
             "[EVAC_A_TURN]6\n[EVAC_B_TURN]12\n[NUKE]9\n"
             "[IGNORE_MORALE_VANGUARD]1\n[IGNORE_MORALE_ALIENS]0\n"
             "[LOG_MESSAGE]3 [FLASH_NOTICE]1 [TEXT]Reinforcements_inbound\n"
             "[LOG_MESSAGE]4 [TEXT]Quiet [FLASH_NOTICE]0\n"
             "[SUCCESS_TRIGGER]ALIENS_DEAD\n"
             "[SCORE]\"Soldiers Survived\" [MULTIPLIER]250\n"
             "[SCORE]\"Shots Fired\"\n"
             "[FONT]Large\n"));
    EXPECT_EQ(scenarioModName, "Night_Shift");
    EXPECT_EQ(scenarioModder, "Ivo");
    EXPECT_EQ(scenarioVersion, "2b");
    EXPECT_EQ(scenarioBrief, "Hold the depot until dawn.") << "a quoted run is one token";
    EXPECT_EQ(scenarioSuccessText, "Held");
    EXPECT_EQ(scenarioFailureText, "Lost");
    EXPECT_EQ(battle().getHourOfDay(), 12);
    // A chance may be negative or carry a plus sign: the -5 here and the +5 among the 3X3 chances
    // are both taken as written.
    EXPECT_EQ(roadChances, (std::array<int32_t, 3>{100, 75, -5}));
    EXPECT_EQ(chances3X3, (std::array<int32_t, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(evacATurn, 6);
    EXPECT_EQ(evacBTurn, 12);
    EXPECT_EQ(nukeTurn, 9);
    EXPECT_TRUE(ignoreMoralePlayer);
    EXPECT_FALSE(ignoreMoraleAliens);
    EXPECT_TRUE(battle().getFaction(0)->ignoresMorale()) << "the set-up's factions read the flags";
    // The second message gives its text before its flag, so the keys after the first may come in
    // either order.
    ASSERT_EQ(scenarioMessages.size(), 2u);
    EXPECT_EQ(scenarioMessages[0].round, 3);
    EXPECT_TRUE(scenarioMessages[0].flash);
    EXPECT_EQ(scenarioMessages[0].text, "Reinforcements_inbound");
    EXPECT_EQ(scenarioMessages[1].round, 4);
    EXPECT_FALSE(scenarioMessages[1].flash);
    // The four places follow the order aliens dead, item used, prop manipulated, evacuation.
    EXPECT_EQ(successTriggers, (std::array<bool, 4>{true, false, false, false}));
    EXPECT_EQ(scenarioFont, "Large");
    EXPECT_EQ(hooks.fontSet, "Large");
    EXPECT_THAT(entriesAt(LOG_INFO), Contains("...Cataclysm settings loaded | BS::initialize()"));
}

TEST_F(ScenarioFileTest, ScoresAreSwitchedOnAndConfigured) {
    // The name is given an underscore so that the file can use it without quotes; a score is
    // looked up by the name it has at that moment.
    scoreNames[SCORE_SOLDIERS_SURVIVED] = "Soldiers_Survived";
    addRecord(traitCompendium, "Guard");
    // The same three settings in three orders, which must all give the same result.
    const char* const orders[] = {
        "[MULTIPLIER]7 [NAME]Guards_Killed [TRAIT]Guard",
        "[NAME]Guards_Killed [TRAIT]Guard [MULTIPLIER]7",
        "[TRAIT]Guard [MULTIPLIER]7 [NAME]Guards_Killed",
    };
    for (const char* order : orders) {
        SCOPED_TRACE(order);
        ASSERT_TRUE(load(std::string("[SCORE]DYNAMIC_KILLED_0 ") + order +
                         "\n[SCORE]Soldiers_Survived [ANY]250\n[SCORE]\"Shots Fired\"\n"));
        EXPECT_EQ(scoreNames[SCORE_DYNAMIC_KILLED], "Guards_Killed");
        EXPECT_EQ(scoreMultipliers[SCORE_DYNAMIC_KILLED], 7);
        EXPECT_EQ(scoreTraitTags[3][0], "Guard");
        EXPECT_EQ(scoreMultipliers[SCORE_SOLDIERS_SURVIVED], 250) << "a fixed score's key is not read";
        // Each score is checked, so one that was switched on without being named in the file would
        // be caught as well.
        for (int id = 0; id < kScoreCount; ++id)
            EXPECT_EQ(scoreEnabled[id][GAME_CATACLYSM],
                      id == SCORE_DYNAMIC_KILLED || id == SCORE_SOLDIERS_SURVIVED || id == SCORE_SHOTS_FIRED)
                << id;
    }
}

// A number without a digit at its start used to be read as 0 (or whatever followed a sign).
TEST_F(ScenarioFileTest, ANumberThatIsNoNumberIsFatal) {
    const struct {
        const char* text;
        const char* value;
    } cases[] = {
        {"[NUKE]x5", "x5"},
        {"[ROAD_CHANCE_2]-", "-"},
        {"[IGNORE_MORALE_ALIENS]yes", "yes"},
        {"[LOG_MESSAGE]three [FLASH_NOTICE]1 [TEXT]a", "three"},
        {"[LOG_MESSAGE]3 [FLASH_NOTICE]on [TEXT]a", "on"},
        {"[SCORE]DYNAMIC_DEATH_2 [NAME]a [TRAIT]b [MULTIPLIER]+x", "+x"},
        {"[SCORE]\"Soldiers KIA\" [MULTIPLIER]ten", "ten"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fatalFrom(std::string("// the second line\n") + c.text + "\n"),
                  fatal(std::string(" syntax error in line 2: expected a number, not \"") + c.value + "\""));
    }
}

// A number past the 32-bit range used to be read as 0: the second transport came in round 0.
TEST_F(ScenarioFileTest, NumbersPastThirtyTwoBitsAreFatal) {
    // The values fail in different ways if cut to 32 bits: 4294967296 is 2^32 and would turn into
    // 0, -2147483649 is one below the lowest value, and 18446744073709551616 is 2^64 and does not
    // fit 64 bits either.
    const struct {
        const char* text;
        const char* value;
    } cases[] = {
        {"[EVAC_B_TURN]99999999999", "99999999999"},
        {"[ROAD_CHANCE_1]-2147483649", "-2147483649"},
        {"[LOG_MESSAGE]4294967296 [FLASH_NOTICE]1 [TEXT]a", "4294967296"},
        {"[SCORE]\"Soldiers KIA\" [MULTIPLIER]99999999999", "99999999999"},
        {"[SCORE]DYNAMIC_DEATH_2 [NAME]a [TRAIT]b [MULTIPLIER]18446744073709551616", "18446744073709551616"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(
            fatalFrom(std::string("// the second line\n") + c.text + "\n"),
            fatal(std::string(
                      " syntax error in line 2: expected a number from -2147483648 to 2147483647, not \"") +
                  c.value + "\""));
    }
    // The cases above may have left settings behind. The road chance of 100 below is needed
    // because an evacuation turn is refused without a certain road.
    resetScenarioSettings();
    EXPECT_EQ(fatalFrom("[ROAD_CHANCE_1]100\n[EVAC_B_TURN]2147483647\n"
                        "[SCORE]\"Soldiers KIA\" [MULTIPLIER]-2147483648\n"),
              "")
        << "the ends of the range";
}

TEST_F(ScenarioFileTest, ErrorsAreFatalWithTheFileAndLine) {
    // The idol is an item and not a prop, so the case that asks for a prop of that name must fail
    // although a record with the tag exists.
    addRecord(itemCompendium, "Idol");
    // The last two cases give the evacuation turn and the road chance in opposite orders with the
    // same result. That rule looks at the settings of the whole file, so its entry names no line.
    const struct {
        const char* text;
        std::string entry;
    } cases[] = {
        {"\n// two lines before\n[WHAT]1 x",
         fatal(" contains unrecognized script command beginning line 3: \"[WHAT]1\"")},
        {"[mod]lower", fatal(" contains unrecognized script command beginning line 1: \"[mod]lower\"")},
        // Used to name the spawning script.
        {"[MOD]",
         path + " contains undecipherable script command in line 1: \"[MOD]\" | cataclysmBreakScriptVar()"},
        // Used to copy the bytes into the entry as they came.
        {"[WH\x01T\xff]1",
         fatal(" contains unrecognized script command beginning line 1: \"[WH\\x01T\\xFF]1\"")},
        {"[LOG_MESSAGE]3 [TEXT]a",
         fatal(" syntax error in line 1: expected 3 commands [LOG_MESSAGE], [FLASH_NOTICE], [TEXT]")},
        {"[LOG_MESSAGE]3 [FLASH]1 [TEXT]a",
         fatal(" contains unrecognized script command in line 1: \"[FLASH]\"")},
        {"[SUCCESS_TRIGGER]WIN", fatal(" contains unrecognized success trigger in line 1: \"WIN\"")},
        {"[SUCCESS_TRIGGER]USE_ITEM", fatal(" missing trigger [CONDITION] in line 1: \"USE_ITEM\"")},
        {"[SUCCESS_TRIGGER]USE_ITEM [CONDITION]Statue",
         fatal(" specifies non-existent item for [SUCCESS_TRIGGER] in line 1: \"Statue\"")},
        {"[SUCCESS_TRIGGER]MANIPULATE_PROP [C]Idol",
         fatal(" specifies non-existent prop for [SUCCESS_TRIGGER] in line 1: \"Idol\"")},
        {"[SCORE]Nothing", fatal(" contains unrecognized score item in line 1: \"Nothing\"")},
        {"[SCORE]\"Soldiers KIA\"", fatal(" missing score [MULTIPLIER] in line 1: \"Soldiers KIA\"")},
        {"[SCORE]DYNAMIC_SURVIVED_0 [MULTIPLIER]5 [NAME]Pets",
         fatal(" syntax error in line 1: expected 3 commands [MULTIPLIER], [NAME], [TRAIT]")},
        {"[SCORE]DYNAMIC_SURVIVED_0 [MULTIPLIER]5 [NAME]Pets [KIND]x",
         fatal(" contains unrecognized script command in line 1: \"[KIND]\"")},
        {"[EVAC_B_TURN]12\n[ROAD_CHANCE_1]99",
         fatal(" must require at least one road (\"[ROAD_CHANCE_1]100\") to use non-zero "
               "EVAC_A_TURN/EVAC_B_TURN "
               "values")},
        {"[ROAD_CHANCE_1]99\n[EVAC_A_TURN]1",
         fatal(" must require at least one road (\"[ROAD_CHANCE_1]100\") to use non-zero "
               "EVAC_A_TURN/EVAC_B_TURN "
               "values")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Without the reset a road chance or evacuation turn from one case would still stand in
        // the next and could change which error it ends in.
        resetScenarioSettings();
        EXPECT_EQ(fatalFrom(std::string(c.text) + "\n"), c.entry);
    }
    // The tags found are kept.
    resetScenarioSettings();
    successTriggers.fill(false);  // a case above that reached the end read the trigger made up for it
    // Now that a prop record exists too, both conditions can be met.
    addRecord(propCompendium, "Altar");
    ASSERT_TRUE(
        load("[SUCCESS_TRIGGER]USE_ITEM [CONDITION]Idol\n[SUCCESS_TRIGGER]MANIPULATE_PROP [X]Altar\n"
             "[SUCCESS_TRIGGER]EVACUATE [CONDITION]ignored [MORE]too\n"));
    EXPECT_EQ(successItemTag, "Idol");
    EXPECT_EQ(successPropTag, "Altar");
    // The text has triggers of its own, so none is added to it and the first place stays false.
    EXPECT_EQ(successTriggers, (std::array<bool, 4>{false, true, true, true}));
    // An evacuation with the default roads is accepted.
    EXPECT_TRUE(load("[EVAC_B_TURN]12\n"));
}

// The five 3X3 chances were summed in an int for the layout's draw: 2^31 - 1 beside a chance of
// 1 overflowed. Their positive sum past what a draw takes is refused at the line that passes it.
TEST_F(ScenarioFileTest, ThreeByThreeChancesSummingPastADrawAreRefused) {
    const std::string past = " syntax error in line ";
    const std::string sum = ": the [3X3_CHANCE_n] values sum past 2147483520: ";
    // Only positive chances count towards the sum. In the second case adding all three values
    // would give 1852516352, within the limit, yet it is refused because the two positive ones
    // make 4000000000. In the third, 2000000000 + 147483520 is exactly 2147483520 and passes.
    const struct {
        const char* text;
        std::string entry;
    } cases[] = {
        {"[3X3_CHANCE_0]2147483647", fatal(past + "1" + sum + "\"[3X3_CHANCE_0]2147483647\"")},
        {"[3X3_CHANCE_0]2000000000\n[3X3_CHANCE_1]-2147483648\n[3X3_CHANCE_4]2000000000",
         fatal(past + "3" + sum + "\"[3X3_CHANCE_4]2000000000\"")},
        {"[3X3_CHANCE_0]2000000000\n[3X3_CHANCE_4]147483520", ""},
        {"[3X3_CHANCE_1]-2147483648\n[3X3_CHANCE_2]0\n[3X3_CHANCE_3]-1", ""},
        {"[3X3_CHANCE_2]x", fatal(past + "1: expected a number, not \"x\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Chances stay from one game to the next, so each case has to start from the defaults for
        // its sum to be its own.
        resetScenarioSettings();
        EXPECT_EQ(fatalFrom(std::string(c.text) + "\n"), c.entry);
    }
}

TEST_F(ScenarioFileTest, AnUnreadableFileFailsTheSetUp) {
    std::filesystem::remove(path);
    // With no callback on the log, the set-up has to report the failure through its result, which
    // is checked below beside the entry.
    JLog::setCallback(nullptr);
    newBattle();
    EXPECT_FALSE(game().initialize(4, 4, 1));
    EXPECT_THAT(entriesAt(LOG_FATAL), ElementsAre("Unable to open " + path + " | BS::initialize()"));
}

TEST_F(ScenarioFileTest, ARenamedScoreIsFoundByItsNewNameOnly) {
    addRecord(traitCompendium, "Guard");
    // The first line renames the score and the second finds it under the new name, so both lines
    // configure the same score.
    ASSERT_TRUE(
        load("[SCORE]DYNAMIC_KILLED_3 [NAME]Guards [MULTIPLIER]2 [TRAIT]Guard\n"
             "[SCORE]Guards [MULTIPLIER]5 [NAME]Guards [TRAIT]Guard\n"));
    EXPECT_EQ(scoreMultipliers[SCORE_DYNAMIC_KILLED + 3], 5) << "a later line overwrites";
    // Once renamed, the score no longer answers to its default name within the same file, and the
    // entry names the second line for it.
    EXPECT_EQ(fatalFrom("[SCORE]DYNAMIC_KILLED_3 [NAME]Guards [MULTIPLIER]2 [TRAIT]Guard\n"
                        "[SCORE]DYNAMIC_KILLED_3 [MULTIPLIER]5 [NAME]Other [TRAIT]Guard\n"),
              fatal(" contains unrecognized score item in line 2: \"DYNAMIC_KILLED_3\""));
    // The next set-up gives the default name back.
    EXPECT_TRUE(load("[SCORE]DYNAMIC_KILLED_3 [NAME]Again [MULTIPLIER]1 [TRAIT]Guard\n"));
}

TEST_F(ScenarioFileTest, TheHourOfAnyOtherTimeIsDrawn) {
    // The two known words are matched in capitals alone: "day" is treated like any unknown word,
    // and the hour is drawn from midnight and noon.
    const struct {
        const char* time;
        std::set<int> hours;
    } cases[] = {{"DAY", {12}}, {"NIGHT", {0}}, {"day", {0, 12}}, {"DUSK", {0, 12}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        std::set<int> hours;
        for (int seed = 1; seed <= 16; ++seed) {
            // The hour is drawn during the set-up, so the seed has to be set before each load. The
            // seeds are the same in each run, so the result does not vary between runs.
            randomGen.seed(seed);
            ASSERT_TRUE(load(std::string("[TIME]") + c.time + "\n"));
            hours.insert(battle().getHourOfDay());
        }
        EXPECT_EQ(hours, c.hours);
    }
    // Without "[TIME]" the Cataclysm night stands.
    ASSERT_TRUE(load("[MOD]x\n"));
    EXPECT_EQ(battle().getHourOfDay(), 0);
}

TEST_F(ScenarioFileTest, TheFontSetSwitchesInTheRunsFirstBattleOnly) {
    // An unknown set is an ERROR; the lines after it are read.
    ASSERT_TRUE(load("\n[FONT]Tiny\n[MOD]After\n"));
    EXPECT_THAT(entriesAt(LOG_ERROR),
                ElementsAre(path + " syntax error in line 2: font set not found (Tiny) | BS::initialize()"));
    // The line after the unknown font was still read, so this error does not end the reading as a
    // FATAL one does.
    EXPECT_EQ(scenarioModName, "After");
    // The setting keeps the unknown name as written, while the set in use stays what it was.
    EXPECT_EQ(scenarioFont, "Tiny");
    EXPECT_EQ(hooks.fontSet, "Standard");

    hooks.calls.clear();
    ASSERT_TRUE(load("[FONT]Standard\n"));
    EXPECT_THAT(hooks.calls, Not(Contains("setFontSetByName Standard"))) << "the set in use stays";
    // This flag marks that a battle view was already opened in this run. From then on the file's
    // font is still stored but no longer applied.
    hooks.mapViewOpened = true;
    ASSERT_TRUE(load("[FONT]Large\n"));
    EXPECT_EQ(hooks.fontSet, "Standard") << "a later battle keeps the player's set";
    EXPECT_EQ(scenarioFont, "Large");
}

TEST_F(ScenarioFileTest, ASecondGameKeepsWhatTheFileDoesNotMention) {
    ASSERT_TRUE(
        load("[MOD]First\n[NUKE]5\n[ROAD_CHANCE_2]40\n[LOG_MESSAGE]2 [FLASH_NOTICE]0 [TEXT]hi\n"
             "[SCORE]\"Soldiers KIA\" [MULTIPLIER]-20\n[SUCCESS_TRIGGER]EVACUATE\n"));
    // The second file brings little besides its name, so any other value found below must come
    // from the first.
    ASSERT_TRUE(load("[MOD]Second\n"));
    EXPECT_EQ(scenarioModName, "Second");
    EXPECT_EQ(nukeTurn, 5);
    EXPECT_EQ(roadChances[1], 40);
    EXPECT_EQ(scoreMultipliers[SCORE_SOLDIERS_KIA], -20);
    // The second file was given a trigger of its own, and that did not clear the earlier one.
    EXPECT_TRUE(successTriggers[OBJECTIVE_EVACUATE]);
    EXPECT_THAT(scenarioMessages, IsEmpty()) << "the messages are the file's alone";
    EXPECT_EQ(scoreEnabled[SCORE_SOLDIERS_KIA][GAME_CATACLYSM], 0) << "so are the scores that count";
}

// An empty or cut scenario file used to give a battle with no brief and nothing that wins it.
TEST_F(ScenarioFileTest, AFileWithoutABriefOrASuccessTriggerIsRefused) {
    // The missing sections are listed in one entry and in a fixed order, the brief first. A file
    // with nothing in it and one with unrelated keys get the same answer.
    const struct {
        const char* text;
        const char* missing;
    } cases[] = {
        {"", "[BRIEF], [SUCCESS_TRIGGER]"},
        {"// comments only\n\n[MOD]Half\n[NUKE]4\n", "[BRIEF], [SUCCESS_TRIGGER]"},
        {"[BRIEF]\"Hold the depot.\"\n[SCORE]\"Shots Fired\"\n", "[SUCCESS_TRIGGER]"},
        {"[SUCCESS_TRIGGER]EVACUATE\n", "[BRIEF]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The text is written as it stands; filling it up would add the very sections whose lack
        // is tested.
        EXPECT_EQ(fatalFrom(c.text, false),
                  fatal(std::string(" is missing required sections: ") + c.missing +
                        " (a scenario needs a brief and at least one success trigger)"));
    }
    EXPECT_EQ(fatalFrom("[BRIEF]x\n[SUCCESS_TRIGGER]EVACUATE\n", false), "") << "both are enough";
}

TEST_F(ScenarioFileTest, OtherModesReadNoScenario) {
    gameMode = GAME_EXODUS;
    // With the file gone, any attempt to read it would end in a FATAL entry, so a clean set-up
    // shows that it was not opened.
    std::filesystem::remove(path);
    EXPECT_TRUE(setUpBattle(Pos3D(4, 4, 1)));
    EXPECT_THAT(entriesAt(LOG_FATAL), IsEmpty());
}

}  // namespace
