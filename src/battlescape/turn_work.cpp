// The world's own life between the turns: fire and smoke at a new round, the round triggers of
// props and items, a faction's start-of-turn work (its units' triggers, priming timers, the end
// of changes of side, panic, spotting), the map-label step and the end-of-turn work (proximity
// fuses armed, triggers, timers, doors, pending mutations). The resumable routines keep their
// step counters and work lists in the battle and pause so that what an ability started plays.

#include <algorithm>
#include <utility>

#include "battlescape/battle.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "world/ai/entity_panic.h"
#include "world/battle_hooks.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/traits/ability_types.h"
#include "world/traits/special_abilities.h"
#include "world/trigger_context.h"
#include "world/units/entity.h"

// A renumbering that moves either constant stops the build here.
static_assert(SA_TRIGGER_SPOT_ENT == 70 && SA_TRIGGER_ITEM_NEW_RND_C == 92, "turn and round triggers");

namespace {

/// Takes objects from the back of the work list, each removed before it is handled, skipping
/// those that are gone; `handle` answers whether the object's abilities did something. Pauses
/// (true) when they did while the battle is busy.
template <typename T, typename F>
bool workThrough(std::vector<Handle<T>>& work, const BattleScape& battle, F&& handle) {
    while (!work.empty()) {
        const Handle<T> h = work.back();
        // Removing it first lets a paused pass resume: the next call goes on with the remaining
        // objects and does not handle this one again.
        work.pop_back();
        T* object = h.get();
        // The pause needs both: an object whose handler answers false never stops the pass, even
        // in a busy battle. If the last object pauses, the next call finds an empty list and
        // returns false at once.
        if (object && handle(*object) && battle.isBusy()) return true;
    }
    return false;
}

// A copy, so that emptying the work list leaves the faction's own list alone. Without a faction
// the list is empty and the step passes straight through.
std::vector<Handle<Entity>> membersOf(const Faction* faction) {
    return faction ? faction->getMembers() : std::vector<Handle<Entity>>();
}

// Each of these four sets is copied into triggerList when its work list is filled, so that
// applyAreaAbilities collects all four kinds in one pass over the objects.
const std::vector<int32_t> kNewTurnArea = {SA_TRIGGER_ENT_NEW_TURN_E, SA_TRIGGER_ENT_NEW_TURN_P,
                                           SA_TRIGGER_ENT_NEW_TURN_I, SA_TRIGGER_ENT_NEW_TURN_C};
const std::vector<int32_t> kEndTurnArea = {SA_TRIGGER_ENT_END_TURN_E, SA_TRIGGER_ENT_END_TURN_P,
                                           SA_TRIGGER_ENT_END_TURN_I, SA_TRIGGER_ENT_END_TURN_C};
const std::vector<int32_t> kPropRoundArea = {SA_TRIGGER_PROP_NEW_RND_E, SA_TRIGGER_PROP_NEW_RND_P,
                                             SA_TRIGGER_PROP_NEW_RND_I, SA_TRIGGER_PROP_NEW_RND_C};
const std::vector<int32_t> kItemRoundArea = {SA_TRIGGER_ITEM_NEW_RND_E, SA_TRIGGER_ITEM_NEW_RND_P,
                                             SA_TRIGGER_ITEM_NEW_RND_I, SA_TRIGGER_ITEM_NEW_RND_C};

}  // namespace

// ---- The environment pass.

void Battle::runPhaseNewRound() {
    // Fire is worked out in two passes: every cell and prop first adds its spread to the grids,
    // and only then are the changes applied. Smoke follows in the same way.
    const int sx = cellMap.getSizeX(), sy = cellMap.getSizeY(), sz = cellMap.getSizeZ();
    Matrix3D<int32_t>& cellFire = fireSpreadGrid;
    Matrix3D<int32_t>& propFire = propFireSpreadGrid;
    // The grids belong to the battle and are reused from round to round; they are created anew
    // only when the map's size differs.
    if (cellFire.getMaxPos() != cellMap.getMaxPos()) cellFire.create(sx, sy, sz);
    if (propFire.getMaxPos() != cellMap.getMaxPos()) propFire.create(sx, sy, sz);
    // What an earlier pass left in the grids, smoke included, would otherwise be applied as fire.
    cellFire.fill(0);
    propFire.fill(0);
    // Visits the existing cells in a fixed order, z fastest and x slowest. The writers list below
    // relies on two passes meeting the cells in the same order.
    auto forEachCell = [&](auto&& visit) {
        for (int x = 0; x < sx; ++x)
            for (int y = 0; y < sy; ++y)
                for (int z = 0; z < sz; ++z)
                    if (Cell* cell = cellMap.at(x, y, z).get()) visit(*cell, x, y, z);
    };
    forEachCell([&](Cell& cell, int, int, int) {
        cell.spreadFire(cellFire, propFire);
        if (Prop* prop = cell.getProp().get()) prop->spreadFire(cellFire, propFire);
    });
    // The prop each pending prop change was written for, in cell order: applying an earlier
    // change can destroy a prop (a cell burning out brings down what it held), and its rubble
    // must not take over the burnt prop's change.
    std::vector<Handle<Prop>> writers;
    forEachCell([&](Cell& cell, int x, int y, int z) {
        if (propFire.at(x, y, z) != 0) writers.push_back(cell.getProp());
    });
    // Position in writers, advanced once for each pending prop change. With changes in the third
    // and seventh cells visited, the third takes writers[0] and the seventh writers[1].
    size_t next = 0;
    forEachCell([&](Cell& cell, int x, int y, int z) {
        // The cell's own change comes before its prop's, so the prop may be gone by the time its
        // change is looked at.
        if (const int change = cellFire.at(x, y, z)) cell.applyFireChange(change);
        const int change = propFire.at(x, y, z);
        if (change == 0 || next >= writers.size()) return;
        // The entry is used up even when its prop is gone; otherwise the later changes would be
        // compared with the wrong writers.
        const Handle<Prop> writer = writers[next++];
        Prop* prop = cell.getProp().get();
        if (prop && prop->getHandle() == writer) prop->applyFireChange(change);
    });
    // The fire grid under another name, free again now that the fire changes are applied. Smoke
    // therefore spreads from the cells as the fire left them.
    Matrix3D<int32_t>& smoke = fireSpreadGrid;
    smoke.fill(0);
    forEachCell([&](Cell& cell, int, int, int) { cell.spreadSmoke(smoke); });
    forEachCell([&](Cell& cell, int x, int y, int z) {
        if (const int change = smoke.at(x, y, z)) cell.applySmokeChange(change);
    });
}

// ---- Trigger dispatch and area application.

bool Battle::fireEntityTrigger(int trigger) {
    // True means paused: entityWorkList still holds the units not yet reached, and the phase must
    // call again without refilling it.
    return workThrough(entityWorkList, *this, [trigger](Entity& unit) {
        return triggerAbilities(trigger, &unit, nullptr, nullptr, nullptr, nullptr, nullptr,
                                unit.getSpecialAbilities(), &unit, nullptr, nullptr, nullptr);
    });
}

// Works on propWorkList with the same pause rule as fireEntityTrigger; the trigger is fixed
// because only the round start uses it.
bool Battle::firePropTrigger() {
    return workThrough(propWorkList, *this, [](Prop& prop) {
        return triggerAbilities(SA_TRIGGER_PROP_NEW_ROUND, nullptr, nullptr, &prop, nullptr, nullptr, nullptr,
                                prop.getSpecialAbilities(), nullptr, &prop, nullptr, nullptr);
    });
}

bool Battle::fireItemTrigger() {
    return workThrough(itemWorkList, *this, [](Item& item) {
        // Called for its effect, not its result: it sets the place that I_SLOT names, which the
        // abilities may ask for.
        item.getLocationName();
        return triggerAbilities(SA_TRIGGER_ITEM_NEW_ROUND, nullptr, nullptr, nullptr, &item, nullptr, nullptr,
                                item.getSpecialAbilities(), nullptr, nullptr, &item, nullptr);
    });
}

// Collects the holder's abilities for the kinds in triggerList, which the phase must have set,
// then finds the area and the target cells of each and applies it. The callers fill exactly one of
// the three handles. Handles are taken instead of pointers so that each ability can check whether
// the holder still exists.
void Battle::applyAreaAbilities(SpecialAbilities& holder, Handle<Entity> unit, Handle<Prop> prop,
                                Handle<Item> item) {
    if (!battleHooks.collectAbilities) return;
    TriggeredAbilityList list;
    std::vector<int> types(triggerList.begin(), triggerList.end());
    // The holder reference is used only here, before any ability has acted; from then on the
    // object is reached through its handle.
    battleHooks.collectAbilities(holder, types, unit.get(), nullptr, prop.get(), item.get(), nullptr, nullptr,
                                 list);
    // The marks are read with map positions, so a grid of another size cannot be used; every
    // ability is then skipped.
    const bool marksFit = areaMarks.getMaxPos() == cellMap.getMaxPos();
    for (const auto& ability : list) {
        // An earlier ability may have removed its holder (the rest find nobody to act for them)
        // or moved it: the area is taken around where the holder is now.
        Pos3D centre;
        if (const Entity* u = unit.get())
            u->getCenter(centre);
        else if (const Prop* p = prop.get())
            centre = p->getPos();
        else if (const Item* it = item.get())
            centre = it->getPos();
        else
            break;
        AbilityArea area;
        // An ability without data or without an area is passed over, and the rest still get their
        // turn.
        if (!ability || !ability->data || !battleHooks.abilityArea ||
            !battleHooks.abilityArea(*ability->data, area))
            continue;
        if (!marksFit || !cellMap.inBounds(centre)) continue;
        markArea(centre.x, centre.y, centre.z, area.radius, area.verticalRadius, area.shape);
        // A cell belongs to this ability's area when its mark equals this stamp.
        const int stamp = areaMarkStamp;
        Pos3D lo, hi;
        // Limits the scan to the box around the centre; inside it the marks decide, since the
        // area's shape need not fill the box.
        cellMap.clipBox(centre, area.radius, area.radius, area.verticalRadius, lo, hi);
        // All the targets are gathered before the ability is applied, so its effects cannot change
        // which cells are chosen.
        std::vector<Pos3D> targets;
        // Without a radius there is no area sight rule: the holder's own cell is the target.
        const bool sightTest = unit.get() != nullptr && area.radius != 0;
        for (int x = lo.x; x <= hi.x; ++x)
            for (int y = lo.y; y <= hi.y; ++y)
                for (int z = lo.z; z <= hi.z; ++z) {
                    if (areaMarks.at(x, y, z) != stamp) continue;
                    const Pos3D cell(x, y, z);
                    // Without the hook no cell qualifies, and the ability is applied with an empty
                    // target list.
                    if (battleHooks.isAreaTarget && battleHooks.isAreaTarget(cell, *ability->data, unit.get(),
                                                                             area.visibility, sightTest))
                        targets.push_back(cell);
                }
        if (battleHooks.applyAreaAbility)
            battleHooks.applyAreaAbility(*ability, unit.get(), prop.get(), item.get(), targets);
    }
}

// Unlike fireEntityTrigger, this answers true for every unit that has an abilities object, whether
// or not one applied, so the battle is checked for being busy after each of them.
bool Battle::applyEntityTriggers() {
    return workThrough(entityWorkList, *this, [this](Entity& unit) {
        SpecialAbilities* holder = unit.getSpecialAbilities();
        if (!holder) return false;
        applyAreaAbilities(*holder, unit.getHandle(), Handle<Prop>(), Handle<Item>());
        return true;
    });
}

bool Battle::applyPropTriggers() {
    return workThrough(propWorkList, *this, [this](Prop& prop) {
        SpecialAbilities* holder = prop.getSpecialAbilities();
        if (!holder) return false;
        applyAreaAbilities(*holder, Handle<Entity>(), prop.getHandle(), Handle<Item>());
        return true;
    });
}

bool Battle::applyItemTriggers() {
    return workThrough(itemWorkList, *this, [this](Item& item) {
        SpecialAbilities* holder = item.getSpecialAbilities();
        if (!holder) return false;
        // I_SLOT names where this item is, not where the item handled before it was.
        item.getLocationName();
        applyAreaAbilities(*holder, Handle<Entity>(), Handle<Prop>(), item.getHandle());
        return true;
    });
}

// ---- Round start.

bool Battle::runPhaseRoundStart() {
    // The caller repeats this phase while it returns true. The counter names the pass to resume,
    // and each finished pass falls through to the next, so a round in which nothing pauses runs
    // through in one call.
    switch (roundStartStep) {
        case 0:
            // Filled in a step of its own: filling it in step 1 would start the list over after
            // each pause.
            propWorkList = saProps;
            roundStartStep = 1;
            [[fallthrough]];
        case 1:
            if (firePropTrigger()) return true;
            // The first pass emptied the list, so it is filled again for the area abilities of the
            // same props.
            propWorkList = saProps;
            triggerList = kPropRoundArea;
            roundStartStep = 2;
            [[fallthrough]];
        case 2:
            if (applyPropTriggers()) return true;
            itemWorkList = saItems;
            roundStartStep = 3;
            [[fallthrough]];
        case 3:
            if (fireItemTrigger()) return true;
            itemWorkList = saItems;
            triggerList = kItemRoundArea;
            roundStartStep = 4;
            [[fallthrough]];
        case 4:
            if (applyItemTriggers()) return true;
            // No case bears this number, so further calls do nothing until the counter is set
            // back.
            roundStartStep = 5;
            return false;
        default:
            return false;
    }
}

// ---- A faction's turn begins.

bool Battle::updatePrimedItems() {
    // The cursor is kept in the battle, so a call after an explosion goes on where the last one
    // stopped. Erasing an entry does not advance it, because the next entry moves into its place.
    while (primedStep >= 0 && primedStep < static_cast<int>(primedItems.size())) {
        const auto at = primedItems.begin() + primedStep;
        Item* item = at->get();
        // An item that is gone, no longer lies on the ground or has the count -1 is dropped from
        // the timers.
        if (!item || item->getSlot() != groundSlotRecord || item->getCount() == -1) {
            primedItems.erase(at);
            continue;
        }
        // Only the timers of the faction whose turn it is run; the others are passed over
        // unchanged. A count of 2 goes to 1 and then 0 in two passes, and the item explodes in the
        // third.
        if (item->getOwnerFaction() == currentFaction) {
            if (item->getCount() == 0) {
                // Erased before the explosion, which may change the list and make the iterator
                // invalid. The item itself is reached through its own pointer.
                primedItems.erase(at);
                item->explodeThrown();
                // One explosion at a time: the next timer waits until this one has played.
                if (primedTimersRun && primedStep < static_cast<int>(primedItems.size())) return true;
                continue;
            }
            item->decrementCount();
        }
        ++primedStep;
    }
    return false;
}

// Rolls for the candidates from the back of the list, each removed before its roll. The first to
// panic becomes its side's actor and gets a state of its own; true then pauses the phase, and the
// remaining candidates wait for the next call.
bool Battle::checkPanic() {
    while (!panicCandidates.empty()) {
        const Handle<Entity> h = panicCandidates.back();
        panicCandidates.pop_back();
        Entity* unit = h.get();
        if (!unit || !unit->rollPanic()) continue;
        if (Faction* side = unit->getFaction().get()) side->setActor(h);
        addState(std::make_unique<SEntityPanic>(h));
        return true;
    }
    return false;
}

bool Battle::runPhaseFactionBegin() {
    Faction* faction = currentFaction.get();
    switch (factionBeginStep) {
        case 0:
            entityWorkList = membersOf(faction);
            factionBeginStep = 1;
            [[fallthrough]];
        case 1:
            if (fireEntityTrigger(SA_TRIGGER_ENT_NEW_TURN)) return true;
            entityWorkList = membersOf(faction);
            triggerList = kNewTurnArea;
            factionBeginStep = 2;
            [[fallthrough]];
        case 2:
            if (applyEntityTriggers()) return true;
            // Step 3 is where the phase resumes after an explosion or a panic. The work below the
            // switch then runs again from the top: the timers go on from their cursor, and panic
            // from the candidates left.
            factionBeginStep = 3;
            [[fallthrough]];
        case 3:
            break;
        default:
            return false;
    }
    if (updatePrimedItems()) return true;
    // Runs backwards so that erasing a record does not shift those still to be visited. With three
    // records i takes 2, 1 and 0; with none the body is not entered.
    for (size_t i = timedFactionChanges.size(); i-- > 0;) {
        TimedFactionChange& change = timedFactionChanges[i];
        const Entity* unit = change.entity.get();
        // A change ends in its unit's own faction turn, once the round has reached endRound: one
        // with endRound 5 is kept in round 4 and ended in round 5.
        if (!unit || unit->getFaction() != currentFaction || change.endRound > round) continue;
        // Copied because the record may have moved or gone by the time end returns.
        const Handle<Entity> changed = change.entity;
        change.end(true);
        // The side's change may have touched the list: remove this record only if it is still here.
        if (i < timedFactionChanges.size() && timedFactionChanges[i].entity == changed)
            timedFactionChanges.erase(timedFactionChanges.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (checkPanic()) return true;
    // Spotting triggers run only for a faction that the AI does not control, and in one go,
    // without a pause between them.
    if (faction && !faction->isAIControlled()) {
        entityWorkList = faction->getMembers();
        for (const Handle<Entity> memberHandle : entityWorkList) {
            Entity* member = memberHandle.get();
            if (!member || !member->getSpecialAbilities() ||
                !member->getSpecialAbilities()->hasTriggerType(SA_TRIGGER_SPOT_ENT))
                continue;
            // A copy, since an ability set off below may change what the faction has spotted.
            const std::vector<Handle<Entity>> spotted = faction->getSpotted();
            for (const Handle<Entity> seen : spotted) {
                // Looked up again for each sighting, as the ability before it may have removed the
                // member.
                member = memberHandle.get();
                if (!member) break;
                // The list belongs to the whole faction; the trigger needs this member to see the
                // unit itself.
                if (!member->canSee(seen)) continue;
                triggerAbilities(SA_TRIGGER_SPOT_ENT, member, seen.get(), nullptr, nullptr, nullptr, nullptr,
                                 member->getSpecialAbilities(), member, nullptr, nullptr, nullptr);
            }
        }
        // Nothing was taken off the list in this loop, so it is emptied by hand.
        entityWorkList.clear();
    }
    // Past the last case, so another call returns false without repeating the turn's start.
    factionBeginStep = 4;
    return false;
}

// ---- The map-label step.

bool Battle::runPhaseMapLabels() {
    Faction* faction = currentFaction.get();
    // Resumes like the start of the turn: the counter and the refilled work list are set together
    // before each pass.
    switch (mapLabelsStep) {
        case 0:
            entityWorkList = membersOf(faction);
            mapLabelsStep = 1;
            [[fallthrough]];
        case 1:
            if (fireEntityTrigger(SA_TRIGGER_ENT_NEW_TURN2)) return true;
            entityWorkList = membersOf(faction);
            triggerList = {SA_TRIGGER_ENT_NEW_TURN2_E};
            mapLabelsStep = 2;
            [[fallthrough]];
        case 2:
            if (applyEntityTriggers()) return true;
            mapLabelsStep = 3;
            [[fallthrough]];
        case 3:
            // The labels wait until both passes are done, and a faction run by the AI gets none.
            // The focus moves only when the faction has an actor.
            if (faction && !faction->isAIControlled()) {
                if (Entity* actor = faction->getActor().get())
                    if (battleHooks.ambientSetFocusEntity) battleHooks.ambientSetFocusEntity(actor);
                if (battleHooks.showMapLabels) battleHooks.showMapLabels(0, true, {});
            }
            return false;
        default:
            return false;
    }
}

// ---- A faction's turn ends.

void Battle::closeDoors() {
    // Vision is computed once after the loop instead of once for each door, and not at all when
    // none closed.
    bool closed = false;
    for (const Pos3D& p : openDoors) {
        if (!cellMap.inBounds(p)) continue;
        Cell* cell = cellMap.at(p).get();
        // The cell may have changed since its door was recorded, so it is asked again whether the
        // door is still open and can close.
        if (!cell || !cell->hasOpenDoor() || !cell->hasDoorFlag2Prop() || !cell->canCloseDoor()) continue;
        cell->closeDoor();
        closed = true;
    }
    if (closed) recomputeVision();
    // Emptied whatever happened, so a door that could not close is not tried again from this list.
    openDoors.clear();
}

bool Battle::runPhaseFactionEnd() {
    Faction* faction = currentFaction.get();
    switch (factionEndStep) {
        case 0:
            if (battleHooks.hideMapLabels) battleHooks.hideMapLabels(5);
            factionEndStep = 1;
            [[fallthrough]];
        case 1:
            // Items waiting for a proximity fuse are armed only now, as the turn ends. One that no
            // longer lies on the ground is dropped unarmed; the rest move to proximityItems.
            while (!pendingProximityItems.empty()) {
                const Handle<Item> h = pendingProximityItems.back();
                pendingProximityItems.pop_back();
                Item* item = h.get();
                if (!item || item->getSlot() != groundSlotRecord) continue;
                item->activateGrenadeProximity();
                proximityItems.push_back(h);
                item->startAnimation();
            }
            entityWorkList = membersOf(faction);
            // Set once the fuses are armed and the members listed, so a pause in the triggers does
            // not come back to either.
            factionEndStep = 2;
            [[fallthrough]];
        case 2:
            if (fireEntityTrigger(SA_TRIGGER_ENT_END_TURN)) return true;
            entityWorkList = membersOf(faction);
            triggerList = kEndTurnArea;
            factionEndStep = 3;
            [[fallthrough]];
        case 3:
            if (applyEntityTriggers()) return true;
            factionEndStep = 4;
            [[fallthrough]];
        case 4:
            // Each explosion may pause here and bring the phase back to step 4, so the doors close
            // and the pending mutations are cleared only after the last timer has run.
            if (updatePrimedItems()) return true;
            closeDoors();
            saPendingMutations.clear();
            factionEndStep = 5;
            return false;
        default:
            return false;
    }
}
