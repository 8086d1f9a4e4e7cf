// The checks and references of the special-abilities dataset that need the whole file.

#include "abilities/ability_tables.h"
#include "abilities/loader/ability_loader.h"
#include "abilities/loader/loader_internal.h"
#include "data/dataset_file.h"
#include "data/explosion_data.h"
#include "data/pending.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"
#include "toolkit/text.h"
#include "world/trigger_context.h"

namespace {

// Finishes the ability dataset after loading: it checks the effect order of each ability, creates
// the alternative combat messages, links effects to the abilities they name and lastly attaches
// abilities to explosions. Each step stops at its first problem with a fatal log entry and returns
// false, and the steps behind it are then skipped. The steps share the compendia and the parallel
// pending lists that loading filled, so they can run only when loading is complete. They read the
// pending lists but do not empty them.
const char* const kProcessingPlace = "GM::processSpecialAbilities()";

bool isMedkitEffect(int type) {
    return type == SA_EFFECT_MED_PAINKILLER || type == SA_EFFECT_MED_STIMULANT || type == SA_EFFECT_MED_HEAL;
}

// Logs the refusal, escaped and cut as every loader message is (it quotes names from the files);
// false tells the caller to stop.
bool refuse(const std::string& text) {
    logFatal(datasetMessage(text), kProcessingPlace);
    return false;
}

// The first effect counts as the primary one, so the loop for primary-only features starts at
// index 1. An ability without effects passes all the tests.
bool checkEffectOrder(const SpecialAbilityData& a) {
    const auto& effects = a.effects;
    // A single effect is tested apart to get its own message; the later test on effects[0] would
    // refuse it too, but with a text about the first of several effects.
    if (effects.size() == 1 && effects[0]->contingency != SA_CONTINGENCY_NONE)
        return refuse(a.tag +
                      " uses CONTINGENCY setting, which is only compatible with multi-effect abilities");
    for (size_t i = 1; i < effects.size(); ++i) {
        const SpecialAbilityEffect& e = *effects[i];
        if (e.effectType == SA_EFFECT_MUTATE_DELAYED)
            return refuse(a.tag +
                          " uses MUTATE_DELAYED effect, which must be listed as the first/primary effect");
        if (isMedkitEffect(e.effectType))
            return refuse(
                a.tag +
                " has a non-primary medkit effect (these must be listed as the first/primary effect)");
        if (e.controlled)
            return refuse(
                a.tag +
                " has a non-primary effect for which CONTROLLED is true (these must be listed as the "
                "first/primary effect)");
    }
    if (!effects.empty() && effects[0]->contingency != SA_CONTINGENCY_NONE)
        return refuse(a.tag + " uses CONTINGENCY setting on its first effect (meaningless)");
    size_t run = 0;
    // The index runs one past the end so that a run reaching the last effect is closed as well;
    // the bounds test stands first to keep effects[size] from being read. Weights 0, 5, 0 close a
    // run of 1 at the third effect and are refused; weights 0, 5, 3 close a run of 2 at i = 3 and
    // pass.
    for (size_t i = 0; i <= effects.size(); ++i) {
        if (i < effects.size() && effects[i]->weight != 0) {
            ++run;
            continue;
        }
        if (run == 1)
            return refuse(
                a.tag +
                " specifies a lone effect with WEIGHT (meaningless, at least two consecutive weighted "
                "effects required)");
        run = 0;
    }
    return true;
}

// Entry k of the parallel lists describes one effect. Its text becomes a message template of its
// own, tagged with " (alt)", and the id of that template is stored in the effect.
bool resolveAltTexts() {
    const AbilityDatasetLinks& links = abilityDatasetLinks;
    for (size_t k = 0; k < pendingAltTexts.size(); ++k) {
        const SpecialAbilityData& a = *pendingAltTextAbilities[k];
        SpecialAbilityEffect& e = *pendingAltTextEffects[k];
        const std::string tag = a.tag + " (alt)";
        int knowledge = 0;
        const MessageStyle* style = nullptr;
        // The effect's main message supplies the knowledge and the fallback style through the
        // reference arguments. An effect whose knowledge field was "-" has effectMessage -1 and so
        // has nothing to copy from.
        if (e.effectMessage < 0 || !links.combatMessage ||
            !links.combatMessage(e.effectMessage, knowledge, style))
            return refuse(a.tag +
                          " requires effect text to use ALT_TEXT (so that knowledge setting can be copied)");
        const std::string styleTag =
            k < pendingAltTextStyles.size() ? pendingAltTextStyles[k] : std::string();
        // A style tag replaces the copied style and must be found; an empty tag keeps the style of
        // the main message.
        if (!styleTag.empty()) {
            style = links.findCombatStyle ? links.findCombatStyle(styleTag) : nullptr;
            if (!style) return refuse(tag + " specifies unknown effect msg style: " + styleTag);
        }
        e.altText = links.addCombatMessage(tag, knowledge, style, pendingAltTexts[k]);
    }
    return true;
}

// Tags are looked up only now because an effect may name an ability that stands later in the file.
bool resolveAbilityReferences() {
    for (const PendingAbilityReference& ref : pendingEffectAbilityRefs) {
        int index = getCompendiumIndex(specialAbilityCompendium, ref.tag);
        if (index < 0)
            return refuse(ref.referrer + " effect data specifies ability (" + ref.tag +
                          ") that does not exist");
        const SpecialAbilityData* named = specialAbilityCompendium[static_cast<size_t>(index)].get();
        ref.effect->sa = named;
        // The trigger of the named ability tells what can hold it, and that must match the effect:
        // an ability held by a prop passes for GIVE_SA_PROP but is refused for GIVE_SA_ENT.
        const int holder = triggerRow(named->triggerType).holderKind;
        const char* problem = nullptr;
        switch (ref.effect->effectType) {
            case SA_EFFECT_GIVE_SA_ENT:
                if (holder != SA_HOLDER_ENTITY) problem = ") that cannot be given to an entity";
                break;
            case SA_EFFECT_GIVE_SA_PROP:
                if (holder != SA_HOLDER_PROP) problem = ") that cannot be given to a prop";
                break;
            case SA_EFFECT_GIVE_SA_ITEM:
                if (holder != SA_HOLDER_ITEM) problem = ") that cannot be given to an item";
                break;
            case SA_EFFECT_REMOVE_SA_ENT:
                if (holder != SA_HOLDER_ENTITY) problem = ") that cannot be found on an entity";
                break;
            case SA_EFFECT_REMOVE_SA_PROP:
                if (holder != SA_HOLDER_PROP) problem = ") that cannot be found on a prop";
                break;
            case SA_EFFECT_REMOVE_SA_ITEM:
                if (holder != SA_HOLDER_ITEM) problem = ") that cannot be found on an item";
                break;
            default:
                problem = ") for non-related effect";
                break;
        }
        if (problem) return refuse(ref.referrer + " effect data specifies ability (" + ref.tag + problem);
    }
    return true;
}

bool attachExplosionAbilities() {
    logInfo("Finding explosion-referenced special abilities");
    for (size_t i = 0; i < pendingExplosionAbilityNames.size(); ++i) {
        const std::string& names = pendingExplosionAbilityNames[i];
        // An entry of "-" names no abilities but keeps its place, because index i is also the
        // explosion's index in explosionCompendium.
        if (names == "-") continue;
        std::vector<std::string> tags;
        splitString(names, '|', tags);
        for (const std::string& tag : tags) {
            int index = getCompendiumIndex(specialAbilityCompendium, tag);
            const std::string explosion = i < explosionCompendium.size() ? explosionCompendium[i]->tag : "";
            if (index < 0) return refuse(explosion + " specifies unknown special ability (" + tag + ")");
            SpecialAbilityData* ability = specialAbilityCompendium[static_cast<size_t>(index)].get();
            if (triggerRow(ability->triggerType).holderKind != SA_HOLDER_EXPLOSION)
                return refuse(explosion +
                              " specifies special ability with trigger incompatible with explosions (" + tag +
                              ")");
            if (i < explosionCompendium.size()) explosionCompendium[i]->specialAbilities.push_back(ability);
        }
    }
    return true;
}

}  // namespace

// The order rules are checked for the whole compendium first, so no template is added and no
// effect is linked while an ability still breaks them.
void processSpecialAbilities() {
    clearSaTargetBodyPart();
    for (const auto& ability : specialAbilityCompendium)
        if (!checkEffectOrder(*ability)) return;
    if (!resolveAltTexts()) return;
    if (!resolveAbilityReferences()) return;
    attachExplosionAbilities();
}
