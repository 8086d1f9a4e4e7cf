#pragma once
// The values that events and the interface pass to ability conditions and effects besides
// the event's own objects.

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "toolkit/handles.h"
#include "toolkit/points.h"

struct BodyPartData;
class Entity;
class Item;
class SpecialAbilityData;

/// One collected ability on its way from collection to execution.
struct TriggeredAbility {
    const SpecialAbilityData* data = nullptr;
    Handle<Entity> actor;  ///< may be null or stale
    /// The event's extra text, copied: the record can outlive the event (an attack's carried
    /// list, a pending mutation). Empty for none.
    std::string messageText;
    Handle<Entity> mutationTarget;  ///< set by a delayed mutation
};

/// Collected abilities in collection order; the list owns them.
using TriggeredAbilityList = std::vector<std::unique_ptr<TriggeredAbility>>;

/// Delayed mutations waiting for their unit's death, owned; saved with the battle, emptied at
/// the end of every faction's turn and when the battle ends.
extern TriggeredAbilityList saPendingMutations;
/// Count, then per record the definition, the actor and the unit to mutate; the event's text is
/// not kept.
void writePendingMutations(std::ostream& out);
/// Replaces saPendingMutations with the saved list; false (list unchanged, stream failed) on a
/// damaged form.
bool readPendingMutations(std::istream& in);

/// The saEffectTypes the last ability run applied, one entry per applied effect.
extern std::vector<int> appliedEffectTypes;
/// Where the entries of the run that ended last begin in appliedEffectTypes: a run nested in
/// another leaves the enclosing runs' entries in front of its own.
extern size_t lastRunEffectsBegin;
/// Whether the run that ended last applied an effect of the type.
bool lastRunApplied(int effectType);

/// Event values read by the special conditions. Each field keeps the last value written to
/// it until the next event writes it again.
struct SaTriggerContext {
    std::string SA_NAME;      ///< tag of the ability just used by hand
    std::string DMG_TYPE;     ///< damage type name of the latest damage
    int DMG_AMT = 0;          ///< damage amount of the latest hit
    std::string ATTACK_MODE;  ///< attack mode name of the latest attack
    std::string I_SLOT;       ///< location name of the item that moved last (saItemLocationType)
};
extern SaTriggerContext saTriggerContext;

/// What the player chose for a manual use.
struct SaTarget {
    Pos3D position;                          ///< destination of a controlled teleport
    const BodyPartData* bodyPart = nullptr;  ///< the patient's body part chosen in the medi-kit window
    Handle<Item> mediKit;                    ///< the medi-kit in use
};
extern SaTarget saTarget;

/// Forgets the chosen body part; done once the datasets are processed.
void clearSaTargetBodyPart();
