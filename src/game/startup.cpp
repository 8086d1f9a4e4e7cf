#include "game/startup.h"

#include "abilities/ability_hooks.h"
#include "abilities/effects/stat_effects.h"
#include "effects/effects_hooks.h"
#include "effects/particle3d_engine.h"
#include "effects/sound_data.h"
#include "engine/engine.h"
#include "interface/interface_hooks.h"
#include "interface/mission_record.h"
#include "interface/mission_results.h"
#include "missions/mission_hooks.h"
#include "world/battle_hooks.h"

void installGameHooks() {
    installAbilityHooks();
    installMissionHooks();
    installEffectsHooks();
    installParticleEngineHooks();
    installInterfaceHooks();
    battleHooks.modStat = [](int value, int op, float amount, int lower, int upper) {
        return saModStat(value, op, amount, lower, upper);
    };
    // An ability's sound without a position, whatever the distance.
    battleHooks.playSound = [](const SoundData* sound, int channelGroup) {
        if (sound) sound->play(channelGroup, 0, 0, 0);
    };
    battleHooks.fontSetName = [] { return engine.getFontSetName(); };
    battleHooks.setFontSetByName = [](const std::string& name) { return engine.setFontSetByName(name); };
    missionRecordWriter = [](bool victory) { return writeMissionRecord(victory); };
}
