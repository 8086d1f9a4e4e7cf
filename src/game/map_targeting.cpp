// The map view's aiming: confirming a shot, a blow or a throw, the waypoints of a guided weapon,
// cycling through the enemies in view, nudging the cursor and leaving.

#include <algorithm>
#include <cmath>
#include <memory>

#include "abilities/manual_controller.h"
#include "abilities/special_ability.h"
#include "engine/mouse.h"
#include "game/map_orders.h"
#include "game/map_view.h"
#include "interface/command_ids.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/combat/entity_shoot.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

namespace {

/// The direction of a cursor nudge: up, down, then north clockwise to north-west.
int shiftDirection(int id) {
    // The vertical steps take the indices after the eight compass directions 0 to 7, so they are
    // tested first. The remaining ids must run on from CMD_SHIFT_N in compass order: CMD_SHIFT_N +
    // 2 gives 2, east.
    if (id == CMD_SHIFT_UP) return 8;
    if (id == CMD_SHIFT_DOWN) return 9;
    return id - CMD_SHIFT_N;
}

}  // namespace

// Dispatches a command given while aiming to the acting unit of the faction whose turn it is. It
// returns true on every path, even when there is no actor. The helpers called from here use
// battleScape without a null check, which holds because an actor can only have been reached
// through it.
bool CMap::targetingCommand(int id) {
    Faction* side = battleScape ? battleScape->getCurrentFaction().get() : nullptr;
    Entity* actor = side ? side->getActor().get() : nullptr;
    if (!actor) {
        logFatal("CMD_DOMAIN_BS_TARGETING missing actor", "CMap::input()");
        return true;
    }
    const Item* item = targetingItem.get();
    const bool guided = item && item->hasTargetingValue();
    switch (id) {
        case CMD_TARG_CONF:
            // Mode 6 is the aim that followAbilityUse sets up. In modes 1 to 3 a guided item turns
            // this confirmation into another waypoint instead of a shot; CMD_TARG_CONF_KEY below
            // skips that case, so it is what fires a guided weapon in those modes.
            if (targetingMode == 6)
                confirmAbilityTarget(*actor);
            else if (targetingMode >= 1 && targetingMode <= 3 && guided)
                addWaypoint(*actor);
            else
                fireAtTarget(*actor);
            break;
        case CMD_TARG_CONF_KEY:
            if (targetingMode == 6)
                confirmAbilityTarget(*actor);
            else
                fireAtTarget(*actor);
            break;
        case CMD_TARG_CANCEL:
            // Cancelling an ability's aim drops the whole use and resets both cursor steps, so
            // that the next aim does not inherit them.
            if (targetingMode == 6) {
                leaveTargeting();
                abilityUse.reset();
                abilityCursor.x = -1;
                // In the other modes cancel works backwards: each press takes off the last
                // waypoint, and only when removeWaypoint finds none to remove is the aim left.
                // Mode 5 leaves at once, without trying the waypoints.
                abilitySecondStep = false;
            } else if (targetingMode == 5 || !removeWaypoint(*actor)) {
                leaveTargeting();
            }
            break;
        case CMD_NEXT_ENEMY:
            nextEnemy(*actor);
            break;
        case CMD_ADD_WAYPOINT:
            if (targetingMode < 4) addWaypoint(*actor);
            break;
        case CMD_TOG_SIDEVIEW:
            sideViewShown = !sideViewShown;
            break;
        // Every other id is taken as a cursor nudge. The mouse gives only x and y, so the level
        // comes from zView; a step that would leave the map is ignored.
        default: {
            Pos2D m;
            if (!getMouseCell(m)) break;
            const Pos3D p = Pos3D(m.x, m.y, zView) + facingVectors[shiftDirection(id)];
            if (cellMap.inBounds(p)) moveCursorTo(p);
            break;
        }
    }
    return true;
}

// Gives the input back to the map's own orders and switches off whichever preview was in use, the
// arc's or the line's.
void CMap::leaveTargeting() {
    setInputMode(CMD_DOMAIN_BS);
    if (pofPreview)
        setPofPreview(false);
    else
        setLofPreview(false);
}

// The pointer is warped for x and y, while the level has to be set through zView, since a mouse
// cell carries no height. Without the second step the cursor would point at the same column on the
// old level.
void CMap::moveCursorTo(const Pos3D& p) {
    if (mouse) mouse->warpToCell(toScreen(Pos2D(p.x + viewOffset.x, p.y + viewOffset.y)));
    zView = p.z;
}

// Checks the target against what the preview last worked out (previewTarget, previewInRange,
// previewClear), then queues the shot as a battle state and leaves the aim. A refusal returns
// early, so the aim stays open for another try.
void CMap::fireAtTarget(Entity& actor) {
    Pos2D m;
    if (!getMouseCell(m)) return;
    if (previewTarget.x == -1) {
        // The arc's preview drops a cell of open air: say so, as for a blocked arc.
        if (pofPreview && previewOverOpenAir) SHOW_MSG(kMsgTargetOpenAir, "", "", "", &actor);
        return;
    }
    // Mode 0 skips the checks on adjacency and minimum range, but not the maximum range further
    // down.
    if (targetingMode != 0) {
        // Two negative maximum ranges are special: -1 demands an adjacent target, and -2 also
        // accepts a cell the actor itself occupies. Neither goes on to the minimum range check.
        const bool ownCell = targetingMaxRange == -2 && actor.occupies(previewTarget);
        if (!ownCell && (targetingMaxRange == -1 || targetingMaxRange == -2)) {
            if (!actor.isAdjacentTo(previewTarget)) {
                SHOW_MSG(kMsgTargetNotAdj, "", "", "", &actor);
                return;
            }
        } else if (!ownCell && targetingMinRange != 0 &&
                   horizontalDistance(actor.getClosestCellTo(previewTarget), previewTarget) <
                       targetingMinRange) {
            SHOW_MSG(kMsgTargetTooNear, "", "", "", &actor);
            return;
        }
    }
    // The range first: beyond it no way there, clear or blocked, would be taken.
    if (!previewInRange) {
        SHOW_MSG(kMsgTargetTooFar, "", "", "", &actor);
        return;
    }
    // Only an arc that cannot be flown refuses: a blocked line is still fired along. A friend
    // in the target cell refuses every arc there, however clear the way.
    if (pofPreview && !previewClear) {
        const bool friendThere = !previewCellFlags.empty() && previewCellFlags.back() == LOF_FRIEND;
        SHOW_MSG(friendThere ? kMsgTargetNotFriend : kMsgPathBlocked, "", "", "", &actor);
        return;
    }
    // Each waypoint is paired with the aim offset stored at the same index; one without a stored
    // offset gets a default Pos3D.
    std::vector<Cube> segments;
    for (size_t i = 0; i < waypoints.size(); ++i)
        segments.emplace_back(waypoints[i], i < waypointAims.size() ? waypointAims[i] : Pos3D());
    battleScape->addState(std::make_unique<SEntityShoot>(actor.getHandle(), targetingItem, targetingMode,
                                                         previewTarget, previewAimOffset, segments,
                                                         previewApex, nullptr, 3));
    leaveTargeting();
}

// Appends the previewed cell to the guided weapon's route, or says why it cannot. The tests run in
// order and only the first that fails is reported. waypoints and waypointAims are pushed together
// and must stay parallel, because fireAtTarget pairs them by index.
void CMap::addWaypoint(Entity& actor) {
    const Item* item = targetingItem.get();
    if (!item) return;
    if (!item->hasTargetingValue()) {
        SHOW_MSG(kMsgNotGuided, item->getName(), "", "", &actor);
        return;
    }
    Pos2D m;
    if (!getMouseCell(m) || previewTarget.x == -1) return;
    const int most = item->getTargetingValue();
    if (!previewClear) {
        SHOW_MSG(kMsgWaypointBlocked, "", "", "", &actor);
    } else if (static_cast<int>(waypoints.size()) >= most) {
        SHOW_MSG(kMsgWaypointLimit, item->getName(), std::to_string(most), "", &actor);
    } else if (!waypoints.empty() && lastWaypointTargetType >= 1 && lastWaypointTargetType <= 3) {
        SHOW_MSG(kMsgWaypointEnds, "", "", "", &actor);
    } else if (!waypoints.empty() && waypoints.back() == previewTarget) {
        SHOW_MSG(kMsgWaypointSame, "", "", "", &actor);
    } else {
        lastWaypointTargetType = battleScape->getTargetType(actor.getHandle(), previewTarget);
        waypoints.push_back(previewTarget);
        waypointAims.push_back(previewAimOffset);
        SHOW_MSG(kMsgWaypointAdded, item->getName(), std::to_string(waypoints.size()), std::to_string(most),
                 &actor);
    }
}

// Returns false when there is nothing to take back, which targetingCommand reads as leave the aim.
bool CMap::removeWaypoint(Entity& actor) {
    const Item* item = targetingItem.get();
    if (!item || !item->hasTargetingValue() || waypoints.empty()) return false;
    waypoints.pop_back();
    if (!waypointAims.empty()) waypointAims.pop_back();
    // The type must follow the new last waypoint; otherwise a route closed by the removed one
    // would still refuse further waypoints.
    if (!waypoints.empty())
        lastWaypointTargetType = battleScape->getTargetType(actor.getHandle(), waypoints.back());
    // An x of -1 marks the preview as having no target, so neither a shot nor a waypoint is
    // accepted until a new target has been set.
    previewTarget.x = -1;
    SHOW_MSG(kMsgWaypointRemoved, item->getName(), std::to_string(waypoints.size()),
             std::to_string(item->getTargetingValue()), &actor);
    return true;
}

// Moves the cursor to the next hostile unit in the faction's spotted list, wrapping round at the
// end. targetCycleIndex remembers the place between presses, and -1 means none has been chosen
// yet.
void CMap::nextEnemy(Entity& actor) {
    Faction* side = battleScape->getCurrentFaction().get();
    if (!side) return;
    const std::vector<Handle<Entity>>& spotted = side->getSpotted();
    const std::vector<int32_t>& counters = side->getSpottedCounters();
    // The two lists are read by the same index, so only the length they share is searched. An
    // empty list gives 0, and the index then falls to -1.
    const int count = static_cast<int>(std::min(spotted.size(), counters.size()));
    // The list may have shrunk since the last press (a unit died): resume inside it.
    targetCycleIndex = std::min(targetCycleIndex, count - 1);
    // An entry counts only if its counter is 0, its handle still leads to a unit and that unit is
    // hostile to the actor's faction.
    const auto isTarget = [&](int i) {
        return counters[static_cast<size_t>(i)] == 0 && spotted[static_cast<size_t>(i)].get() &&
               spotted[static_cast<size_t>(i)]->isHostileTo(actor.getFaction());
    };
    int found = -1;
    // The search starts after the current entry and ends on it. With 4 entries and index 1 the
    // order is 2, 3, 0, 1, so finding 1 again means there is no other enemy.
    for (int i = targetCycleIndex + 1; i < count && found < 0; ++i)
        if (isTarget(i)) found = i;
    for (int i = 0; i <= targetCycleIndex && found < 0; ++i)
        if (isTarget(i)) found = i;
    if (found >= 0 && found != targetCycleIndex) {
        targetCycleIndex = found;
        Pos3D centre;
        spotted[static_cast<size_t>(found)]->getCenter(centre);
        moveCursorTo(centre);
        return;
    }
    if (targetCycleIndex == -1) {
        showMsgDirect(kMsgNoEnemyInView);
        return;
    }
    const Entity* last = spotted[static_cast<size_t>(targetCycleIndex)].get();
    if (!last) return;
    Pos3D centre;
    last->getCenter(centre);
    Pos2D m;
    if (getMouseCell(m) && m.x == centre.x && m.y == centre.y && zView == centre.z)
        showMsgDirect(kMsgNoOtherEnemy);
}

// Starts a use, either of an item or of a manipulation, and lets followAbilityUse act on the stage
// it reaches. targetingItem is set first because a refusal message may name the item.
void CMap::useSpecialAbility(Entity& actor, Handle<Item> item, bool manipulate) {
    abilityUse = std::make_unique<ManualUse>();  // a new choice frees the old one
    if (manipulate)
        abilityUse->offerManipulation(actor.getHandle());
    else
        abilityUse->offer(actor.getHandle(), item);
    targetingItem = item;
    followAbilityUse(actor);
}

// Turns a refusal code into a message. The item, ability, prop and entity may each be null, and a
// missing name becomes an empty string. SA_VALID must not be passed: it is logged as fatal, like
// an unknown code.
void showSaValidityMsg(int validity, Entity& actor, const Item* item, const SpecialAbilityData* ability,
                       const Prop* prop, const Entity* entity) {
    const std::string abilityName = ability ? ability->name : std::string();
    // What a manipulation works on names itself: the prop, else the unit.
    const std::string worked = prop ? prop->getDataName() : entity ? entity->getName() : std::string();
    switch (validity) {
        case SA_VALID:
            logFatal("no msg for SA_VALID", "showSaValidityMsg()");
            return;
        case SA_USE_CONDITIONS_FAILED:
            if (prop || entity)
                SHOW_MSG(kMsgWorkNotNow, worked, "", "", &actor);
            else if (item)
                SHOW_MSG(kMsgItemNotNow, item->getName(), "", "", &actor);
            else
                SHOW_MSG(kMsgAbilityNotNow, "", "", "", &actor);
            return;
        case SA_USE_NO_FREE_HAND:
            SHOW_MSG(kMsgItemTwoHands, item ? item->getName() : std::string(), "", "", &actor);
            return;
        case SA_USE_MANIP_TWO_HANDS:
            SHOW_MSG(kMsgWorkTwoHands, worked, "", "", &actor);
            SHOW_MSG(kMsgAbilityTwoHands, abilityName, "", "", &actor);
            return;
        case SA_USE_NO_HAND:
            SHOW_MSG(kMsgAbilityTwoHands, abilityName, "", "", &actor);
            return;
        case SA_USE_NOT_ENOUGH_TIME:
            SHOW_MSG(kMsgNoTu, "", "", "", &actor);
            return;
        case SA_USE_NOT_ENOUGH_STAMINA:
            SHOW_MSG(kMsgNoStamina, "", "", "", &actor);
            return;
        default:
            logFatal("unrecognized saUseValidityType: " + std::to_string(validity), "showSaValidityMsg()");
    }
}

// Brings the map into line with the stage of the current use, and is called after each step that
// may change it. A refusal is shown in preference to the use's own message.
void CMap::followAbilityUse(Entity& actor) {
    if (!abilityUse) return;
    if (const int refusal = abilityUse->refusal(); refusal != SA_VALID)
        showSaValidityMsg(refusal, actor, targetingItem.get(), abilityUse->chosen().data,
                          abilityUse->manipulatedProp().get(), abilityUse->manipulatedEntity().get());
    else if (const UseMessage& m = abilityUse->message(); m.index >= 0)
        SHOW_MSG(m.index, m.text, "", "", &actor);
    switch (abilityUse->stage()) {
        case ManualUse::Stage::AIMING:
        case ManualUse::Stage::AIMING_DESTINATION: {
            const bool destination = abilityUse->stage() == ManualUse::Stage::AIMING_DESTINATION;
            // This setup runs only on entering the aim. Going from target to destination keeps the
            // input mode, so the target cell already confirmed is not wiped.
            if (inputMode != CMD_DOMAIN_BS_TARGETING) {
                targetingMode = 6;
                // The fire preview is coloured by the ability's reach, not the last weapon's.
                if (const SpecialAbilityData* data = abilityUse->chosen().data) {
                    targetingMaxRange = data->RANGE.max;
                    targetingMinRange = data->RANGE.min;
                }
                targetCycleIndex = -1;
                abilityCursor.x = -1;
                abilityArea.clear();
                setInputMode(CMD_DOMAIN_BS_TARGETING);
                // An ability that shoots a projectile previews its line of fire while aimed.
                if (const SpecialAbilityData* data = abilityUse->chosen().data;
                    data && data->hasEffectType(SA_EFFECT_PROJ_SHOOT))
                    setLofPreview(true);
            }
            // Runs once, on the change to the destination step, because abilitySecondStep is set
            // just below. Later calls in the same step leave the second cursor alone.
            if (destination && !abilitySecondStep) {
                // The destination is aimed next; an ability used from where the unit stands
                // marks the unit's own cell as its target.
                if (abilityCursor.x == -1) {
                    abilityCursor = actor.getOrigin();
                    abilityValidity = -1;
                }
                abilitySecondCursor.x = -1;
                abilitySecondValidity = -1;
            }
            abilitySecondStep = destination;
            return;
        }
        case ManualUse::Stage::OFFERED:
            if (abilityUse->window() == ManualUse::Window::ABILITIES && abilitiesOpener)
                abilitiesOpener(*abilityUse);
            return;
        default:
            // A medi-kit use has opened its window through the battle hooks: the use ends here.
            if (inputMode == CMD_DOMAIN_BS_TARGETING && targetingMode == 6) leaveTargeting();
            abilityUse.reset();
            abilityCursor.x = -1;
            abilitySecondStep = false;
            return;
    }
}

// Offers the cell under the cursor to the use, as target or as destination according to its stage.
// The answer -1 accepts the cell; a code of 0 or more is a message to show, and any other negative
// code refuses silently.
void CMap::confirmAbilityTarget(Entity& actor) {
    Pos2D m;
    if (!abilityUse || !getMouseCell(m)) return;
    const Pos3D cell(m.x, m.y, zView);
    const bool destination = abilityUse->stage() == ManualUse::Stage::AIMING_DESTINATION;
    const int code = destination ? abilityUse->aimDestination(cell) : abilityUse->aim(cell);
    if (code != -1) {
        if (code >= 0) SHOW_MSG(code, "", "", "", &actor);
        return;
    }
    if (destination)
        abilitySecondCursor = cell;
    else
        abilityCursor = cell;
    // The use may open a window (a mind probe's profile, a scanner), which keeps the input
    // domains live when it opens and gives them back when it closes: the aim is left first, so
    // that the map's orders come back, not the aim.
    if (abilityUse->confirmUses()) leaveTargeting();
    abilityUse->confirm();
    // This may free abilityUse when the use has ended, so nothing may read it afterwards.
    followAbilityUse(actor);
}
