#pragma once
// The battle's hooks as the headless tools (mapgen, datacheck) and the benchmarks set them: every
// layer's own, as the game installs them (the rules of play the same), with sounds, ambience and
// the map view left out, every unit and cell in view.

#include "game/startup.h"
#include "world/battle_hooks.h"

inline void installHeadlessBattleHooks() {
    installLayerHooks();
    BattleHooks& h = battleHooks;
    h.playPositionalSound = [](const Pos3D&, const SoundData* sound, int) { return sound != nullptr; };
    h.playSoundAtPos = [](const Pos3D&, const SoundData* sound, int) { return sound != nullptr; };
    h.playSound = [](const SoundData*, int) {};
    h.ambientReset = h.ambientUpdate = h.ambientStopAll = [] {};
    h.ambientSetFocusEntity = [](Entity*) {};
    h.ambientAddSound = h.ambientRemoveSound = [](Prop*) {};
    h.getFocusFaction = [] { return static_cast<Faction*>(nullptr); };
    h.setFocusFaction = [](Faction*) {};
    h.isEntityVisible = [](const Entity&) { return true; };
    h.isPosVisible = [](const Pos3D&) { return true; };
    h.setZView = [](int) {};
    h.closeWithRequest = [](int) {};
}
