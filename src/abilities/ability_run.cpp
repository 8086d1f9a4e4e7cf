#include "abilities/ability_run.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "abilities/ability_tables.h"
#include "abilities/conditions.h"
#include "abilities/effects/effect_dispatch.h"
#include "abilities/effects/effect_targets.h"
#include "abilities/special_ability.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "toolkit/text.h"
#include "world/battle_hooks.h"
#include "world/items/item.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

namespace {

const char* const kCheckTriggersPlace = "checkTriggers()";

int runDepth = 0;

/// A member of a weight group that passed, with the items its own conditions picked.
struct Candidate {
    size_t index;
    ConditionItemTargets items;
};

/// What one ability's walk over its effects has counted so far.
struct AbilityWalk {
    int passed = 0;
    int failed = 0;
    int counted = 0;
    bool lastPassed = false;
    int groupStart = -1;
    int groupEnd = -1;
    std::vector<Candidate> candidates;
    bool resume = false;
};

/// How a walk over the list ended.
enum class RunEnd {
    DONE,     ///< every ability was walked
    STOPPED,  ///< an object of the run is gone: the rest does not run
    ABORTED   ///< an unknown effect type: the run fails
};

bool contingencyAllows(int contingency, const AbilityWalk& w) {
    switch (contingency) {
        case SA_CONTINGENCY_NONE:
            return true;
        case SA_CONTINGENCY_PASSED:
            return w.passed > 0;
        case SA_CONTINGENCY_PASSED_ALL:
            return w.passed == w.counted;
        case SA_CONTINGENCY_PASSED_LAST:
            return w.lastPassed;
        case SA_CONTINGENCY_FAILED:
            return w.failed > 0;
        case SA_CONTINGENCY_FAILED_ALL:
            return w.failed == w.counted;
        case SA_CONTINGENCY_FAILED_LAST:
            return !w.lastPassed;
        default:
            logFatal("unrecognized saContingencyType: " + intToString(contingency), kCheckTriggersPlace);
            return false;
    }
}

bool validEffectType(int type) {
    return type >= 0 && type < SA_EFFECT_COUNT;
}

/// The first failing check of the run's objects logs its entry; true when all pass.
bool objectsPresent(int type, const EffectObjects& o) {
    const std::string name = saTriggerTypeNames[type];
    const unsigned char* wants = triggerRow(type).effectTargets;
    const char* const missing[3] = {"entity", "prop", "item"};
    const bool isNull[3] = {o.entity.isNull(), o.prop.isNull(), o.item.isNull()};
    for (int k = 0; k < 3; ++k)
        if (wants[k] && isNull[k]) {
            logError(
                std::string("Called without ") + missing[k] + " parameter (required by type: " + name + ")",
                kCheckTriggersPlace);
            return false;
        }
    if (wants[SA_OBJECT_POSITION] && !o.pos) {
        logError("Called without pos parameter (required by type: " + name + ")", kCheckTriggersPlace);
        return false;
    }
    if (isNull[0] && isNull[1] && isNull[2] && !o.pos) {
        logError("No object parameter provided (checking type: " + name + ")", kCheckTriggersPlace);
        return false;
    }
    const bool stale[3] = {!isNull[0] && !o.entity.get(), !isNull[1] && !o.prop.get(),
                           !isNull[2] && !o.item.get()};
    const char* const kinds[3] = {"Entity", "Prop", "Item"};
    for (int k = 0; k < 3; ++k)
        if (stale[k]) {
            logWarning(std::string(kinds[k]) + " handle invalid (checking type: " + name + ")",
                       kCheckTriggersPlace);
            return false;
        }
    return true;
}

bool objectsGone(const EffectObjects& o) {
    return (o.entity.notNull() && !o.entity.get()) || (o.prop.notNull() && !o.prop.get()) ||
           (o.item.notNull() && !o.item.get());
}

/// Draws one member of a weight group by WEIGHT; -1 when the weights sum below 1.
int drawCandidate(const SpecialAbilityData& data, const std::vector<Candidate>& candidates) {
    // Each WEIGHT may be as large as an int holds: the sum is taken in 64 bits, and a sum past
    // what a float draw counts exactly is drawn as a fraction of it.
    constexpr int64_t kExactDraw = int64_t{1} << 24;
    int64_t sum = 0;
    for (const Candidate& c : candidates) sum += data.effects[c.index]->weight;
    if (sum < 1) return -1;
    int64_t r =
        sum <= kExactDraw
            ? randomGen.randInt(1, static_cast<float>(sum))
            : 1 + std::min<int64_t>(static_cast<int64_t>(static_cast<double>(randomGen.randFloat(0, 1)) *
                                                         static_cast<double>(sum)),
                                    sum - 1);
    for (size_t k = 0; k < candidates.size(); ++k) {
        r -= data.effects[candidates[k].index]->weight;
        if (r <= 0) return static_cast<int>(k);
    }
    return static_cast<int>(candidates.size()) - 1;
}

/// The announcement of an ability whose actor is there: its message and particle.
void announce(const TriggeredAbility& record, Entity& actor) {
    const SpecialAbilityData& data = *record.data;
    if (data.triggerMessage != -1)
        COMBAT_MSG(data.triggerMessage, record.messageText, "", "", &actor, nullptr, Pos3D());
    saSpawnParticles(data.PARTICLE, entityCells(actor), nullptr);
}

/// The run's state across its abilities.
struct ListRun {
    TriggeredAbilityList& list;
    int triggerType;
    EffectObjects objects;
    int quiet;
    bool recordLeft = false;  ///< the record being walked left the list

    /// Runs one effect that went ahead; false for an unknown type.
    bool runEffect(size_t recordIndex, const SpecialAbilityEffect& effect,
                   const ConditionItemTargets& items) {
        if (!validEffectType(effect.effectType)) {
            logError("unrecognized saEffectType: " + intToString(effect.effectType), kCheckTriggersPlace);
            return false;
        }
        EffectRun run{effect, *list[recordIndex], list, recordIndex, triggerType, objects, items};
        const EffectOutcome outcome = dispatchEffect(run);
        if (outcome != EffectOutcome::SKIPPED) appliedEffectTypes.push_back(effect.effectType);
        if (outcome == EffectOutcome::LEFT_LIST) recordLeft = true;
        return true;
    }

    RunEnd walkAbility(size_t recordIndex) {
        TriggeredAbility& record = *list[recordIndex];
        const SpecialAbilityData& data = *record.data;
        if (!quiet)
            if (Entity* actor = record.actor.get()) announce(record, *actor);
        const auto& effects = data.effects;
        const int count = static_cast<int>(effects.size());
        AbilityWalk w;
        int j = 0;
        while (true) {
            if (w.resume) {
                j = w.groupEnd + 1;
                w.resume = false;
            }
            if (j >= count) return RunEnd::DONE;
            if (objectsGone(objects)) return RunEnd::STOPPED;
            const SpecialAbilityEffect& effect = *effects[static_cast<size_t>(j)];
            if (effect.weight != 0 && j > w.groupEnd) {
                if (w.groupStart != -1) {
                    w.candidates.clear();
                    w.resume = false;
                }
                w.groupStart = w.groupEnd = j;
                while (w.groupEnd + 1 < count && effects[static_cast<size_t>(w.groupEnd + 1)]->weight != 0)
                    ++w.groupEnd;
            }

            ConditionItemTargets items;
            bool passes = false;
            const bool needsActor =
                validEffectType(effect.effectType) && effectRow(effect.effectType).actorRequired;
            if (!(needsActor && !record.actor.get()) && contingencyAllows(effect.contingency, w))
                passes = checkEffectConditions(effect, objects, items);

            if (w.groupStart <= j && j <= w.groupEnd) {
                if (passes) w.candidates.push_back({static_cast<size_t>(j), std::move(items)});
                if (j != w.groupEnd) {
                    ++j;
                    continue;
                }
                ++w.counted;
                const int chosen = w.candidates.empty() ? -1 : drawCandidate(data, w.candidates);
                if (chosen < 0) {
                    ++w.failed;
                    w.lastPassed = false;
                    ++j;
                    continue;
                }
                ++w.passed;
                w.lastPassed = true;
                const Candidate& c = w.candidates[static_cast<size_t>(chosen)];
                if (!runEffect(recordIndex, *effects[c.index], c.items)) return RunEnd::ABORTED;
                w.resume = true;
            } else {
                ++w.counted;
                if (!passes) {
                    ++w.failed;
                    w.lastPassed = false;
                    ++j;
                    continue;
                }
                ++w.passed;
                w.lastPassed = true;
                if (!runEffect(recordIndex, effect, items)) return RunEnd::ABORTED;
                ++j;
            }
            if (recordLeft) return RunEnd::DONE;
        }
    }

    RunEnd walk() {
        // The list can lose records while it runs: its size is read again at every step.
        for (size_t i = 0; i < list.size(); ++i) {
            const TriggeredAbility* record = list[i].get();
            if (!record || !record->data || record->data->triggerType != triggerType) continue;
            recordLeft = false;
            const RunEnd end = walkAbility(i);
            if (end != RunEnd::DONE) return end;
            // The record that followed the one that left is the next one run.
            if (recordLeft) --i;
        }
        return RunEnd::DONE;
    }
};

/// Counts the run as under way, and on leaving puts the performed types of the enclosing runs
/// back in front of its own (DECISIONS #33).
class RunScope {
public:
    RunScope() : outer(std::move(appliedEffectTypes)) {
        appliedEffectTypes.clear();
        ++runDepth;
    }
    ~RunScope() {
        --runDepth;
        lastRunEffectsBegin = runDepth == 0 ? 0 : outer.size();
        if (runDepth == 0) return;
        outer.insert(outer.end(), appliedEffectTypes.begin(), appliedEffectTypes.end());
        appliedEffectTypes = std::move(outer);
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    std::vector<int> outer;
};

}  // namespace

int abilityRunDepth() {
    return runDepth;
}

bool checkTriggers(TriggeredAbilityList& list, int triggerType, Handle<Entity> entity, Handle<Prop> prop,
                   Handle<Item> item, const Pos3D* pos, int quiet) {
    if (triggerType < 0 || triggerType >= SA_TRIGGER_COUNT) {
        logError("unrecognized saTriggerType: " + intToString(triggerType), kCheckTriggersPlace);
        return false;
    }
    if (runDepth >= kMaxAbilityRunDepth) {
        logError("Ability runs nested " + intToString(kMaxAbilityRunDepth) +
                     " deep (checking type: " + saTriggerTypeNames[triggerType] + ")",
                 kCheckTriggersPlace);
        return false;
    }
    const EffectObjects objects{entity, prop, item, pos};
    if (!objectsPresent(triggerType, objects)) return false;

    RunScope scope;
    ListRun run{list, triggerType, objects, quiet};
    const RunEnd end = run.walk();
    // Only what this run (with the runs nested in it) performed counts for its result.
    return end != RunEnd::ABORTED && !appliedEffectTypes.empty();
}
