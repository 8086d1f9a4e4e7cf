#include "game/dataset_registration.h"

#include <algorithm>

#include "abilities/loader/ability_loader.h"
#include "data/data_loaders.h"
#include "data/dataset_table.h"
#include "data/links.h"
#include "effects/particle2d_data.h"
#include "effects/particle3d_data.h"
#include "effects/sound_data.h"
#include "effects/sound_loaders.h"
#include "interface/message_data.h"
#include "interface/message_loaders.h"
#include "toolkit/compendium.h"

// Each layer above data that owns a dataset registers its loader here, one call per dataset:
//   registerDatasetLoader(number, loader, record count, processing step, pending-list clearer);
// the number is the dataset's place in the loading order (data/dataset_table.cpp). Datasets
// without a registered loader are still opened and reported as not built.

namespace {

// The special abilities (dataset 15) hand their records to the datasets after them.
void registerSpecialAbilities() {
    linkAbilitiesToDatasets();
    registerDatasetLoader(
        15, loadSpecialAbilities, [] { return specialAbilityCompendium.size(); }, processSpecialAbilities,
        clearPendingAbilityReferences);
    registerDatasetLookups(15, fieldLookups(specialAbilityCompendium));
}

// The sound groups and sounds (datasets 1 and 2) come first; the datasets after them name
// sounds by tag and ask how many files a sound declares.
void registerSounds() {
    datasetLinks.soundByTag = soundByTag;
    datasetLinks.soundFileCount = declaredSampleCount;
    registerDatasetLoader(
        1, loadSoundGroups, [] { return soundGroupCompendium.size(); }, processSoundGroups);
    registerDatasetLoader(
        2, loadSounds, [] { return soundCompendium.size(); }, processSounds);
    registerDatasetLookups(1, fieldLookups(soundGroupCompendium));
    registerDatasetLookups(2, fieldLookups(soundCompendium));
}

// The help texts and the message datasets (5 to 10) come right after the 2-D particles that
// their styles name; the special abilities (15) take combat styles and append combat templates.
void registerMessages() {
    registerDatasetLoader(
        5, loadHelpTexts, [] { return helpTexts.size(); }, [] { processHelp(); });
    registerDatasetLoader(
        6, loadInterfaceMessageStyles, [] { return interfaceMessageStyles.size(); },
        [] { processInterfaceMessageStyles(); });
    registerDatasetLoader(
        7, loadInterfaceMessages, [] { return interfaceMessages.size(); },
        [] { processInterfaceMessages(datasetTable()[7 - 1].fullPath()); });
    registerDatasetLoader(
        8, loadCombatMessageStyles, [] { return combatMessageStyles.size(); },
        [] { processCombatMessageStyles(); });
    registerDatasetLoader(
        9, loadCombatMessages, [] { return combatMessages.size(); }, [] { processCombatMessages(); });
    registerDatasetLoader(
        10, loadSpecialAbilityMessageStyles,
        [] { return saTriggerMessageStyles.size() + saEffectMessageStyles.size(); },
        [] { processSpecialAbilityMessageStyles(); });
    registerDatasetLookups(6, fieldLookups(interfaceMessageStyles));
    registerDatasetLookups(7, fieldLookups(interfaceMessages));
    registerDatasetLookups(8, fieldLookups(combatMessageStyles));
    registerDatasetLookups(9, fieldLookups(combatMessages));
    AbilityDatasetLinks& links = abilityDatasetLinks;
    links.findCombatStyle = findCombatStyle;
    links.triggerDefaultStyle = triggerDefaultStyle;
    links.effectDefaultStyle = effectDefaultStyle;
    links.addCombatMessage = addCombatMessage;
    links.combatMessage = combatMessage;
}

// The particle templates (datasets 3 and 4) follow the sounds they name; the object datasets and
// the special abilities find 3-D templates by tag and the abilities 2-D ones.
void registerParticles() {
    datasetLinks.particle3DIndex = particle3DIndexByTag;
    datasetLinks.particle3DType = particle3DTypeAt;
    datasetLinks.particle3DItemGlyph = particle3DItemGlyphAt;
    abilityDatasetLinks.findParticle2D = findParticle2DByTag;
    registerDatasetLoader(
        3, Particle3D::loadParticles, [] { return particle3DCompendium.size(); },
        Particle3D::processParticles);
    registerDatasetLoader(
        4, Particle2D::loadParticles, [] { return particle2DCompendium.size(); },
        Particle2D::processParticles);
    registerDatasetLookups(3, fieldLookups(particle3DCompendium));
    // Code spawns 2-D particles by template tag and by group name.
    FieldLookups particles2D = fieldLookups(particle2DCompendium);
    particles2D["group"] = [](const std::string& name) {
        return std::find(particleGroupNames.begin(), particleGroupNames.end(), name) !=
               particleGroupNames.end();
    };
    registerDatasetLookups(4, std::move(particles2D));
}

}  // namespace

void registerDatasetLoaders() {
    registerSounds();
    registerParticles();
    registerMessages();
    registerSpecialAbilities();
}

void clearDatasetRecords() {
    DataLoaders::clearDatasets();
    specialAbilityCompendium.clear();
    clearPendingAbilityReferences();
    clearMessageDatasets();
    Particle2D::clearParticles();
    Particle3D::clearParticles();
    clearSoundData();
}
