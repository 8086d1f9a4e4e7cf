// The game's own set-up (the calls the program makes at start: the layers' hooks, then the game
// manager with its mission console and map view) leaves no entry of the battle's hook table
// empty that the layers below call: tests install fakes for them, so nothing else would notice
// a rule the player never sees (a particle never drawn, an armour's view range never applied).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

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
        HOOK(abilityByRef),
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
        HOOK(combatMessageByRef),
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

}  // namespace
