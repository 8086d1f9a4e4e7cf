#pragma once
// The special-abilities dataset: loading "/objects/special_abilities.xt" into
// specialAbilityCompendium, the post-load resolution, and the references to records of other
// datasets that wait until those datasets are loaded.

#include <functional>
#include <string>
#include <vector>

#include "abilities/special_ability.h"
#include "data/pending.h"

class MessageStyle;

/// What the loader needs of datasets that live in layers above this one (2-D particles,
/// combat messages). The game fills it in before the datasets are loaded; tests and tools fill
/// it with their own. A lookup left empty finds nothing. Sounds and 3-D particle templates are
/// found through the data layer's links; traits, explosions, faction and damage type names are
/// read from the layers below directly.
struct AbilityDatasetLinks {
    /// The 2-D particle template with the tag, or null; `typeName` gets its particleType name.
    std::function<const Particle2D::ParticleData*(const std::string& tag, std::string& typeName)>
        findParticle2D;
    /// The combat message style with the tag, or null after an ERROR "Object not found: " entry.
    std::function<const MessageStyle*(const std::string& tag)> findCombatStyle;
    /// The default combat message styles of trigger and effect types.
    std::function<const MessageStyle*(int triggerType)> triggerDefaultStyle;
    std::function<const MessageStyle*(int effectType)> effectDefaultStyle;
    /// Appends a combat message template; returns its id (its index among the templates).
    std::function<int(const std::string& tag, int knowledge, const MessageStyle* style,
                      const std::string& text)>
        addCombatMessage;
    /// The knowledge and style of the combat message template with the id; false when none.
    std::function<bool(int id, int& knowledge, const MessageStyle*& style)> combatMessage;
};

extern AbilityDatasetLinks abilityDatasetLinks;

/// Reads the dataset into specialAbilityCompendium. False when the file cannot be opened or a
/// line is refused (after its FATAL entry). Names of records of later datasets go to the
/// pending lists of data/pending.h.
bool loadSpecialAbilities(const std::string& path);
/// The checks and references that need the whole file: effect order, alternative texts,
/// abilities named by effects and by explosions. Runs once, right after loading.
void processSpecialAbilities();

/// Installs the data layer's lookups of abilities and the setters of the effect records that
/// the processors of later datasets complete (see data/pending.h). The game's dataset
/// registration calls it once; the loader does not.
void linkAbilitiesToDatasets();

/// The ALT_TEXT effect data, resolved after loading: parallel lists, one entry per effect.
extern std::vector<const SpecialAbilityData*> pendingAltTextAbilities;
extern std::vector<SpecialAbilityEffect*> pendingAltTextEffects;
extern std::vector<std::string> pendingAltTexts;
extern std::vector<std::string> pendingAltTextStyles;  ///< empty: the effect message's style

/// An SA effect data item waiting for the whole file: the named ability's tag, the effect, and
/// the tag of the ability that holds the effect.
struct PendingAbilityReference {
    std::string tag;
    SpecialAbilityEffect* effect = nullptr;
    std::string referrer;
};
extern std::vector<PendingAbilityReference> pendingEffectAbilityRefs;

/// Empties the pending lists that processSpecialAbilities resolves.
void clearPendingAbilityReferences();
