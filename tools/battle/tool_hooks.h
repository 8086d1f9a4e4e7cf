#pragma once
// The battle tool's hooks: every layer's own, as the game installs them (the rules of play the
// same), with sounds and messages also written as events, and a map view that only keeps its
// focus faction and level. A header of its own so that the game's tests can check the tool's
// set-up against the game's.

#include <deque>
#include <fstream>
#include <string>

#include "effects/sound_data.h"
#include "game/startup.h"
#include "interface/message_log.h"
#include "toolkit/points.h"
#include "toolkit/printable.h"
#include "world/battle_hooks.h"
#include "world/factions/faction.h"
#include "world/units/entity.h"

namespace battletool {

/// The event log (--events): one line an event, so that two runs of one seed can be compared.
inline std::ofstream eventLog;
/// The last events, printed when a battle hangs.
inline std::deque<std::string> recentEvents;

/// An event's line holds names and messages of the save and the data: escaped, so that no
/// control byte of theirs reaches the file or the terminal that shows it.
inline void event(const std::string& line) {
    const std::string shown = printableUtf8Text(line);
    if (eventLog.is_open()) eventLog << shown << '\n';
    recentEvents.push_back(shown);
    if (recentEvents.size() > 20) recentEvents.pop_front();
}

inline std::string unitName(const Entity* unit) {
    return unit ? unit->getName() + "#" + std::to_string(unit->getHandle().getRaw()) : std::string("-");
}

/// What the tool's map view keeps.
inline Faction* focusFaction = nullptr;
inline int viewLevel = 0;
inline int closeRequest = -1;
/// The last message the game showed by its number alone (what F8 and F9 end with).
inline int lastDirectMessage = -1;

inline void installToolHooks() {
    installLayerHooks();
    BattleHooks& h = battleHooks;

    const auto soundName = [](const SoundData* sound) { return sound ? sound->tag : std::string("-"); };
    h.playPositionalSound = [soundName](const Pos3D& pos, const SoundData* sound, int group) {
        event("SOUND " + soundName(sound) + " " + toString(pos) + " group " + std::to_string(group));
        return sound != nullptr;
    };
    h.playSoundAtPos = [soundName](const Pos3D& pos, const SoundData* sound, int channelGroup) {
        event("SOUND " + soundName(sound) + " " + toString(pos) + " channels " +
              std::to_string(channelGroup));
        return sound != nullptr;
    };
    h.playSound = [soundName](const SoundData* sound, int channelGroup) {
        event("SOUND " + soundName(sound) + " channels " + std::to_string(channelGroup));
    };
    h.ambientReset = h.ambientUpdate = h.ambientStopAll = [] {};
    h.ambientSetFocusEntity = [](Entity*) {};
    h.ambientAddSound = h.ambientRemoveSound = [](Prop*) {};

    const auto showMsg = h.showMsg;
    h.showMsg = [showMsg](int index, const std::string& t1, const std::string& t2, const std::string& t3,
                          Entity* actor1, Entity* actor2, const Pos3D& pos) {
        event("MSG " + std::to_string(index) + " [" + t1 + "|" + t2 + "|" + t3 + "] " + unitName(actor1) +
              " " + unitName(actor2));
        showMsg(index, t1, t2, t3, actor1, actor2, pos);
    };
    const auto combatMsg = h.combatMsg;
    h.combatMsg = [combatMsg](int index, const std::string& t1, const std::string& t2, const std::string& t3,
                              Entity* actor1, Entity* actor2, const Pos3D& pos) {
        const size_t before = combatLog.size();
        combatMsg(index, t1, t2, t3, actor1, actor2, pos);
        // The message whole, as the game built it: the log's last line is only the end of a
        // wrapped one. A repeat counted on the newest line adds none and writes "-".
        event("COMBAT " + std::to_string(index) + " " +
              (combatLog.size() != before ? combatLog.lastAddedText() : std::string("-")));
    };

    h.getFocusFaction = [] { return focusFaction; };
    h.setFocusFaction = [](Faction* faction) { focusFaction = faction; };
    h.isEntityVisible = [](const Entity& unit) {
        return !focusFaction || unit.getFaction().get() == focusFaction ||
               focusFaction->canSee(unit.getOrigin());
    };
    h.isPosVisible = [](const Pos3D& pos) { return !focusFaction || focusFaction->canSee(pos); };
    h.setZView = [](int level) { viewLevel = level; };
    h.openScanner = [](const Pos3D& pos, const SpecialAbilityEffect&, Handle<Entity> actor,
                       const Rect& frame) {
        event("WINDOW scanner " + toString(pos) + " " + std::to_string(frame.w) + "x" +
              std::to_string(frame.h) + " by " + unitName(actor.get()));
    };
    h.openProfile = [](Handle<Entity> unit) { event("WINDOW profile " + unitName(unit.get())); };
    h.openMedikit = [](Handle<Entity> user, Handle<Entity> patient, Handle<Item>) {
        event("WINDOW medikit " + unitName(user.get()) + " " + unitName(patient.get()));
    };
    h.closeWithRequest = [](int request) { closeRequest = request; };
    const auto direct = h.showMsgDirect;
    h.showMsgDirect = [direct](int index) {
        lastDirectMessage = index;
        if (direct) direct(index);
    };
}

}  // namespace battletool
