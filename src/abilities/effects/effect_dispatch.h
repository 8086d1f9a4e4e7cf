#pragma once
// The effect dispatch: one handler per effect type. A run hands each effect that goes ahead to
// the handler of its type, which finds its targets, acts, and says whether it counts as
// performed. The families of effects register their handlers here; a type whose family has
// none does nothing and does not count.

#include <functional>

#include "abilities/conditions.h"
#include "world/trigger_context.h"

class SpecialAbilityEffect;

/// What an effect reports back to its run.
enum class EffectOutcome {
    SKIPPED,    ///< did nothing: not counted
    PERFORMED,  ///< counted as performed
    /// Counted as performed, and the ability's record has left the run's list (a delayed
    /// mutation waiting for its unit's death): the ability's later effects do not run.
    LEFT_LIST
};

/// One effect about to run, with what its handler may read and change.
struct EffectRun {
    const SpecialAbilityEffect& effect;
    TriggeredAbility& ability;   ///< the record being run (its data, actor and text)
    TriggeredAbilityList& list;  ///< the run's list, which the record may leave
    size_t index;                ///< the record's place in the list
    int triggerType;
    EffectObjects objects;  ///< the run's entity, prop, item and position
    /// The items this effect's own conditions picked (DECISIONS #34: one filter per effect).
    const ConditionItemTargets& itemTargets;
};

using EffectHandler = std::function<EffectOutcome(EffectRun&)>;

/// Replaces the handler of one type (tests install recorders); an empty handler does nothing.
void setEffectHandler(int effectType, EffectHandler handler);
/// Every type back to its family's handler.
void resetEffectHandlers();
/// Runs the effect through the handler of its type, which lies in 0 .. SA_EFFECT_COUNT - 1.
EffectOutcome dispatchEffect(EffectRun& run);
