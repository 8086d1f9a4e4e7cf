// The mission console: the whole command table registered without a clash, synthetic key events
// turned into command ids by the live input domains, the debug switch as a key, the game-level
// commands with their battle gate, the volume and mute table, and muting through the stop-all.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "battlescape/battle.h"
#include "effects/sound_data.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/command.h"
#include "engine/engine.h"
#include "engine/root.h"
#include "game/command_table.h"
#include "game/mission_console.h"
#include "interface/command_ids.h"
#include "interface/mission_brief.h"
#include "interface/window.h"
#include "support/screen_harness.h"
#include "world/battle_hooks.h"
#include "world/settings.h"

namespace {

// recordExit is a plain function with no fixture to write to, so the codes collect here; they
// outlive a test, which is why SetUp empties them.
std::vector<int> exits;
void recordExit(int code) {
    exits.push_back(code);
}

// Each test drives the mission in one of two ways: command(id) hands an id straight over, while
// stroke() and idsOf() feed key events to commandMgr and so also depend on which input domains are
// live.
class MissionConsoleTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        exits.clear();
        // Must be in place before CMD_GAME_QUIT can run, or the command would end the test process
        // instead of adding a code to exits.
        programExit = recordExit;
        mission = new CMission();
        // Only the message index and its first text are kept. showMsgDirect records an empty text,
        // so both routes compare as the same kind of pair.
        battleHooks.showMsg = [this](int index, const std::string& t1, const std::string&, const std::string&,
                                     Entity*, Entity*, const Pos3D&) { messages.emplace_back(index, t1); };
        battleHooks.showMsgDirect = [this](int index) { messages.emplace_back(index, ""); };
        // Domain changes wait until they are applied; without this call the tests would not start
        // from the brief's live domains "0 1".
        applyPendingDomains();
    }

    void TearDown() override {
        // Deleting null is harmless, so tests without a battle pass through here too. The pointer
        // is then nulled because the next test may rely on there being no battle.
        delete battleScape;
        battleScape = nullptr;
        root().removeChild(mission);
        programExit = std::exit;
        // These globals outlive the fixture. The test without audio counts on a volume of 10 and
        // no mute without setting them, and the key test ends with debugMode still on.
        masterVolume = 10;
        soundMuted = false;
        noAudio = false;
        debugMode = false;
        inlineColors.clear();
        modifierFlags = ModifierFlags{};
        ScreenTest::TearDown();
    }

    /// A battle in which the player may act now.
    void playerActs() {
        // battleScape owns the battle and TearDown deletes it, so call this once per test; a
        // second call would leak the first battle.
        battleScape = new Battle();
        battleScape->phase = PHASE_FACTION_ACTS;
    }

    /// A key pressed and released with modifiers held; beforeKey(type) runs before each of the
    /// key's own two events, and with 0 once it is released.
    static void stroke(
        int sym, int mods, const std::function<void(int)>& beforeKey = [](int) {}) {
        // Only left-hand modifiers are sent, and other bits in mods press no key of their own.
        // Shift+Ctrl+Tab becomes Shift down, Ctrl down, Tab down, Tab up, Shift up, Ctrl up.
        const std::pair<int, int> modKeys[] = {
            {KMOD_LSHIFT, SDLK_LSHIFT}, {KMOD_LCTRL, SDLK_LCTRL}, {KMOD_LALT, SDLK_LALT}};
        const auto send = [&](int type, int key) {
            SDL_Event e{};
            // SDL_Event is a union whose type overlaps key.type, so both get the same value.
            e.type = e.key.type = static_cast<Uint8>(type);
            e.key.keysym.sym = static_cast<SDLKey>(key);
            e.key.keysym.mod = static_cast<SDLMod>(mods);
            commandMgr->handleEvent(type, e);
        };
        for (const auto& [mod, key] : modKeys)
            if (mods & mod) send(SDL_KEYDOWN, key);
        for (int type : {SDL_KEYDOWN, SDL_KEYUP}) {
            beforeKey(type);
            send(type, sym);
        }
        // 0 is neither SDL_KEYDOWN nor SDL_KEYUP, so a recorder keyed on the type switches off
        // before the modifiers are released.
        beforeKey(0);
        for (const auto& [mod, key] : modKeys)
            if (mods & mod) send(SDL_KEYUP, key);
    }

    /// The ids a key press (or release) sends through the live domains, with modifiers held.
    std::vector<int> idsOf(int sym, int mods = 0, bool release = false) {
        std::vector<int> ids;
        bool recording = false;
        // With this target set, ids are collected and not carried out: F4 can be tried here
        // without adding to exits.
        commandMgr->setCommandTarget([&](const Command& c) {
            if (recording) ids.push_back(c.id);
        });
        // Recording is on only around the one wanted event. For the key 1, the press yields
        // CMD_LAB_HOSTILES and the release CMD_UNLAB_HOSTILE, and ids from modifier keys are left
        // out.
        stroke(sym, mods, [&](int type) { recording = type == (release ? SDL_KEYUP : SDL_KEYDOWN); });
        // The lambda refers to locals of this call, so it must not stay installed after the
        // return.
        commandMgr->setCommandTarget(nullptr);
        return ids;
    }

    CMission* mission = nullptr;
    std::vector<std::pair<int, std::string>> messages;
};

TEST_F(MissionConsoleTest, EveryBindingRegistersAndEveryIdHasOne) {
    EXPECT_TRUE(entriesAt(LOG_ERROR).empty());
    std::set<int> ids;
    for (const CommandBinding& b : gameCommandBindings()) {
        ids.insert(b.id);
        // Two bindings of one domain never share a trigger.
        for (const CommandBinding& other : gameCommandBindings()) {
            // The same trigger in two domains is allowed: with the map up, Space sends both
            // CMD_INTERFACEMSG and CMD_STOP_MOVE.
            if (&other != &b && commandDomain(other.id) == commandDomain(b.id)) {
                EXPECT_FALSE(b.matches(other)) << b.name << " and " << other.name;
            }
        }
    }
    // The set drops repeated ids. Ids from 5 to 166 allow at most 162 different values, so 199
    // bindings mean that some ids have several triggers, as CMD_MOVE_UP has Shift+, and keypad *.
    EXPECT_EQ(ids.size(), static_cast<size_t>(int(kCommandIdCount) - int(kFirstGameCommand)));
    EXPECT_EQ(*ids.begin(), 5);
    EXPECT_EQ(*ids.rbegin(), 166);
    EXPECT_EQ(gameCommandBindings().size(), 199u);
    EXPECT_EQ(liveDomains(), "0 1");
    EXPECT_EQ(briefConsole->isHidden(), false);
    EXPECT_TRUE(mapConsole->isHidden() && hudConsole->isHidden() && inventoryConsole->isHidden() &&
                combatLogConsole->isHidden());
    EXPECT_EQ(inlineColors.size(), 10u);
}

// The ids the players' key table is written in.
static_assert(CMD_CMD_OPEN == 6 && CMD_INTERFACEMSG == 16 && CMD_STOP_MOVE == 41 && CMD_MOVE_UP == 45 &&
              CMD_UNLAB_HOSTILE == 101);

TEST_F(MissionConsoleTest, KeysGiveTheirIdsByTheLiveDomains) {
    // On the brief only domains 0 and 1 are live; Return leaves it for the map and the HUD.
    EXPECT_EQ(idsOf(SDLK_SPACE), (std::vector<int>{CMD_INTERFACEMSG}));
    EXPECT_TRUE(command(CMD_CONTINUE));
    EXPECT_TRUE(briefConsole->isHidden());
    EXPECT_FALSE(mapConsole->isHidden() || hudConsole->isHidden());
    applyPendingDomains();
    EXPECT_EQ(liveDomains(), "0 1 2 4");

    struct Case {
        const char* name;
        int sym, mods;
        bool release;
        std::vector<int> ids;
    };
    // Ids are expected in the order they are sent. Ctrl+1 yields nothing while domain 3 is off; it
    // does not fall back to the plain 1 binding.
    const Case cases[] = {
        {"Space", SDLK_SPACE, 0, false, {CMD_INTERFACEMSG, CMD_STOP_MOVE}},
        {"Shift+,", SDLK_COMMA, KMOD_LSHIFT, false, {CMD_MOVE_UP}},
        {"Shift+/", SDLK_SLASH, KMOD_LSHIFT, false, {CMD_CMD_OPEN}},
        {"Shift+2", SDLK_2, KMOD_LSHIFT, false, {CMD_PROFILE}},
        {"Ctrl+1 without debug mode", SDLK_1, KMOD_LCTRL, false, {}},
        {"1", SDLK_1, 0, false, {CMD_LAB_HOSTILES}},
        {"1 released", SDLK_1, 0, true, {CMD_UNLAB_HOSTILE}},
        {"Shift+Alt+a", SDLK_a, KMOD_LSHIFT | KMOD_LALT, false, {CMD_RESERVE_AIM_L}},
        {"Ctrl+Shift+Tab", SDLK_TAB, KMOD_LSHIFT | KMOD_LCTRL, false, {CMD_PREV_MEMBER_D}},
        {"Ctrl+F5", SDLK_F5, KMOD_LCTRL, false, {CMD_TOG_FPS_CAP}},
        {"Keypad *", SDLK_KP_MULTIPLY, 0, false, {CMD_MOVE_UP}},
        {"F10", SDLK_F10, 0, false, {CMD_GAME_NEW}},
    };
    for (const Case& c : cases) EXPECT_EQ(idsOf(c.sym, c.mods, c.release), c.ids) << c.name;

    // Debug mode keeps domain 3 live with the map.
    debugMode = true;
    // The flag was set directly, not by its command, so the map is shown again before the pending
    // domains are applied.
    mapConsole->show();
    applyPendingDomains();
    EXPECT_EQ(idsOf(SDLK_1, KMOD_LCTRL), (std::vector<int>{CMD_UNLIM_TU}));
    EXPECT_EQ(idsOf(SDLK_F8, KMOD_LCTRL | KMOD_LSHIFT), (std::vector<int>{CMD_DEBUG_TOGGLE}));

    // A window open: only domain 0 and its own; F10 gives nothing.
    const int ticket = enterInputDomain(CMD_DOMAIN_INVENTORY);
    applyPendingDomains();
    EXPECT_EQ(idsOf(SDLK_F10), std::vector<int>{});
    EXPECT_EQ(idsOf(SDLK_ESCAPE), (std::vector<int>{CMD_INV_CANCEL}));
    leaveInputDomain(ticket);
}

TEST_F(MissionConsoleTest, CtrlShiftF8SwitchesTheCheatKeysWithDebugMode) {
    EXPECT_TRUE(command(CMD_CONTINUE));
    playerActs();
    // debugMode starts off, so the first stroke turns it on and the second off. No command target
    // is set, so the key's command is really carried out.
    for (bool on : {true, false}) {
        stroke(SDLK_F8, KMOD_LCTRL | KMOD_LSHIFT);
        EXPECT_EQ(debugMode, on);
        applyPendingDomains();
        EXPECT_EQ(liveDomains(), on ? "0 1 2 3 4" : "0 1 2 4");
        EXPECT_EQ(idsOf(SDLK_1, KMOD_LCTRL), on ? std::vector<int>{CMD_UNLIM_TU} : std::vector<int>{});
    }
}

TEST_F(MissionConsoleTest, QuitAlwaysActsTheOthersWaitForThePlayersTurn) {
    // No battle: F8 is not handled, F4 quits.
    EXPECT_FALSE(command(CMD_GAME_SAVE));
    // A unit on the move blocks input.
    playerActs();
    // The phase still lets the player act, so the refusals below come from this queued state
    // alone.
    battleScape->addState(std::make_unique<BattleState>());
    // The key still sends its id while input is blocked; the refusal comes only when the command
    // is run.
    EXPECT_EQ(idsOf(SDLK_F8), std::vector<int>{CMD_GAME_SAVE});
    EXPECT_EQ(idsOf(SDLK_F4), std::vector<int>{CMD_GAME_QUIT});
    EXPECT_FALSE(command(CMD_GAME_SAVE));
    EXPECT_FALSE(command(CMD_TOG_FPS));
    EXPECT_TRUE(command(CMD_GAME_QUIT));
    EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(MissionConsoleTest, FrameCounterAndCapToggle) {
    playerActs();
    // The starting visibility is read, not assumed, so the check holds whichever way the counter
    // begins.
    const bool shown = fpsCounter->isShown();
    EXPECT_TRUE(command(CMD_TOG_FPS));
    EXPECT_NE(fpsCounter->isShown(), shown);
    EXPECT_TRUE(command(CMD_TOG_FPS_CAP));
    EXPECT_EQ(fpsCounter->getCap(), 1000u);
    EXPECT_TRUE(command(CMD_TOG_FPS_CAP));
    EXPECT_EQ(fpsCounter->getCap(), 60u);
}

TEST_F(MissionConsoleTest, VolumeAndMuteKeepTheirBounds) {
    playerActs();
    struct Step {
        const char* name;
        int id;
        int volume;
        bool muted;
        std::pair<int, std::string> message;
    };
    // One step below the upper limit, so a single raise reaches 10 and the next one meets the
    // bound.
    masterVolume = 9;
    const Step steps[] = {
        {"mute", CMD_TOG_SOUND, 9, true, {125, ""}},
        {"= unmutes and raises", CMD_VOLUME_UP, 10, false, {124, "10"}},
        {"mute again", CMD_TOG_SOUND, 10, true, {125, ""}},
        {"= at 10 only shows it", CMD_VOLUME_UP, 10, true, {124, "10"}},
        {"unmute", CMD_TOG_SOUND, 10, false, {126, ""}},
        {"- lowers", CMD_VOLUME_DOWN, 9, false, {124, "9"}},
    };
    // The rows build on each other. Muted at 9, "=" gives 10 and unmutes; muted at 10, the volume
    // cannot change and the mute stays. Clearing messages each time proves that a step posts
    // exactly one.
    for (const Step& s : steps) {
        messages.clear();
        EXPECT_TRUE(command(s.id)) << s.name;
        EXPECT_EQ(masterVolume, s.volume) << s.name;
        EXPECT_EQ(soundMuted, s.muted) << s.name;
        EXPECT_EQ(messages, (std::vector<std::pair<int, std::string>>{s.message})) << s.name;
    }
    // The lower bound mirrors the upper one: the volume stays 0, the mute stays on, and the level
    // is still shown.
    masterVolume = 0;
    soundMuted = true;
    messages.clear();
    EXPECT_TRUE(command(CMD_VOLUME_DOWN));
    EXPECT_EQ(masterVolume, 0);
    EXPECT_TRUE(soundMuted);
    EXPECT_EQ(messages, (std::vector<std::pair<int, std::string>>{{124, "0"}}));
}

TEST_F(MissionConsoleTest, MutingForgetsTheSharedLoopsSoTheyStartAgain) {
    playerActs();
    auto group = std::make_unique<SoundGroupData>();
    group->groupType = SOUND_GROUP_CONTINU;
    group->users = 2;
    soundGroupCompendium.push_back(std::move(group));
    EXPECT_TRUE(command(CMD_TOG_SOUND));
    EXPECT_EQ(soundGroupCompendium[0]->users, 0);
    // A fresh non-zero count makes a second reset visible: had unmuting also stopped everything,
    // it would be 0 again.
    soundGroupCompendium[0]->users = 1;
    EXPECT_TRUE(command(CMD_TOG_SOUND));
    EXPECT_EQ(soundGroupCompendium[0]->users, 1) << "unmuting stops nothing";
    // The compendium is global and this fixture's TearDown does not empty it.
    soundGroupCompendium.clear();
}

// Without audio F6, "=" and "-" used to say nothing at all: now each says sound is unavailable.
TEST_F(MissionConsoleTest, WithoutAudioTheSoundKeysSaySoundIsUnavailable) {
    playerActs();
    noAudio = true;
    // The commands still count as handled, but each posts only message 136, with no volume or mute
    // message beside it.
    for (int id : {CMD_TOG_SOUND, CMD_VOLUME_DOWN, CMD_VOLUME_UP}) EXPECT_TRUE(command(id));
    EXPECT_EQ(masterVolume, 10);
    EXPECT_FALSE(soundMuted);
    const std::pair<int, std::string> unavailable(136, "");
    EXPECT_EQ(messages, (std::vector<std::pair<int, std::string>>(3, unavailable)));
}

}  // namespace
