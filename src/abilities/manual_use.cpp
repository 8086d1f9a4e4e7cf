/*
 * Decides what a use of a special ability costs, whether a cell is an acceptable target, and how
 * the use reaches the trigger code. saTargetKindOf() sorts a trigger type into unit, prop, item or
 * cell, and the second validity check, the duplicate removal and the application all branch on
 * that kind. The validity checks answer -1 for a pass and otherwise the id of the message
 * explaining the refusal. installAreaHooks() puts the same functions behind battleHooks, so area
 * abilities follow the same rules as single targets once it has run.
 */
#include "abilities/manual_use.h"

#include <algorithm>
#include <memory>
#include <string>

#include "abilities/ability_run.h"
#include "abilities/special_ability.h"
#include "battlescape/scenario_settings.h"
#include "data/item_data.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

namespace {

// A position with no cell gives an empty handle, the same answer as a cell nobody stands in.
Handle<Entity> entityAt(const Pos3D& p) {
    const Cell* cell = mapCellAt(p.x, p.y, p.z);
    return cell ? cell->getEntity() : Handle<Entity>();
}

std::string unrecognized(int triggerType) {
    return "unrecognized saTriggerType: " + std::to_string(triggerType);
}

/// The relation test's code for a relation r (0 hostile, 1 neutral, 2 friendly; -1 nobody):
/// -1 when it passes.
int relationCode(int relation, int r) {
    switch (relation) {
        case SA_RELATION_ONLY_HOSTILE:
            return r == 0 ? -1 : kMsgTargetHostile;
        case SA_RELATION_ONLY_NEUTRAL:
            return r == 1 ? -1 : kMsgTargetNeutral;
        case SA_RELATION_ONLY_FRIENDLY:
            return r == 2 ? -1 : kMsgTargetFriendly;
        case SA_RELATION_NOT_HOSTILE:
            // The r >= 0 guard matters in the three NOT tests: with nobody there r is -1, which
            // differs from 0, 1 and 2 and would otherwise pass. The ONLY tests compare for
            // equality, so -1 fails them without a guard.
            return r >= 0 && r != 0 ? -1 : kMsgTargetNotHostile;
        case SA_RELATION_NOT_NEUTRAL:
            return r >= 0 && r != 1 ? -1 : kMsgTargetNotNeutral;
        case SA_RELATION_NOT_FRIENDLY:
            return r >= 0 && r != 2 ? -1 : kMsgTargetNotFriend;
        default:
            return -1;
    }
}

}  // namespace

// TU_COST is read according to TU_TYPE: as time units directly, or as a percentage of the unit's
// maximum. A percentage without a living handle costs 0, as does an unrecognized type, which is
// also logged.
int SpecialAbilityData::getTriggerUseTimeCost(Handle<Entity> user) const {
    switch (TU_TYPE) {
        case SA_USE_TIME_ABSOLUTE:
            return TU_COST;
        case SA_USE_TIME_PERCENT: {
            const Entity* unit = user.get();
            return unit ? unit->getPercentOfMaxTU(TU_COST) : 0;
        }
        case SA_USE_TIME_COUNT:
            return 0;
        default:
            logError("unrecognized saUseTimeType (" + std::to_string(TU_TYPE) + ")",
                     "SpecialAbilityData::getTriggerUseTimeCost()");
            return 0;
    }
}

// A targeted trigger type has to be listed here to be usable: anything else becomes
// SA_TARGET_NONE, which the callers log as unrecognized.
int saTargetKindOf(int t) {
    switch (t) {
        case SA_TRIGGER_CAST_ON_ENT:
        case SA_TRIGGER_USE_ON_ENT:
        case SA_TRIGGER_ENT_NEW_TURN_E:
        case SA_TRIGGER_ENT_NEW_TURN2_E:
        case SA_TRIGGER_ENT_END_TURN_E:
        case SA_TRIGGER_PROP_NEW_RND_E:
        case SA_TRIGGER_ITEM_NEW_RND_E:
            return SA_TARGET_ENTITY;
        case SA_TRIGGER_CAST_ON_PROP:
        case SA_TRIGGER_USE_ON_PROP:
        case SA_TRIGGER_ENT_NEW_TURN_P:
        case SA_TRIGGER_ENT_END_TURN_P:
        case SA_TRIGGER_PROP_NEW_RND_P:
        case SA_TRIGGER_ITEM_NEW_RND_P:
            return SA_TARGET_PROP;
        case SA_TRIGGER_CAST_ON_ITEM:
        case SA_TRIGGER_USE_ON_ITEM:
        case SA_TRIGGER_ENT_NEW_TURN_I:
        case SA_TRIGGER_ENT_END_TURN_I:
        case SA_TRIGGER_PROP_NEW_RND_I:
        case SA_TRIGGER_ITEM_NEW_RND_I:
            return SA_TARGET_ITEM;
        case SA_TRIGGER_CAST_ON_CELL:
        case SA_TRIGGER_USE_ON_CELL:
        case SA_TRIGGER_ENT_NEW_TURN_C:
        case SA_TRIGGER_ENT_END_TURN_C:
        case SA_TRIGGER_PROP_NEW_RND_C:
        case SA_TRIGGER_ITEM_NEW_RND_C:
            return SA_TARGET_CELL;
        default:
            return SA_TARGET_NONE;
    }
}

// The sight half of the target test. A null user passes every case, and so does a user without a
// faction under SA_VIS_FAC_FOV; an unset visibility is logged and then accepted.
int checkSaTargetValidity1(int x, int y, int z, Handle<Entity> user, int visibility) {
    const Entity* unit = user.get();
    switch (visibility) {
        case SA_VIS_ANY:
            return -1;
        case SA_VIS_KNOWN:
            // The conditional operator binds more loosely than ||, so this reads as (no unit, or
            // cell known) ? pass : message.
            return !unit || unit->factionCanSeeAt(x, y, z) ? -1 : kMsgTargetUnknown;
        case SA_VIS_FAC_FOV: {
            const Faction* side = unit ? unit->getFaction().get() : nullptr;
            return !side || side->wasSeenAt(x, y, z) ? -1 : kMsgTargetUnseen;
        }
        case SA_VIS_ENT_FOV:
            return !unit || unit->isInFOV(x, y, z) ? -1 : kMsgTargetNotInFov;
        default:
            logError("SA that requires saTargetVisibilityType for trigger (manual) did not set it",
                     "checkSaTargetValidity1()");
            return -1;
    }
}

// Tests run in a fixed order (something of the right kind present, not the user itself, relation),
// and the first failure chooses the message. An empty cell aimed at with a unit ability therefore
// reports kMsgTargetNoUnit, whatever its relation setting.
int checkSaTargetValidity2(int x, int y, int z, Handle<Entity> user, const SpecialAbilityData& ability) {
    const Cell* cell = mapCellAt(x, y, z);
    switch (saTargetKindOf(ability.triggerType)) {
        case SA_TARGET_ENTITY:
            if (!cell || !cell->getEntity().get()) return kMsgTargetNoUnit;
            break;
        case SA_TARGET_PROP:
            if (!cell || !cell->getProp().get()) return kMsgTargetNoProp;
            break;
        case SA_TARGET_ITEM:
            if (!cell || cell->getItems().empty()) return kMsgTargetNoItem;
            break;
        case SA_TARGET_CELL:
            break;
        default:
            logError(unrecognized(ability.triggerType), "checkSaTargetValidity2()");
    }
    const Entity* unit = user.get();
    // The test is on the cell and not on the target's identity, so without SELF_OK an item or prop
    // sharing the user's cell is refused too.
    if (!ability.SELF_OK && unit && unit->occupies(Pos3D(x, y, z))) return kMsgTargetNotSelf;
    // Values outside the open range between SA_RELATION_NA and SA_RELATION_COUNT mean no relation
    // test. Returning here first means a missing user is refused only when there is a relation to
    // compare.
    if (ability.RELATION <= SA_RELATION_NA || ability.RELATION >= SA_RELATION_COUNT) return -1;
    if (!unit) return kMsgTargetNoUser;
    // A cell of nobody has no relation to the user: every relation test fails on it.
    const Entity* other = cell ? cell->getEntity().get() : nullptr;
    // For example, a friendly unit gives 2 and passes SA_RELATION_NOT_HOSTILE, while a hostile one
    // gives 0 and gets kMsgTargetNotHostile.
    const int r =
        other && battleScape ? battleScape->getAlliance(unit->getFaction(), other->getFaction()) : -1;
    return relationCode(ability.RELATION, r);
}

// A unit larger than one cell can appear once per cell it fills; only its first cell is kept, so
// the ability strikes it once. With a large unit A in cells a1 and a2 and another unit in b, the
// list a1, b, a2 becomes a1, b. Other target kinds keep their list unchanged.
void removeDuplicateValidTargets(const SpecialAbilityData& ability, std::vector<Pos3D>& targets) {
    const int kind = saTargetKindOf(ability.triggerType);
    if (kind == SA_TARGET_NONE) {
        logError(unrecognized(ability.triggerType), "removeDuplicateValidTargets()");
        return;
    }
    if (kind != SA_TARGET_ENTITY) return;
    // Erasing is confined to entries after i, so the index stays valid, and the size is read again
    // on each pass because the list may have shrunk.
    for (size_t i = 0; i < targets.size(); ++i) {
        const Handle<Entity> h = entityAt(targets[i]);
        const Entity* unit = h.get();
        if (!unit || unit->getRaceSize() <= 1) continue;
        const auto later = std::remove_if(targets.begin() + static_cast<std::ptrdiff_t>(i) + 1, targets.end(),
                                          [&](const Pos3D& p) { return entityAt(p) == h; });
        targets.erase(later, targets.end());
    }
}

void checkScenarioSuccessItem(Handle<Item> itemInUse) {
    const Item* it = itemInUse.get();
    // An empty success tag means no item counts; without that test, an item with an empty tag
    // would match it.
    if (it && it->getData() && !successItemTag.empty() && it->getData()->tag == successItemTag)
        scenarioSuccessRequest = true;
}

void checkScenarioSuccessProp(Handle<Prop> manipulated) {
    const Prop* prop = manipulated.get();
    if (prop && prop->getData() && !successPropTag.empty() && prop->getData()->tag == successPropTag)
        scenarioSuccessRequest = true;
}

// noCharge is 0 for the target that pays and nonzero for the rest, and it is handed on to
// checkTriggers() as well. Payment comes before the triggers run, and the list passed in holds the
// abilities they are checked against.
void applySpecialAbility(const SpecialAbilityData& ability, Handle<Entity> user, TriggeredAbilityList& list,
                         const Pos3D& target, int noCharge, Handle<Item> item, Handle<Item> itemInUse) {
    checkScenarioSuccessItem(itemInUse);
    if (noCharge == 0) {
        if (Entity* unit = user.get()) {
            // The raw TU_COST only decides whether to charge; the amount comes from
            // getTriggerUseTimeCost(), since a TU_COST of 25 may mean 25 units or 25 percent.
            if (ability.TU_COST != 0) unit->deductTime(ability.getTriggerUseTimeCost(user));
            if (ability.EN_COST != 0) unit->deductStamina(ability.EN_COST);
        }
    }
    const Cell* cell = mapCellAt(target.x, target.y, target.z);
    const int type = ability.triggerType;
    switch (saTargetKindOf(type)) {
        case SA_TARGET_ENTITY:
            checkTriggers(list, type, cell ? cell->getEntity() : Handle<Entity>(), Handle<Prop>(),
                          Handle<Item>(), nullptr, noCharge);
            return;
        case SA_TARGET_PROP:
            checkTriggers(list, type, Handle<Entity>(), cell ? cell->getProp() : Handle<Prop>(),
                          Handle<Item>(), nullptr, noCharge);
            return;
        case SA_TARGET_ITEM: {
            // An item named by the caller wins over the cell's contents; otherwise the first item
            // in the cell is taken. If there is none either, the handle goes on without a live
            // item.
            Handle<Item> target1 = item;
            if (!target1.get() && cell && !cell->getItems().empty()) target1 = cell->getItems().front();
            checkTriggers(list, type, Handle<Entity>(), Handle<Prop>(), target1, nullptr, noCharge);
            return;
        }
        case SA_TARGET_CELL:
            checkTriggers(list, type, Handle<Entity>(), Handle<Prop>(), Handle<Item>(), &target, noCharge);
            return;
        default:
            logError(unrecognized(type), "applySpecialAbility()");
    }
}

void installAreaHooks() {
    battleHooks.abilityArea = [](const SpecialAbilityData& a, AbilityArea& out) {
        // Braces fill the result by position, so this order has to follow that of AbilityArea.
        out = AbilityArea{a.RADIUS, a.V_RANGE, a.AOE_SHAPE, a.AOE_VIS};
        return true;
    };
    battleHooks.isAreaTarget = [](const Pos3D& cell, const SpecialAbilityData& ability, Entity* actor,
                                  int visibility, bool sightTest) {
        const Handle<Entity> user = actor ? actor->getHandle() : Handle<Entity>();
        // Turning sightTest off skips visibility alone; presence, self and relation are still
        // checked below. A null actor passes the sight test but fails an ability that has a
        // relation test.
        if (sightTest && checkSaTargetValidity1(cell.x, cell.y, cell.z, user, visibility) != -1) return false;
        return checkSaTargetValidity2(cell.x, cell.y, cell.z, user, ability) == -1;
    };
    battleHooks.applyAreaAbility = [](const TriggeredAbility& record, Entity* unit, Prop*, Item*,
                                      std::vector<Pos3D>& targets) {
        if (!record.data) return;
        const SpecialAbilityData& ability = *record.data;
        const Handle<Entity> user = unit ? unit->getHandle() : Handle<Entity>();
        // Duplicates have to go before the loop, because the position in the list decides who pays
        // and a large unit would otherwise be hit once per cell.
        removeDuplicateValidTargets(ability, targets);
        // Only the first target pays and is announced: one use however many cells it reaches.
        for (size_t i = 0; i < targets.size(); ++i) {
            // Each target gets a new list holding its own copy of the record, so nothing left in
            // the list by one target carries over to the next. With three targets, noCharge runs
            // 0, 1, 2 and only the first deducts time and stamina.
            TriggeredAbilityList list;
            list.push_back(std::make_unique<TriggeredAbility>(record));
            applySpecialAbility(ability, user, list, targets[i], static_cast<int>(i), Handle<Item>());
        }
    };
}
