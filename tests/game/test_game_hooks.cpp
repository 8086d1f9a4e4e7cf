// The game's own set-up (the calls the program makes at start: the layers' hooks, then the game
// manager with its mission console and map view) leaves no entry of the battle's hook table
// empty that the layers below call: tests install fakes for them, so nothing else would notice
// a rule the player never sees (a particle never drawn, an armour's view range never applied).
// The headless tools' set-ups fill every entry the game's does, but the map view's.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../../tools/battle/tool_hooks.h"
#include "../../tools/headless_hooks.h"
#include "data/data_loaders.h"
#include "engine/root.h"
#include "game/gm.h"
#include "game/map_view.h"
#include "game/mission_console.h"
#include "game/startup.h"
#include "support/screen_harness.h"
#include "world/battle_hooks.h"
#include "world/settings.h"

namespace {

struct HookEntry {
    const char* name;
    bool set;
};

// In parentheses, so that clang-format reads the braces as an initialiser, not a block.
#define HOOK(name) (HookEntry{#name, static_cast<bool>(battleHooks.name)})

/// Every entry of the table, in its order.
std::vector<HookEntry> hookEntries() {
    return {
        HOOK(abilityId),
        HOOK(abilityTag),
        HOOK(abilityTriggerType),
        HOOK(abilityDestroyCount),
        HOOK(abilityRemoveCount),
        HOOK(abilityFirstEffectType),
        HOOK(readAbilityRef),
        HOOK(abilityConsumeCount),
        HOOK(abilityConsumes),
        HOOK(modStat),
        HOOK(triggerAbilities),
        HOOK(checkTriggers),
        HOOK(collectAbilities),
        HOOK(abilityArea),
        HOOK(isAreaTarget),
        HOOK(applyAreaAbility),
        HOOK(delayedMutation),
        HOOK(spawnParticles3D),
        HOOK(loadMapChars),
        HOOK(loadFactions),
        HOOK(spawnAlienARRP),
        HOOK(spawnAlienArea51),
        HOOK(spawnAlienExodus),
        HOOK(spawnCivilianExodus),
        HOOK(cataclysmAreaName),
        HOOK(updateParticleEngines),
        HOOK(battleParticlesAlive),
        HOOK(battleParticlesSeen),
        HOOK(startItemParticle),
        HOOK(killItemParticle),
        HOOK(killPropParticle),
        HOOK(startPropParticle),
        HOOK(spawnMapParticle2D),
        HOOK(spawnBattleParticle),
        HOOK(spawnMapParticle2DFrom),
        HOOK(killMapParticleGroup),
        HOOK(launchExplosionParticle),
        HOOK(playPositionalSound),
        HOOK(playSoundAtPos),
        HOOK(playSound),
        HOOK(ambientReset),
        HOOK(ambientUpdate),
        HOOK(ambientStopAll),
        HOOK(ambientSetFocusEntity),
        HOOK(ambientAddSound),
        HOOK(ambientRemoveSound),
        HOOK(soundId),
        HOOK(soundById),
        HOOK(showMsg),
        HOOK(showMsgDirect),
        HOOK(showMsgDirectWith),
        HOOK(combatMsg),
        HOOK(resetMessageLogs),
        HOOK(serializeMessageLogs),
        HOOK(unserializeMessageLogs),
        HOOK(deleteMessageLogs),
        HOOK(combatMessageId),
        HOOK(combatMessageTag),
        HOOK(readCombatMessageRef),
        HOOK(combatMessageByIndex),
        HOOK(openScanner),
        HOOK(mapViewCorner),
        HOOK(openProfile),
        HOOK(openMedikit),
        HOOK(getFocusFaction),
        HOOK(setFocusFaction),
        HOOK(isEntityVisible),
        HOOK(isPosVisible),
        HOOK(setZView),
        HOOK(showMapLabels),
        HOOK(hideMapLabels),
        HOOK(closeWithRequest),
        HOOK(isShowingBlast),
        HOOK(noteExplosion),
        HOOK(resetPathPreview),
        HOOK(flickerNoise),
        HOOK(fontSetName),
        HOOK(setFontSetByName),
        HOOK(mapViewOpenedBefore),
    };
}

#undef HOOK

class GameHooksTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        savedLoader_ = datasetLoader;
        savedGM_ = gm;
    }
    void TearDown() override {
        if (missionConsole) root().removeChild(missionConsole);
        delete gm;
        gm = savedGM_;
        datasetLoader = savedLoader_;
        resetBattleHooks();
        resetSettings();
        ScreenTest::TearDown();
    }

private:
    std::function<bool()> savedLoader_;
    GM* savedGM_ = nullptr;
};

// Four entries (the map's 2-D particles of the round events, the armour's view range, the
// scenario font's first game, the scanner's corner) and the ability sound without a position
// used to be set only by the tests' fakes.
TEST_F(GameHooksTest, TheGamesSetUpInstallsEveryHookTheBattleCalls) {
    // Every entry is a std::function: a new entry that the table lacks changes the size.
    static_assert(sizeof(BattleHooks) == 79 * sizeof(std::function<void()>),
                  "an entry of BattleHooks is missing from the table of this test");
    // The entries that may stay empty, with the reason; none so far.
    const std::vector<std::pair<std::string, std::string>> optional = {};

    // What the program's main does: the layers' hooks, then the game manager.
    installGameHooks();
    datasetLoader = [] { return true; };
    gm = new GM();
    ASSERT_TRUE(gm->initialize());

    const std::vector<HookEntry> entries = hookEntries();
    ASSERT_EQ(entries.size(), 79u);
    for (const HookEntry& e : entries) {
        bool mayBeEmpty = false;
        for (const auto& o : optional) mayBeEmpty = mayBeEmpty || o.first == e.name;
        EXPECT_TRUE(e.set || mayBeEmpty) << "battleHooks." << e.name << " is not installed by the game";
    }
}

// What the game's entries answer: the stat modifier of the abilities, a missing 2-D template
// refused with the lookup's own error, and the map view's corner and first showing.
TEST_F(GameHooksTest, TheGamesHooksAnswerFromTheGame) {
    installGameHooks();
    datasetLoader = [] { return true; };
    gm = new GM();
    ASSERT_TRUE(gm->initialize());

    EXPECT_EQ(battleHooks.modStat(10, 0, 2.0f, 1, 100), 12);   // Flying Suit: +2
    EXPECT_EQ(battleHooks.modStat(10, 0, -1.0f, 1, 100), 9);   // Power Suit: -1
    EXPECT_EQ(battleHooks.modStat(99, 0, 3.0f, 1, 100), 100);  // held to the bounds

    EXPECT_FALSE(battleHooks.spawnMapParticle2D("No Such Glow", Pos2D(3, 4), XColor()));
    const std::vector<std::string> errors = entriesAt(LOG_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("No Such Glow"), std::string::npos) << errors[0];

    ASSERT_NE(mapConsole, nullptr);
    const Rect frame = mapConsole->getRect();
    EXPECT_EQ(battleHooks.mapViewCorner(), Pos2D(frame.x, frame.y));
    static_cast<CMap*>(mapConsole)->show();
    EXPECT_TRUE(battleHooks.mapViewOpenedBefore());
}

/// The names of the entries of the table that are filled now.
std::set<std::string> filledHooks() {
    std::set<std::string> names;
    for (const HookEntry& e : hookEntries())
        if (e.set) names.insert(e.name);
    return names;
}

// The battle tool, mapgen, datacheck and the benchmarks used to assemble their hooks from the
// layers' install functions, while the game set the armour's view range (modStat) in its own
// start-up: every battle the tool played ignored Power Suit -1, Flying Suit +2 and Onigumo Suit +3.
TEST_F(GameHooksTest, EachToolsSetUpInstallsEveryRuleHookTheGameInstalls) {
    // What only the map view and its windows use, which a tool without a window leaves empty.
    const std::vector<std::pair<std::string, std::string>> viewOnly = {
        {"spawnMapParticle2D", "the round events' 2-D particles, drawn over the map and read by nothing"},
        {"spawnMapParticle2DFrom", "an effect's 2-D particle, drawn over the map and read by nothing"},
        {"killMapParticleGroup", "ends the map's 2-D particles of a group (the evacuation marks)"},
        {"flickerNoise", "the flicker of a burning cell's, prop's or unit's colour on the map"},
        {"isShowingBlast", "the map view's debug overlay of an explosion's blast"},
        {"noteExplosion", "the map view's jump to an explosion"},
        {"resetPathPreview", "the walk's route drawn on the map"},
        {"showMapLabels", "labels over the map"},
        {"hideMapLabels", "labels over the map"},
        {"mapViewCorner", "where the scanner window stands on the screen"},
        {"mapViewOpenedBefore",
         "whether a scenario's font set may replace the player's (the window's glyphs)"},
        {"fontSetName", "the window's font set, which a scenario may name: glyphs only"},
        {"setFontSetByName", "the window's font set, which a scenario may name: glyphs only"},
        {"openScanner", "the scanner window shows a scan to the player; the scan itself is the effect's"},
        {"openProfile", "the profile window shows a mind probe's find to the player"},
        {"openMedikit", "the medi-kit window, where the player chooses the treatment"},
    };
    // The tools' own set-ups: the battle tool's, and the one mapgen, datacheck and the benchmarks
    // share.
    const std::vector<std::pair<std::string, void (*)()>> tools = {
        {"battle", battletool::installToolHooks},
        {"mapgen, datacheck, bench", installHeadlessBattleHooks},
    };
    std::vector<std::set<std::string>> toolHooks;
    for (const auto& tool : tools) {
        resetBattleHooks();
        tool.second();
        toolHooks.push_back(filledHooks());
        // The real rule, not a stand-in: a Flying Suit's +2.
        if (battleHooks.modStat) {
            EXPECT_EQ(battleHooks.modStat(10, 0, 2.0f, 1, 100), 12) << tool.first;
        }
    }
    resetBattleHooks();

    installGameHooks();
    datasetLoader = [] { return true; };
    gm = new GM();
    ASSERT_TRUE(gm->initialize());
    const std::set<std::string> game = filledHooks();

    std::set<std::string> exempt;
    for (const auto& v : viewOnly) {
        EXPECT_TRUE(game.count(v.first))
            << v.first << " is listed as the map view's, but the game fills no such entry";
        exempt.insert(v.first);
    }
    for (size_t t = 0; t < tools.size(); ++t)
        for (const std::string& name : game)
            EXPECT_TRUE(toolHooks[t].count(name) || exempt.count(name))
                << "battleHooks." << name << " is installed by the game but not by the set-up of "
                << tools[t].first;
}

}  // namespace
