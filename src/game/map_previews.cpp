// The map view's aim previews: the line or path of fire from the acting unit to the cell under
// the mouse, and the blast the aimed weapon would cause there.

#include <cmath>

#include "abilities/ability_tables.h"
#include "abilities/manual_controller.h"
#include "abilities/special_ability.h"
#include "data/item_data.h"
#include "game/map_view.h"
#include "interface/command_ids.h"
#include "toolkit/log.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"

int horizontalDistance(const Pos3D& a, const Pos3D& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return static_cast<int>(std::sqrt(dx * dx + dy * dy) + 0.9999);
}

CMap::FirePreviewQuestion CMap::firePreviewQuestion(const Entity& actor, const Pos3D& target) const {
    const Pos3D origin = actor.getClosestCellTo(target);
    const Item* item = targetingItem.get();
    // Only a guided shot's line starts at its last waypoint: an arc's bends are its own answer.
    const bool guided =
        lofPreview && inputMode == CMD_DOMAIN_BS_TARGETING && item && item->hasTargetingValue();
    return FirePreviewQuestion{.actor = actor.getHandle(),
                               .origin = origin,
                               .target = target,
                               .height = actor.getHeight(),
                               .inputMode = inputMode,
                               .targetingMode = targetingMode,
                               .minRange = targetingMinRange,
                               .maxRange = targetingMaxRange,
                               .item = targetingItem,
                               .line = lofPreview,
                               .guided = guided,
                               .waypointCount = guided ? waypoints.size() : 0,
                               .legStart = guided && !waypoints.empty() ? waypoints.back() : origin};
}

void CMap::updateFirePreviews() {
    if (!(lofPreview || pofPreview) || !battleScape) return;
    Faction* current = battleScape->getCurrentFaction().get();
    Entity* actor = current ? current->getActor().get() : nullptr;
    if (!actor) {
        // The acting unit fell (stunned or killed in his walk): no line is drawn from where he was.
        clearFirePreview(false);
        return;
    }
    Pos2D mouseCell;
    if (!getMouseCell(mouseCell)) return;
    const FirePreviewQuestion question = firePreviewQuestion(*actor, Pos3D(mouseCell.x, mouseCell.y, zView));
    if (previewQuestion == question) return;
    const bool aiming = question.inputMode == CMD_DOMAIN_BS_TARGETING;
    // A blow reaches only the cells next to the unit: the preview stays where it was, answered
    // out of range, until the mouse is there.
    if (aiming && question.targetingMode == 0 && !actor->isAdjacentTo(question.target)) {
        previewQuestion = question;
        previewInRange = false;
        return;
    }
    clearFirePreview(false);
    previewQuestion = question;
    previewTarget = question.target;
    previewInRange =
        !aiming || !question.item.get() || question.targetingMode == 0 || isInAimRange(*actor, question);
    if (question.line)
        workOutLineOfFire(question);
    else
        workOutPathOfFire(question);
}

bool CMap::isInAimRange(const Entity& actor, const FirePreviewQuestion& question) {
    const Pos3D& target = question.target;
    // An ability's reach of -1 is the cells next to the unit, -2 those and its own cells.
    if (question.maxRange == -1 || question.maxRange == -2)
        return actor.isAdjacentToPoint(target) || (question.maxRange == -2 && actor.occupies(target));
    const int distance = horizontalDistance(target, question.origin);
    return question.minRange <= distance && distance <= question.maxRange;
}

void CMap::workOutLineOfFire(const FirePreviewQuestion& question) {
    const Handle<Entity> shooter = question.actor;
    const Pos3D& target = question.target;
    previewApex = 0;
    if (!question.guided) {
        previewClear =
            battleScape->getLOF(shooter, target, previewCells, previewCellFlags, previewCellHeights,
                                &previewAimOffset, LineOfFireOptions::lenientEnds());
        return;
    }
    previewClear = battleScape->getLOF(shooter, target, previewCells, previewCellFlags, previewCellHeights,
                                       &previewAimOffset,
                                       {.from = &question.legStart,
                                        .kind = battleScape->getTargetType(shooter, target),
                                        .fromIncluded = waypoints.empty(),
                                        .endLenient = true});
    // A leg cannot go on from a waypoint set on a unit, a prop or a solid cell.
    if (!waypoints.empty()) {
        const int kind = battleScape->getTargetType(shooter, waypoints.back());
        if (kind >= 1 && kind <= 3) previewClear = false;
    }
}

void CMap::workOutPathOfFire(const FirePreviewQuestion& question) {
    const Pos3D& target = question.target;
    const Cell* cell = cellMap.inBounds(target.x, target.y, target.z) ? cellMap.at(target).get() : nullptr;
    if (!cell || cell->isEmpty()) {
        // Nothing is thrown into open air.
        previewTarget.x = -1;
        previewOverOpenAir = true;
        previewClear = previewInRange = false;
        previewApex = 0;
        return;
    }
    waypoints.clear();
    waypointAims.clear();
    std::vector<Cube> segments;
    // The path's own answer: a target out of range is told by previewInRange, not as a blocked way.
    previewClear =
        battleScape->getPOF(question.actor, target, previewCells, previewCellFlags, previewCellHeights,
                            &previewAimOffset, segments, &previewApex, question.targetingMode == 5);
    // Each bend keeps the point it is aimed at: the last one is the aim point inside the target.
    for (const Cube& s : segments) {
        waypoints.push_back(s.min);
        waypointAims.push_back(s.max);
    }
}

const ExplosionData* CMap::previewExplosionOf(const Item& item, int mode) {
    const ItemData* data = item.getData();
    if (!data) return nullptr;
    if (mode == 0) return data->grenadeUseType == 1 ? data->thrownExplosion : nullptr;
    if (mode == 5) {
        switch (data->grenadeUseType) {
            case 0:
                return nullptr;
            case 1:
            case 2:
            case 3:
            case 6:
                return data->thrownExplosion;
            case 4:
            case 5:
                // Proximity and primed grenades blow only once armed.
                return item.getCount() != -1 ? data->thrownExplosion : nullptr;
            default:
                logError("unrecognized grenadeUseType: " + std::to_string(data->grenadeUseType),
                         "CMap::update()");
                return nullptr;
        }
    }
    if (const Item* ammo = item.getAmmo().get(); ammo && ammo->getData()) return ammo->getData()->explosion;
    return data->explosion;
}

void CMap::updateExplosionPreview() {
    const Item* item = targetingItem.get();
    if (inputMode != CMD_DOMAIN_BS_TARGETING || targetingMode == 6 || !previewClear || !previewInRange ||
        previewTarget.x == -1) {
        explosionPreview = ExplosionSpread();
        return;
    }
    if (!item) return;
    const ExplosionData* blast = previewExplosionOf(*item, targetingMode);
    if (blast && !(blast == explosionPreview.getData() && previewTarget == explosionPreview.getOrigin()))
        explosionPreview.computeFor(blast, previewTarget);
}

void CMap::updateAbilityPreview() {
    if (inputMode != CMD_DOMAIN_BS_TARGETING || targetingMode != 6 || !abilityUse || !battleScape) return;
    const SpecialAbilityData* ability = abilityUse->chosen().data;
    Faction* current = battleScape->getCurrentFaction().get();
    Entity* actor = current ? current->getActor().get() : nullptr;
    Pos2D mouseCell;
    if (!ability || !actor || !getMouseCell(mouseCell)) return;
    const Pos3D cursor(mouseCell.x, mouseCell.y, zView);
    const int type = ability->triggerType;
    abilityRadius = ability->RADIUS;
    abilityVerticalRadius = ability->V_RANGE;
    abilityOnPosition =
        type >= 0 && type < SA_TRIGGER_COUNT && triggerRow(type).effectTargets[SA_OBJECT_POSITION];
    switch (abilityUse->stage()) {
        case ManualUse::Stage::AIMING_DESTINATION:
            abilitySecondStep = true;
            if (cursor == abilitySecondCursor && !abilityAskAgain) return;
            abilityAskAgain = false;
            abilitySecondCursor = cursor;
            abilitySecondValidity = abilityUse->aimDestination(cursor);
            return;
        case ManualUse::Stage::AIMING: {
            if (cursor == abilityCursor && !abilityAskAgain) return;
            abilityAskAgain = false;
            abilityCursor = cursor;
            abilityValidity = abilityUse->aim(cursor);
            // A cell out of reach keeps the area last shown.
            if (abilityValidity < 56 || abilityValidity > 58) abilityArea = abilityUse->area();
            return;
        }
        default:
            return;
    }
}
