/*
 * Fills the battle's hook table in two steps: the layers' entries first, then the font-set entries
 * and the mission record writer. The headless tools stop after the first step, since the second
 * calls into the engine.
 */
#include "game/startup.h"

#include "abilities/ability_hooks.h"
#include "effects/effects_hooks.h"
#include "effects/particle3d_engine.h"
#include "engine/engine.h"
#include "interface/interface_hooks.h"
#include "interface/mission_record.h"
#include "interface/mission_results.h"
#include "missions/mission_hooks.h"
#include "world/battle_hooks.h"

void installLayerHooks() {
    installAbilityHooks();
    installMissionHooks();
    installEffectsHooks();
    installParticleEngineHooks();
    installInterfaceHooks();
}

void installGameHooks() {
    installLayerHooks();
    battleHooks.fontSetName = [] { return engine.getFontSetName(); };
    battleHooks.setFontSetByName = [](const std::string& name) { return engine.setFontSetByName(name); };
    missionRecordWriter = [](bool victory) { return writeMissionRecord(victory); };
}
