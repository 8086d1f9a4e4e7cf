/*
 * Decides whether the conditions of special abilities hold, at two times: when an event collects
 * abilities and when an effect is about to act. Both entry points run a condition list under its
 * bracket groups, sort each condition by the numeric range of its type, find the unit, prop, item
 * or cell it speaks of, and pass that subject to the same measuring helpers, which leave the
 * comparison to the condition itself. The times differ mainly in what replaces a missing subject:
 * the actor at collection, the other objects of the effect later. A subject that cannot be found
 * makes the condition false. Item conditions at effect time also shrink a target list that the
 * caller gets back.
 */
#include "abilities/conditions.h"

#include <algorithm>
#include <string>

#include "abilities/ability_tables.h"
#include "abilities/special_ability.h"
#include "data/cell_data.h"
#include "data/entity_data.h"
#include "data/item_data.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "data/prop_data.h"
#include "data/race_data.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "toolkit/text.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/factions/faction_names.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/traits/special_abilities.h"
#include "world/trigger_context.h"
#include "world/units/entity.h"

namespace {

// Place names for the log, one for each time of evaluation, so that a message about a bad
// condition type tells which pass met it.
const char* const kCollectionPlace = "SpecialAbilities::loadSpecialAbilities()";
const char* const kEffectPlace = "checkTriggers()";

/// The distance conditions' value when nothing counts.
constexpr int kNothingFound = 9999;

/// The two times a condition is evaluated; a few types measure differently at each.
enum class When { Collection, Effect };

/// The faction range conditions differ only in whom they pass over.
enum class RangeKind { All, SharedLevel, Seen };

// The parameter is kept as text and converted at each check. Its meaning depends on the condition
// type: a faction kind for the range conditions, a trait for the trait conditions, an ability for
// the count conditions.
int parameterOf(const SpecialAbilityCondition& c) {
    return stringToInt(c.parameter);
}

// A value outside the table yields an empty text instead of a read past its end. A unit without a
// faction relies on this: its kind is set to -1 and is compared as "".
const char* nameOr(const char* const* table, int count, int value) {
    return value >= 0 && value < count ? table[value] : "";
}

// ---- Faction distances.

Faction* factionOfKind(int kind) {
    // Outside a battle there is no battlescape to ask, so the result is null and the range
    // conditions measure 9999.
    return battleScape ? battleScape->findFaction(kind).get() : nullptr;
}

/// The nearest conscious member of the faction of that kind, by the horizontal distance from
/// its centre to `from`; `counts` passes members over.
template <typename Counts>
int nearestMember(int kind, const Pos3D& from, Counts&& counts) {
    const Faction* faction = factionOfKind(kind);
    // Starting from 9999 lets a missing faction or a faction with no counting member read as very
    // far away: a test for less than 10 fails and one for more than 10 passes.
    int best = kNothingFound;
    if (!faction) return best;
    for (Handle<Entity> h : faction->getMembers()) {
        const Entity* member = h.get();
        // The order matters: `counts` runs last, on a handle already known to resolve, and the
        // prop version dereferences that handle without a test of its own.
        if (!member || member->isUnconscious() || !counts(h)) continue;
        Pos3D centre;
        member->getCenter(centre);
        // Only x and y enter the distance, so a member directly above counts as 0 away. With
        // members at 7, 4 and 12 the best value goes from 9999 to 7, then 4, and stays 4.
        best = std::min(best, distance2D(centre.x, centre.y, from.x, from.y));
    }
    return best;
}

int entityFactionRange(const Entity& subject, int kind, RangeKind range) {
    Pos3D from;
    subject.getCenter(from);
    // A conscious subject of that faction is a member of it and so counts itself, at 0.
    return nearestMember(kind, from, [&](Handle<Entity> member) {
        if (range == RangeKind::SharedLevel) return subject.sharesLevelWith(member);
        // Sight is asked from the subject towards the member, not the other way round.
        if (range == RangeKind::Seen) return subject.canSee(member);
        return true;
    });
}

int propFactionRange(const Prop& prop, int kind, bool sharedLevel) {
    // Measures from the prop's own position, whereas the members are still taken at their centres.
    return nearestMember(kind, prop.getPos(), [&](Handle<Entity> member) {
        return !sharedLevel || member->sharesLevelWithProp(prop.getHandle());
    });
}

// ---- What each subject measures.

/// The names of the items in the unit's two hands, primary first; a condition on them passes
/// when either passes.
bool anyHeldItemName(const SpecialAbilityCondition& c, const Entity& unit) {
    // An empty hand compares nothing, so a unit with both hands empty fails even a != condition.
    // With a knife in one hand and a pistol in the other, "!= knife" passes through the pistol.
    for (int hand : {1, 2}) {
        const InvSlotData* slot = unit.getManipulableSlot(hand);
        const Item* item = slot ? unit.getItemInSlot(slot).get() : nullptr;
        if (item && item->getData() && c.checkCondition(item->getDataName())) return true;
    }
    return false;
}

// Missing unit data or race data is replaced by an empty text or 0 and the comparison still runs,
// so a != condition can pass on it. The `when` argument changes only the attribute group from ST
// to ME; the other cases measure alike at both times.
bool checkOnEntity(const SpecialAbilityCondition& c, const Entity& e, When when) {
    const EntityData* data = e.getData();
    const RaceData* race = e.getRace();
    const int type = c.conditionType;
    switch (type) {
        case SA_CONDITION_E_TAG:
            return c.checkCondition(data ? data->tag : std::string());
        case SA_CONDITION_E_NAME:
            return c.checkCondition(data ? data->name : std::string());
        case SA_CONDITION_E_RACE:
            return c.checkCondition(race ? race->tag : std::string());
        case SA_CONDITION_E_SIZE:
            return c.checkCondition(race ? race->size : 0);
        case SA_CONDITION_E_MASS:
            return c.checkCondition(race ? race->weight : 0);
        case SA_CONDITION_E_GENDER:
            return c.checkCondition(std::string(nameOr(genderTypeNames, GENDER_TYPE_COUNT, e.getGender())));
        case SA_CONDITION_E_UNCONSCIOUS:
            // Only life state 1 compares as 1; every other state compares as 0.
            return c.checkCondition(e.getLifeState() == 1 ? 1 : 0);
        case SA_CONDITION_E_FACTION: {
            const Faction* faction = e.getFaction().get();
            const int kind = faction ? faction->getKind() : -1;
            return c.checkCondition(std::string(nameOr(factionNames, kFactionKindCount, kind)));
        }
        case SA_CONDITION_E_FACTION_COUNT:
            return c.checkCondition(e.getFactionCount());
        case SA_CONDITION_E_KNEELING:
            return c.checkCondition(e.isKneeling() ? 1 : 0);
        case SA_CONDITION_E_STUN:
            return c.checkCondition(e.getStun());
        case SA_CONDITION_E_WOUNDS:
            return c.checkCondition(e.getWoundCount());
        case SA_CONDITION_E_HELD_ITEM:
        case SA_CONDITION_E_HELD_ITEM_CONSUME:
            // Both held item types get the same test here. They part at effect time, where
            // checkEffectCondition refuses the consuming one before it gets this far.
            return anyHeldItemName(c, e);
        case SA_CONDITION_E_CARRY_ITEM:
            // One passing item is enough. Handles that no longer resolve and items without data
            // are skipped, and a unit that carries nothing fails whatever the operator.
            return std::any_of(e.getItems().begin(), e.getItems().end(), [&](Handle<Item> h) {
                const Item* item = h.get();
                return item && item->getData() && c.checkCondition(item->getDataName());
            });
        case SA_CONDITION_E_MOTION:
            return c.checkCondition(e.getMotion());
        case SA_CONDITION_E_FIRE:
            return c.checkCondition(e.getFireLevel());
        case SA_CONDITION_E_TU:
            return c.checkCondition(e.getAttribCurrent(ATTRIB_TU));
        case SA_CONDITION_E_TU_MAX:
            return c.checkCondition(e.getAttribMax(ATTRIB_TU));
        case SA_CONDITION_E_TU_PERCENT:
            return c.checkCondition(e.getAttribPercent(ATTRIB_TU));
        case SA_CONDITION_E_EN:
            return c.checkCondition(e.getAttribCurrent(ATTRIB_EN));
        case SA_CONDITION_E_EN_MAX:
            return c.checkCondition(e.getAttribMax(ATTRIB_EN));
        case SA_CONDITION_E_EN_PERCENT:
            return c.checkCondition(e.getAttribPercent(ATTRIB_EN));
        case SA_CONDITION_E_HP:
            return c.checkCondition(e.getAttribCurrent(ATTRIB_HP));
        case SA_CONDITION_E_HP_MAX:
            return c.checkCondition(e.getAttribMax(ATTRIB_HP));
        case SA_CONDITION_E_HP_PERCENT:
            return c.checkCondition(e.getAttribPercent(ATTRIB_HP));
        case SA_CONDITION_E_HP_DAMAGE:
            // Damage is what is missing from the maximum: 40 at most and 25 now gives 15.
            return c.checkCondition(e.getAttribMax(ATTRIB_HP) - e.getAttribCurrent(ATTRIB_HP));
        case SA_CONDITION_E_BR:
            // Named for bravery, it reads morale (the attribute after ST), current at both times.
            return c.checkCondition(e.getAttribCurrent(ATTRIB_MO));
        case SA_CONDITION_E_ST:
        case SA_CONDITION_E_MO:
        case SA_CONDITION_E_RE:
        case SA_CONDITION_E_FA:
        case SA_CONDITION_E_TA:
        case SA_CONDITION_E_PS:
        case SA_CONDITION_E_PK:
        case SA_CONDITION_E_ME: {
            // ST to ME read the attributes 3 to 11 in condition order, so E_MO reads bravery.
            const int attribute = ATTRIB_ST + (type - SA_CONDITION_E_ST);
            // Collection compares the current value, an effect the maximum. A unit with a current
            // 45 out of 60 is therefore tested as 45 when the ability is collected and as 60 when
            // its effect is checked.
            return c.checkCondition(when == When::Effect ? e.getAttribMax(attribute)
                                                         : e.getAttribCurrent(attribute));
        }
        case SA_CONDITION_E_ARMOR_NAME:
            return c.checkCondition(e.getArmorName());
        case SA_CONDITION_E_ARMOR_FRONT:
            return c.checkCondition(e.getArmorValues()[0]);
        case SA_CONDITION_E_ARMOR_PERCENT:
            return c.checkCondition(e.getArmorPercent());
        case SA_CONDITION_E_TRAIT:
            return c.checkCondition(e.getTraitDegree(parameterOf(c)));
        case SA_CONDITION_E_SA_COUNT:
            return c.checkCondition(e.countSpecialAbility(parameterOf(c)));
        case SA_CONDITION_E_FACTION_RANGE:
            return c.checkCondition(entityFactionRange(e, parameterOf(c), RangeKind::All));
        case SA_CONDITION_E_FACTION_RANGE_Z:
            return c.checkCondition(entityFactionRange(e, parameterOf(c), RangeKind::SharedLevel));
        case SA_CONDITION_E_FACTION_SPOT:
            return c.checkCondition(entityFactionRange(e, parameterOf(c), RangeKind::Seen));
        case SA_CONDITION_E_ENEMY_RANGE: {
            const Faction* faction = e.getFaction().get();
            // A unit without a faction has no hostiles to measure, so it gets the same 9999 as an
            // empty range search.
            return c.checkCondition(faction ? faction->getNearestVisibleHostile(e) : kNothingFound);
        }
        default:
            return false;
    }
}

bool checkOnProp(const SpecialAbilityCondition& c, const Prop& p) {
    const PropData* data = p.getData();
    // The material is reached only through the prop data, so a prop without data also has no
    // material, and both kinds of condition fall back to 0 or an empty text.
    const MaterialData* material = data ? data->material : nullptr;
    switch (c.conditionType) {
        case SA_CONDITION_P_TAG:
            return c.checkCondition(p.getTag());
        case SA_CONDITION_P_NAME:
            return c.checkCondition(p.getDataName());
        case SA_CONDITION_P_INTEG:
            return c.checkCondition(p.getBaseIntegrity());
        case SA_CONDITION_P_MASS:
            return c.checkCondition(data ? data->weight : 0);
        case SA_CONDITION_P_ROOT:
            return c.checkCondition(data ? data->spareValue : 0);
        case SA_CONDITION_P_MATERIAL:
            return c.checkCondition(material ? material->tag : std::string());
        case SA_CONDITION_P_FIRE_RESIST:
            return c.checkCondition(material ? material->ignitionThreshold : 0);
        case SA_CONDITION_P_FIRE:
            return c.checkCondition(p.getFireLevel());
        case SA_CONDITION_P_TRAIT:
            return c.checkCondition(p.getTraitDegree(parameterOf(c)));
        case SA_CONDITION_P_SA_COUNT:
            return c.checkCondition(p.countSpecialAbility(parameterOf(c)));
        case SA_CONDITION_P_FACTION_RANGE:
            return c.checkCondition(propFactionRange(p, parameterOf(c), false));
        case SA_CONDITION_P_FACTION_RANGE_Z:
            return c.checkCondition(propFactionRange(p, parameterOf(c), true));
        default:
            return false;
    }
}

bool checkOnItem(const SpecialAbilityCondition& c, const Item& item) {
    const ItemData* data = item.getData();
    // Unlike units and props, an item without data fails outright: no default is compared, so !=
    // conditions fail too.
    if (!data) return false;
    switch (c.conditionType) {
        case SA_CONDITION_I_TAG:
            return c.checkCondition(data->tag);
        case SA_CONDITION_I_NAME:
            return c.checkCondition(item.getDataName());
        case SA_CONDITION_I_ENCUMBRANCE:
            return c.checkCondition(item.getWeight());
        case SA_CONDITION_I_INTEG:
            return c.checkCondition(item.getDurability());
        case SA_CONDITION_I_TRAIT:
            return c.checkCondition(item.getTraitDegree(parameterOf(c)));
        case SA_CONDITION_I_SA_COUNT:
            return c.checkCondition(item.countSpecialAbility(parameterOf(c)));
        default:
            return false;
    }
}

/// Every cell above, to the top level, is open air (a cell on the top level has open sky).
bool hasOpenSky(const Pos3D& p) {
    // The search starts one level up, so the cell itself is not examined. On a map of 4 levels a
    // cell at level 1 needs levels 2 and 3 empty; at level 3 the loop does not run and the result
    // is true.
    for (int z = p.z + 1; z < cellMap.getSizeZ(); ++z) {
        const Cell* above = mapCellAt(Pos3D(p.x, p.y, z));
        // A position above that has no cell counts as covered, just like one that is not empty.
        if (!above || !above->isEmpty()) return false;
    }
    return true;
}

// The position comes along with the cell because the open sky test has to look up the cells above
// it.
bool checkOnCell(const SpecialAbilityCondition& c, const Cell& cell, const Pos3D& at) {
    const CellData* data = cell.getData();
    const MaterialData* material = cell.getMaterial();
    const bool closed = !cell.isPassable();
    const bool hasProp = cell.getProp().get() != nullptr;
    switch (c.conditionType) {
        case SA_CONDITION_C_TAG:
            return c.checkCondition(cell.getTag());
        case SA_CONDITION_C_NAME:
            return c.checkCondition(cell.getDataName());
        case SA_CONDITION_C_INTEG:
            return c.checkCondition(data ? data->integrity : 0);
        case SA_CONDITION_C_MATERIAL:
            return c.checkCondition(material ? material->tag : std::string());
        case SA_CONDITION_C_FIRE_RESIST:
            return c.checkCondition(material ? material->ignitionThreshold : 0);
        case SA_CONDITION_C_FIRE:
            return c.checkCondition(cell.getFireLevel());
        case SA_CONDITION_C_BLOCKED1:
            // The whole chain of || is the test of the ?: operator. A unit standing in a passable
            // cell without a prop gives 1 here and 0 for the second blocked condition, which
            // ignores units.
            return c.checkCondition(closed || hasProp || cell.getEntity().get() != nullptr ? 1 : 0);
        case SA_CONDITION_C_BLOCKED2:
            return c.checkCondition(closed || hasProp ? 1 : 0);
        case SA_CONDITION_C_TRAIT:
            return c.checkCondition(cell.getTraitDegree(parameterOf(c)));
        case SA_CONDITION_C_OPEN_SKY:
            return c.checkCondition(hasOpenSky(at) ? 1 : 0);
        default:
            return false;
    }
}

bool checkOnCellAt(const SpecialAbilityCondition& c, const Pos3D& at) {
    const Cell* cell = mapCellAt(at);
    // A position without a cell fails the condition whatever its operator.
    return cell && checkOnCell(c, *cell, at);
}

// ---- The kinds of condition, by their number.

bool isEventCondition(int t) {
    // These range tests depend on the order of the enumeration. A type added between two bounds is
    // routed by itself, but it yields false until the matching checkOn function has a case for it.
    // SA_CONDITION_COUNT is a condition of its own, on the use count; the number of types is
    // SA_CONDITION_TYPE_COUNT. Cell conditions have no test here, being whatever the dispatchers
    // have left at the end.
    return t >= SA_CONDITION_COUNT && t <= SA_CONDITION_I_SLOT;
}
bool isEntityCondition(int t) {
    return t >= SA_CONDITION_E_TAG && t <= SA_CONDITION_E_ENEMY_RANGE;
}
bool isPropCondition(int t) {
    return t >= SA_CONDITION_P_TAG && t <= SA_CONDITION_P_FACTION_RANGE_Z;
}
bool isItemCondition(int t) {
    return t >= SA_CONDITION_I_TAG && t <= SA_CONDITION_I_SA_COUNT;
}

bool rollRandom(const SpecialAbilityCondition& c) {
    // Each check draws a new number, so the same condition can pass at one check and fail at the
    // next.
    return c.checkCondition(randomGen.randInt(1, 100));
}

/// The instance, its list and the values the latest events left.
bool checkOnEvent(const SpecialAbilityCondition& c, const ConditionEvent& event) {
    // The instance may be null, and the conditions that read its counters then fail instead of
    // comparing a default.
    const SpecialAbility* instance = event.instance;
    const int round = currentBattleRound();
    switch (c.conditionType) {
        case SA_CONDITION_COUNT:
            return instance && c.checkCondition(instance->useCount);
        case SA_CONDITION_SA_LIFETIME:
            // Ages are differences of rounds: an instance created in round 3 has a lifetime of 5
            // in round 8.
            return instance && c.checkCondition(round - instance->createdRound);
        case SA_CONDITION_LIFETIME:
            return event.holder && c.checkCondition(round - event.holder->getRoundStamp());
        case SA_CONDITION_COOLDOWN:
            // Never used: -999, so the cooldown of a fresh instance is the round + 999.
            return instance && c.checkCondition(round - instance->lastUsedRound);
        case SA_CONDITION_SA_NAME:
            // This value and the four below come from the global trigger context, not from
            // `event`. They must be filled before the conditions are checked, since a value that
            // is not renewed is still the one of an earlier event.
            return c.checkCondition(saTriggerContext.SA_NAME);
        case SA_CONDITION_DMG_TYPE:
            return c.checkCondition(saTriggerContext.DMG_TYPE);
        case SA_CONDITION_DMG_AMT:
            return c.checkCondition(saTriggerContext.DMG_AMT);
        case SA_CONDITION_ATTACK_MODE:
            return c.checkCondition(saTriggerContext.ATTACK_MODE);
        case SA_CONDITION_I_SLOT:
            return c.checkCondition(saTriggerContext.I_SLOT);
        default:
            return false;
    }
}

bool entityFlagOf(int triggerType) {
    // The bounds test guards the table access. A trigger type out of range counts as having no
    // entity, which makes the caller test the actor.
    return triggerType >= 0 && triggerType < SA_TRIGGER_COUNT &&
           triggerRow(triggerType).loadRequirements[SA_OBJECT_ENTITY] != 0;
}

/// The cell at the actor's origin, which stands in for a missing event prop or position.
const Cell* actorCell(const ConditionEvent& event) {
    const Entity* actor = event.actor.get();
    return actor ? mapCellAt(actor->getOrigin()) : nullptr;
}

// ---- Subjects at effect time. The position comes first for cells and last for units and
// props.

/// The position of the first object set among `prop` (when asked), the item and the event
/// position; false when none is set or the one set no longer resolves.
bool fallbackPosition(const EffectObjects& o, bool askProp, Pos3D& at) {
    // A handle that is set but no longer resolves ends the search: with a vanished prop and a
    // valid item the result is false, and the item is not tried. `at` is written only on success.
    if (askProp && o.prop.notNull()) {
        const Prop* p = o.prop.get();
        if (p) at = p->getPos();
        return p != nullptr;
    }
    if (o.item.notNull()) {
        const Item* i = o.item.get();
        if (i) at = i->getPos();
        return i != nullptr;
    }
    if (!o.pos) return false;
    at = *o.pos;
    return true;
}

const Entity* effectEntity(const EffectObjects& o) {
    // A unit that is set is final, even when its handle no longer resolves. Only an unset one is
    // replaced by whoever stands in the cell of the fallback position.
    if (o.entity.notNull()) return o.entity.get();
    Pos3D at;
    if (!fallbackPosition(o, true, at)) return nullptr;
    const Cell* cell = mapCellAt(at);
    return cell ? cell->getEntity().get() : nullptr;
}

const Prop* effectProp(const EffectObjects& o) {
    if (o.prop.notNull()) return o.prop.get();
    Pos3D at;
    if (o.entity.notNull()) {
        // A unit takes precedence over the item and the position here. The fallback below leaves
        // the prop out, as its handle is already known to be unset.
        const Entity* unit = o.entity.get();
        if (!unit) return nullptr;
        at = saEntityCentre(*unit);
    } else if (!fallbackPosition(o, false, at)) {
        return nullptr;
    }
    const Cell* cell = mapCellAt(at);
    return cell ? cell->getProp().get() : nullptr;
}

Pos3D effectCellPosition(const EffectObjects& o) {
    // Here a handle that no longer resolves is passed over and the next object is tried, unlike in
    // fallbackPosition. With nothing left, the cell at 0, 0, 0 is the one tested.
    if (o.pos) return *o.pos;
    if (const Entity* unit = o.entity.get()) return saEntityCentre(*unit);
    if (const Prop* p = o.prop.get()) return p->getPos();
    if (const Item* i = o.item.get()) return i->getPos();
    return Pos3D(0, 0, 0);
}

/// Item conditions at effect time narrow the effect's item targets: the first one gathers them,
/// each keeps the items that pass it.
bool narrowItemTargets(const SpecialAbilityCondition& c, const EffectObjects& o,
                       ConditionItemTargets& targets) {
    // The flag, not an empty list, tells whether gathering has taken place. Without it, a list
    // emptied by one condition would be filled again by the next.
    if (!targets.set) {
        targets.items.clear();
        saGatherItemTargets(o.entity, o.prop, o.item, o.pos, targets.items);
        targets.set = true;
    }
    // Walking from the back means that an erase moves only items already examined. The index is
    // tested before it is lowered, so the unsigned value ends the loop after item 0.
    for (size_t i = targets.items.size(); i-- > 0;) {
        const Item* item = targets.items[i].get();
        if (!item || !checkOnItem(c, *item))
            targets.items.erase(targets.items.begin() + static_cast<long>(i));
    }
    // Passes while any item is left. From items A, B and C a first condition may keep A and B and
    // a second only B; both pass, and B remains as the target.
    return !targets.items.empty();
}

/// A list under its bracket groups. A list whose group ends do not match it (a record not
/// made by the loader) counts every condition as a group of its own.
template <typename Test>
bool passesGroups(const std::vector<SpecialAbilityCondition>& list, const std::vector<int>& groupEnds,
                  Test&& test) {
    // The sizes are all that is compared: a matching list has one group end per condition.
    // Otherwise every condition must pass, and checking stops at the first that fails.
    if (groupEnds.size() != list.size()) return std::all_of(list.begin(), list.end(), test);
    return checkConditionGroups(groupEnds, [&](size_t i) { return test(list[i]); });
}

}  // namespace

Pos3D saEntityPosition(const Entity& entity) {
    // The first body item, when the unit has one that resolves, gives the position; otherwise the
    // unit's own origin does.
    if (!entity.getBodyItems().empty())
        if (const Item* body = entity.getBodyItems().front().get()) return body->getPos();
    return entity.getOrigin();
}

Pos3D saEntityCentre(const Entity& entity) {
    const Pos3D at = saEntityPosition(entity);
    Pos3D centre;
    // Hands the body position to getCenter, so that the centre is taken for where the body lies
    // and not for the stored origin.
    entity.getCenter(centre, &at);
    return centre;
}

void saGatherItemTargets(Handle<Entity> entity, Handle<Prop> prop, Handle<Item> item, const Pos3D* pos,
                         std::vector<Handle<Item>>& out) {
    // Remembers where this call's additions begin, because the caller's list may already hold
    // items that must stay as they are.
    const size_t first = out.size();
    if (item.notNull()) {
        out.push_back(item);
    } else if (entity.notNull()) {
        // Only the two hands count for a unit, not the rest of what it carries. A unit that no
        // longer resolves adds nothing, and the cell is not tried instead.
        if (const Entity* unit = entity.get())
            for (int hand : {1, 2})
                if (const InvSlotData* slot = unit->getManipulableSlot(hand))
                    if (Handle<Item> held = unit->getItemInSlot(slot); held.notNull()) out.push_back(held);
    } else {
        Pos3D at(0, 0, 0);
        // Stays true when neither a prop nor a position is given, so the cell at 0, 0, 0 is
        // searched. Only a prop that no longer resolves turns it off.
        bool placed = true;
        if (prop.notNull()) {
            const Prop* p = prop.get();
            placed = p != nullptr;
            if (p) at = p->getPos();
        } else if (pos) {
            at = *pos;
        }
        if (const Cell* cell = placed ? mapCellAt(at) : nullptr)
            out.insert(out.end(), cell->getItems().begin(), cell->getItems().end());
    }
    // Drops handles that no longer resolve, but only among the new entries: with 2 items present
    // before the call, indexes 0 and 1 are not examined.
    out.erase(std::remove_if(out.begin() + static_cast<long>(first), out.end(),
                             [](Handle<Item> h) { return h.get() == nullptr; }),
              out.end());
}

bool checkTriggerCondition(const SpecialAbilityCondition& c, const ConditionEvent& event) {
    const int type = c.conditionType;
    // An unknown number has to stop here, since the range tests below would let it fall through to
    // the cell conditions.
    if (type < 0 || type >= SA_CONDITION_TYPE_COUNT) {
        logFatal("unrecognized condition: " + intToString(type), kCollectionPlace);
        return false;
    }
    if (type == SA_CONDITION_RANDOM) return rollRandom(c);
    if (isEventCondition(type)) return checkOnEvent(c, event);
    if (isEntityCondition(type)) {
        // The trigger's entity flag chooses the subject, whatever the event passed.
        const Entity* unit = (entityFlagOf(event.triggerType) ? event.entity : event.actor).get();
        return unit && checkOnEntity(c, *unit, When::Collection);
    }
    if (isPropCondition(type)) {
        // The actor's cell is consulted only when the event names no prop. A named prop that no
        // longer resolves leaves both pointers null and the condition fails.
        const Cell* cell = event.prop.notNull() ? nullptr : actorCell(event);
        const Prop* prop = event.prop.notNull() ? event.prop.get() : cell ? cell->getProp().get() : nullptr;
        return prop && checkOnProp(c, *prop);
    }
    if (isItemCondition(type)) {
        // An item named by the event is the only one tested. Without one, the actor's hands are
        // tried and the first item that passes settles it.
        if (event.item.notNull()) {
            const Item* item = event.item.get();
            return item && checkOnItem(c, *item);
        }
        const Entity* actor = event.actor.get();
        if (!actor) return false;
        for (int hand : {1, 2}) {
            const InvSlotData* slot = actor->getManipulableSlot(hand);
            const Item* item = slot ? actor->getItemInSlot(slot).get() : nullptr;
            if (item && checkOnItem(c, *item)) return true;
        }
        return false;
    }
    // What is left is a cell condition. The event position comes first and the actor's origin
    // stands in for it; with neither, the condition fails.
    if (event.pos) return checkOnCellAt(c, *event.pos);
    const Entity* actor = event.actor.get();
    return actor && checkOnCellAt(c, actor->getOrigin());
}

bool checkTriggerConditions(const SpecialAbilityData& ability, const ConditionEvent& event) {
    return passesGroups(ability.triggerConditions, ability.triggerGroupEnds,
                        [&](const SpecialAbilityCondition& c) { return checkTriggerCondition(c, event); });
}

bool checkEffectCondition(const SpecialAbilityCondition& c, const EffectObjects& objects,
                          ConditionItemTargets& targets) {
    const int type = c.conditionType;
    // No event data reaches this point, so conditions on the event cannot be measured and are
    // refused with an error in the log. The consuming held item condition is refused in the same
    // way.
    if (type < 0 || type >= SA_CONDITION_TYPE_COUNT || isEventCondition(type) ||
        type == SA_CONDITION_E_HELD_ITEM_CONSUME) {
        logError("unrecognized condition: " + intToString(type), kEffectPlace);
        return false;
    }
    if (type == SA_CONDITION_RANDOM) return rollRandom(c);
    if (isEntityCondition(type)) {
        const Entity* unit = effectEntity(objects);
        return unit && checkOnEntity(c, *unit, When::Effect);
    }
    if (isPropCondition(type)) {
        const Prop* prop = effectProp(objects);
        return prop && checkOnProp(c, *prop);
    }
    // The only branch that changes `targets`; the others just read the objects.
    if (isItemCondition(type)) return narrowItemTargets(c, objects, targets);
    return checkOnCellAt(c, effectCellPosition(objects));
}

bool checkEffectConditions(const SpecialAbilityEffect& effect, const EffectObjects& objects,
                           ConditionItemTargets& targets) {
    // Starts every effect with a fresh target list, so that items narrowed down for one effect do
    // not carry over to the next. Afterwards the caller can read from it what the item conditions
    // left.
    targets = ConditionItemTargets();
    return passesGroups(effect.conditions, effect.groupEnds, [&](const SpecialAbilityCondition& c) {
        return checkEffectCondition(c, objects, targets);
    });
}
