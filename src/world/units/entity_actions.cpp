// A unit's elementary actions that cost time units: turning, kneeling and standing up, and one
// step, which is where walking meets the rest of the world.

#include <algorithm>
#include <memory>
#include <string>

#include "data/name_tables.h"
#include "data/positions.h"
#include "data/race_data.h"
#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/message_ids.h"
#include "world/movement/entity_fall.h"
#include "world/movement/movement_rules.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"

uint32_t lastStepSoundTime = kNoStepSoundYet;

namespace {

/// Time units of standing up and of kneeling down.
constexpr int kStandUpCost = 8;
constexpr int kKneelCost = 4;

bool unlimitedTU() {
    return battleScape && battleScape->isUnlimitedTU();
}

}  // namespace

actionResultType Entity::changeFacing(int target, bool quiet, bool ignoreSpotting, bool free) {
    if (facing == target) return TURN_OK;
    if (target < 0 || target > 7) {
        // No number of single steps reaches it.
        logError("No facing " + std::to_string(target), "Entity::changeFacing()");
        return TURN_OK;
    }
    const bool clockwise =
        (target > facing && target - facing <= 4) || (target < facing && facing - target >= 4);
    while (true) {
        if (!free) {
            if (!hasEnoughTime(1)) {
                SHOW_MSG(kMsgNoTu, "", "", "", this);
                return TURN_FAIL_TU;
            }
            const int stamina = getStaminaCost(1);
            if (attributes[ATTRIB_EN].current < stamina) {
                SHOW_MSG(kMsgNoStamina, "", "", "", this);
                return TURN_FAIL_STAMINA;
            }
            if (!unlimitedTU()) {
                attributes[ATTRIB_TU].current -= 1;
                attributes[ATTRIB_EN].current -= stamina;
            }
        }
        facing = clockwise ? (facing + 1) % 8 : (facing + 7) % 8;
        if (updateFOV(true, true) && !ignoreSpotting) {
            if (!quiet) SHOW_MSG(kMsgHostileSpotted, "", "", "", this);
            return TURN_STOP_SPOTTED;
        }
        if (facing == target) return TURN_OK;
    }
}

actionResultType Entity::faceTowards(const Pos2D& point, bool quiet, bool ignoreSpotting, bool free) {
    for (const Pos3D& p : occupied)
        if (p.x == point.x && p.y == point.y) return TURN_OK;
    const Pos3D origin = getOrigin();
    return changeFacing(facingTowards(Pos2D(origin.x, origin.y), point), quiet, ignoreSpotting, free);
}

bool Entity::hasRoomToStand() const {
    const RaceData* race = getRace();
    if (!race || occupied.empty() || !cellMap.inBounds(getOrigin())) return true;
    const int size = std::max(getRaceSize(), 1);
    const int kneelingLevels = getHeightCells();
    const int standingLevels = (race->standingHeight + 8) / 9;
    const PassingUnit passing{smashing, attributes[ATTRIB_ST].current};
    const Pos3D origin = getOrigin();
    for (int k = kneelingLevels; k < standingLevels; ++k)
        for (int dx = 0; dx < size; ++dx)
            for (int dy = 0; dy < size; ++dy) {
                const Cell* cell = mapCellAt(Pos3D(origin, dx, dy, k));
                if (!cell) return false;
                const Entity* other = cell->getEntity().get();
                if ((other && other != this) || !cell->isPassableFor(passing) || cell->blocksEntity(passing))
                    return false;
            }
    return true;
}

actionResultType Entity::toggleKneelState(bool free) {
    const bool standingUp = kneeling;
    // Kneeling to no height at all would take the unit off the map; standing up into a level
    // that cannot take it would put it into a wall, another unit or outside the map.
    if (!standingUp && !canKneel()) return KNEEL_FAIL_TU;
    if (standingUp && !hasRoomToStand()) return KNEEL_FAIL_ROOM;
    const int cost = standingUp ? kStandUpCost : kKneelCost;
    if (!free) {
        if (!hasEnoughTime(cost)) return KNEEL_FAIL_TU;
        deductTime(cost);
    }
    const int levelsBefore = getHeightCells();
    kneeling = !kneeling;
    // The footprint takes the new height at the same origin.
    if (getHeightCells() != levelsBefore && !occupied.empty() && cellMap.inBounds(getOrigin()))
        changePos(getOrigin(), true);

    bool spotted = false;
    if (updateFOV(true, true) && !free) {
        SHOW_MSG(kMsgHostileSpotted, "", "", "", this);
        spotted = true;
    }
    if (!free && battleScape && battleScape->addReactionTriggerer(handle)) return KNEEL_STOP_REACTION;
    return spotted ? KNEEL_STOP_SPOTTED : KNEEL_OK;
}

bool Entity::seeFromNewPlace() {
    if (hasLight() && battleScape) battleScape->calculateLightMap(false, true, false);
    updateFOV(true, false);
    const bool spotted = battleScape && battleScape->updateVision();
    if (!ai && battleHooks.resetPathPreview) battleHooks.resetPathPreview();
    return spotted;
}

actionResultType Entity::move(const Pos3D& to, int cost, bool noReaction, bool ignoreSpotting) {
    // 1. Only to a neighbouring point.
    const Pos3D origin = getOrigin();
    if (!isAdjacent(to, origin)) {
        logError("Expected adjacent points (got " + toString(to) + " and " + toString(origin) + ")",
                 "Entity::move()");
        return MOVE_FAIL_IMPOSSIBLE;
    }
    // 2.-4. The price, and whether the unit can pay it (also under the unlimited-TU cheat).
    if (cost == -1 && !entityMovementCallback.checkStep(origin, to, this, &cost)) return MOVE_FAIL_IMPOSSIBLE;
    if (!hasEnoughTime(cost)) return MOVE_FAIL_TU;
    const int stamina = getStaminaCost(cost);
    if (attributes[ATTRIB_EN].current < stamina) return MOVE_FAIL_STAMINA;
    if (!unlimitedTU()) {
        attributes[ATTRIB_TU].current -= cost;
        attributes[ATTRIB_EN].current -= stamina;
    }
    // 5.-7. The step, the view level and the step sound. What the unit breaks on entering may
    // remove it: the step is made, as step 12 reports it.
    const Handle<Entity> self = handle;
    changePos(to, true);
    if (self.get() != this) return MOVE_OK;
    const bool seen = isEntityVisibleInView(*this);
    if (seen && battleHooks.setZView) battleHooks.setZView(getTopLevel());
    // Out of view the steps come faster than their sounds may: one within a quiet is silent.
    const bool quiet = static_cast<uint32_t>(gameTime) - lastStepSoundTime < kStepSoundQuiet;
    if (const SoundData* sound = getStepSound(); sound && (seen || !quiet)) {
        Pos3D centre;
        getCenter(centre);
        if (playBattleSound(centre, sound, ISG_STEP)) lastStepSoundTime = static_cast<uint32_t>(gameTime);
    }
    // 8.-11. Motion, light, sight and the path preview.
    if (const RaceData* race = getRace()) motion += race->motionPerStep;
    const bool spotted = seeFromNewPlace() && !ignoreSpotting;
    // 12. Abilities.
    int significantRuns = 0;
    if (!triggerStepAbilities(significantRuns)) return MOVE_OK;
    // 13.-16. What stops the walk, in this order.
    if (shouldFall(false, false)) {
        if (battleScape) battleScape->addState(std::make_unique<SEntityFall>(handle));
        return MOVE_STOP_FALL;
    }
    if (battleScape && battleScape->checkProximityItems(handle)) return MOVE_STOP_PROXIMITY;
    if (!noReaction && battleScape && battleScape->addReactionTriggerer(handle)) return MOVE_STOP_REACTION;
    if (spotted) return MOVE_STOP_SPOTTED;
    return significantRuns > 0 ? MOVE_STOP_ABILITY : MOVE_OK;
}
