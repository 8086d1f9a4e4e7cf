/*
 * Builds the top level of the console tree and handles the commands that no child takes. The
 * constructor registers the commands, then creates the child consoles and leaves several of them
 * in globals, from which later code casts them back to their real class. Input goes to the
 * children first, then to quit and new game, and only then to the commands that need a battle
 * accepting input. The volume step and the mute flag are kept apart from the mixer's own level, so
 * a mute doesn't lose the chosen volume.
 */
#include "game/mission_console.h"

#include <cstdlib>
#include <string>

#include "effects/sound_commands.h"
#include "effects/sound_data.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/command.h"
#include "engine/engine.h"
#include "engine/root.h"
#include "game/battle_windows.h"
#include "game/combat_log_window.h"
#include "game/command_table.h"
#include "game/game_window_services.h"
#include "game/gm.h"
#include "game/help_window.h"
#include "game/hud.h"
#include "game/map_view.h"
#include "game/unit_windows.h"
#include "interface/command_ids.h"
#include "interface/interface_msg.h"
#include "interface/inventory.h"
#include "interface/layout.h"
#include "interface/message_post.h"
#include "interface/mission_brief.h"
#include "interface/mission_results.h"
#include "interface/window.h"
#include "interface/window_services.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/message_ids.h"

CMission* missionConsole = nullptr;
int masterVolume = 10;
bool soundMuted = false;
Console* mapConsole = nullptr;
Console* hudConsole = nullptr;
Console* inventoryConsole = nullptr;
Console* combatLogConsole = nullptr;
void (*programExit)(int code) = std::exit;

namespace {

constexpr int kMaxVolume = 10;
constexpr int kInlineColorCount = 10;

// Does nothing without an audio object, so callers needn't check for one; masterVolume still
// changes then.
void setMixerVolume(int volume) {
    if (audio) audio->setVolume(volume);
}

void showVolume() {
    SHOW_MSG(kMsgVolume, std::to_string(masterVolume));
}

}  // namespace

CMission::CMission() : Console(engine.getRootConsole(), 160, 60, 0, 0, 0, false, -1) {
    logOpenBlock("Creating CMission", "CMission()");
    logInfo("Initializing input domains and commands", "CMission()");
    registerGameCommands(*commandMgr);

    logInfo("Creating top-level consoles", "CMission()");
    logInfo("...CMissionBrief", "CMission()");
    briefConsole = new CMissionBrief(this);
    logInfo("...CMap", "CMission()");
    mapConsole = new CMap(this);
    // The three installers work on the map console, so they must come after its creation; the
    // casts hold because the global was assigned just above.
    static_cast<CMap*>(mapConsole)->installHooks();
    installBattleWindows(*static_cast<CMap*>(mapConsole));
    installUnitWindowOpeners(*static_cast<CMap*>(mapConsole));
    logInfo("...CHud", "CMission()");
    hudConsole = new CHud(this);
    logInfo("...CInventory", "CMission()");
    inventoryConsole = new CInventory(this);
    logInfo("...CMissionResults", "CMission()");
    resultsConsole = new CMissionResults(this);
    logInfo("...CCombatLog", "CMission()");
    combatLogConsole = new CCombatLog(this);
    logInfo("...CInterfaceMsg", "CMission()");
    // No pointer is kept here: as a child it is deleted with this console.
    new CInterfaceMsg(this);
    helpConsole = nullptr;
    commandsConsole = nullptr;
    installGameWindowServices();

    logInfo("Loading inline colors", "CMission()");
    inlineColors.assign(kInlineColorCount, gray0);
    JLog::closeBlock(2);
}

CMission::~CMission() {
    // Compared first, so that deleting one mission console can't clear a global that points to
    // another.
    if (missionConsole == this) missionConsole = nullptr;
    removeGameWindowServices();
    // The children go with the console; their globals must not outlive them.
    mapConsole = hudConsole = inventoryConsole = combatLogConsole = nullptr;
}

void CMission::removeHelp() {
    // A null helpConsole casts to null and ends the test; a help panel that hangs from another
    // console is left alone.
    if (auto* help = dynamic_cast<CHelp*>(helpConsole); help && help->getParent() == this) help->removeAll();
}

void CMission::closeWindowsNow() {
    // Unlike removeHelp(), this closes the help panel whatever its parent is.
    if (auto* help = dynamic_cast<CHelp*>(helpConsole)) help->closeNow();
    closeChildWindowsNow(*this);
}

bool CMission::input(const Command& command) {
    if (isHidden()) return false;
    if (inputChildren(command)) return true;
    if (command.id == CMD_GAME_QUIT) {
        programExit(0);
        // Reached only when programExit has been replaced by a function that returns.
        return true;
    }
    if (command.id == CMD_GAME_NEW) {
        if (auto* map = dynamic_cast<CMap*>(mapConsole)) map->closeWithRequest(-1);
        return true;
    }
    // Quit and new game stand above this test, so they work without a battle and while its input
    // is blocked.
    if (!battleScape || battleScape->isInputBlocked()) return false;
    switch (command.id) {
        case CMD_GAME_SAVE:
            if (gm) gm->serialize();
            break;
        case CMD_GAME_LOAD:
            if (auto* map = dynamic_cast<CMap*>(mapConsole)) map->closeWithRequest(-2);
            break;
        case CMD_TOG_FPS:
            if (fpsCounter) fpsCounter->toggleShown();
            break;
        case CMD_TOG_FPS_CAP:
            // A cap other than 60 goes to 60 first, and from there to 1000.
            if (fpsCounter) fpsCounter->setCap(fpsCounter->getCap() == 60 ? 1000 : 60);
            break;
        case CMD_TOG_SOUND:
            if (noAudio) {
                showMsgDirect(kMsgSoundUnavailable);
                break;
            }
            soundMuted = !soundMuted;
            if (soundMuted) {
                setMixerVolume(0);
                // Every channel halted through the one stop-all, so the shared loops and the
                // ambient sound start again once the sound is back.
                stopAllSounds();
                showMsgDirect(kMsgSoundOff);
            } else {
                // masterVolume was untouched by the mute: at step 7 the mixer went to 0 and now
                // returns to 7.
                setMixerVolume(masterVolume);
                showMsgDirect(kMsgSoundOn);
            }
            break;
        case CMD_VOLUME_DOWN:
        case CMD_VOLUME_UP:
            if (noAudio) {
                showMsgDirect(kMsgSoundUnavailable);
                break;
            }
            if (command.id == CMD_VOLUME_DOWN ? masterVolume > 0 : masterVolume < kMaxVolume) {
                // A step also ends a mute: muted at 4, volume down gives 3 with the sound on.
                masterVolume += command.id == CMD_VOLUME_DOWN ? -1 : 1;
                setMixerVolume(masterVolume);
                soundMuted = false;
            }
            showVolume();
            break;
        case CMD_INTERFACEMSG:
            if (interfaceMsgConsole) interfaceMsgConsole->showPrevMsg();
            break;
        default:
            return false;
    }
    // Commands handled above count as taken even when their target was null and nothing happened.
    return true;
}
