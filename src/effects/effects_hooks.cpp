/*
 * Fills the sound entries of battleHooks, through which the world layer starts sounds without
 * knowing the code that plays them, and sets the search that finds the listener of positional
 * sounds. The entries forward to the playback functions and to ambientSoundSystem, and several
 * turn a null pointer into no call or an empty handle. Install them before the first battle sound
 * is asked for.
 */
#include "effects/effects_hooks.h"

#include "effects/ambient_sound.h"
#include "effects/sound_data.h"
#include "effects/sound_playback.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

namespace {

/// The faction of kind 0 is the player's.
constexpr int kPlayerFactionKind = 0;

// Without a battle or a player faction the listener comes back with its default values.
SoundListener nearestSoldier(const Pos3D& position, int minRange, int levelRange) {
    SoundListener listener;
    const Faction* player = battleScape ? battleScape->findFaction(kPlayerFactionKind).get() : nullptr;
    if (player)
        listener.distance =
            player->getNearestConsciousMember(position, minRange, levelRange, &listener.levelDifference);
    return listener;
}

}  // namespace

void installEffectsHooks() {
    BattleHooks& h = battleHooks;
    h.playPositionalSound = [](const Pos3D& pos, const SoundData* sound, int group) {
        return playPositionalSound(pos, sound, group);
    };
    h.playSoundAtPos = [](const Pos3D& pos, const SoundData* sound, int channelGroup) {
        return playSoundAtPos(pos, sound, channelGroup);
    };
    // An ability's sound without a position, whatever the distance.
    h.playSound = [](const SoundData* sound, int channelGroup) {
        if (sound) sound->play(channelGroup, 0, 0, 0);
    };
    h.ambientReset = [] { ambientSoundSystem.reset(); };
    h.ambientUpdate = [] { ambientSoundSystem.update(); };
    h.ambientStopAll = [] { ambientSoundSystem.stopAll(); };
    h.ambientSetFocusEntity = [](Entity* unit) {
        // A null unit stores an empty handle, which update passes over: a focus not yet taken up
        // is cancelled, but the current unit stays the listener.
        ambientSoundSystem.setFocusEntity(unit ? unit->getHandle() : Handle<Entity>());
    };
    h.ambientAddSound = [](Prop* prop) {
        if (prop) ambientSoundSystem.addAmbientSound(*prop);
    };
    h.ambientRemoveSound = [](Prop* prop) {
        if (prop) ambientSoundSystem.removeAmbientSound(*prop);
    };
    h.soundId = [](const SoundData& sound) { return sound.id; };
    h.soundById = [](int id) -> const SoundData* {
        if (id < 0 || static_cast<size_t>(id) >= soundCompendium.size()) return nullptr;
        return soundCompendium[static_cast<size_t>(id)].get();
    };
    setSoundListenerSearch(nearestSoldier);
}
