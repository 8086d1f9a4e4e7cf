/*
 * Charges a unit for an attack and works out which cells a line of fire crosses and what stops it.
 * The attack step needs only its shooter, weapon and mode, and finishes in one update. The line
 * queries share one cell test, blockerIn: getLOF records its result for each cell and gives a
 * verdict, while hasClearLOF reads the recorded blockers and applies a looser rule of its own.
 */
#include <algorithm>

#include "data/item_data.h"
#include "data/name_tables.h"
#include "toolkit/line_stepper.h"
#include "world/battlescape.h"
#include "world/cell.h"
#include "world/entity.h"
#include "world/entity_shoot.h"
#include "world/item.h"

// Attacks and the lines of fire come with shooting. Until then an attack only pays its time
// units and spends its rounds, and a line of fire is a plain line of cells, stopped by cells
// that stop projectiles and by the bodies of units not hostile to the shooter; no path of fire
// is ever found.

SEntityShoot::SEntityShoot(Handle<Entity> s, Handle<Item> w, int mode, const Pos3D& t, const Pos3D& a,
                           const std::vector<Cube>& path, int apex, bool* flag, int kind)
    : shooter(s),
      weapon(w),
      attackMode(mode),
      target(t),
      aim(a),
      segments(path),
      apexOffset(apex),
      failFlag(flag),
      announceKind(kind) {}

bool SEntityShoot::update() {
    Entity* unit = shooter.get();
    Item* gun = weapon.get();
    if (!unit || !gun) return true;
    const int mode = std::clamp(attackMode, 0, kItemAttackModes - 1);
    const int cost = unit->getPercentOfMaxTU(gun->getAttackModeCost(mode));
    // A unit short of time pays nothing and spends no round; the caller learns of it through the
    // flag alone, since the return value is true either way.
    if (!unit->hasEnoughTime(cost)) {
        if (failFlag) *failFlag = true;
        return true;
    }
    unit->deductTime(cost);
    // Time is already paid here, so melee and unlimited ammunition save rounds but not time units.
    if (attackMode == ATTACK_MODE_MELEE || !battleScape || battleScape->isUnlimitedAmmo()) return true;
    // A weapon that carries its own rounds is used up with its last.
    for (int i = gun->getData()->getShotsPerAttack(attackMode); i > 0; --i) {
        // Looked up anew for each round, because spending the last one may remove the item and
        // leave the old pointer dangling.
        gun = weapon.get();
        if (!gun || gun->getAmmoCount() <= 0) break;
        gun->decrementAmmo();
    }
    return true;
}

// Weights below 3 count as 3, which also keeps the divisor above zero. With strength 30 and weight
// 8 the integer division gives 60 / 8 = 7, so the range is 9.
int Entity::getThrowRange(Handle<Item> item) const {
    const Item* thrown = item.get();
    const int weight = thrown ? std::max(3, thrown->getWeight()) : 3;
    return getAttribCurrent(ATTRIB_ST) * 2 / weight + 2;
}

namespace {

int blockerIn(const BattleScape& battle, const Entity& shooter, const Pos3D& p) {
    if (!cellMap.inBounds(p)) return LOF_SOLID;
    const Cell* cell = cellMap.at(p).get();
    if (!cell || cell->blocksProjectiles()) return LOF_SOLID;
    const Entity* other = cell->getEntity().get();
    // Alliance 0 means hostile: an enemy's body leaves the cell clear, as does the shooter's own.
    if (other && other != &shooter && battle.getAlliance(shooter.getFaction(), other->getFaction()) != 0)
        return LOF_FRIEND;
    return LOF_CLEAR;
}

}  // namespace

bool BattleScape::getLOF(Handle<Entity> shooterHandle, const Pos3D& target, std::vector<Pos3D>& cells,
                         std::vector<int>& blockers, std::vector<int>& subSteps, Pos3D* aim,
                         const Pos3D* from, int, bool fromIncluded, bool endLenient,
                         bool friendAtEndOK) const {
    const Entity* shooter = shooterHandle.get();
    if (aim) *aim = Pos3D(4, 4, 4);
    if (!shooter) return false;
    const Pos3D start = from ? *from : shooter->getClosestCellTo(target);
    // Results are appended, so the caller's lists may already hold entries, but all three must
    // have equal lengths: this index into cells is also used on blockers.
    const size_t first = cells.size();
    cells.push_back(start);
    blockers.push_back(fromIncluded ? LOF_CLEAR : blockerIn(*this, *shooter, start));
    subSteps.push_back(1);
    Bresenham3DStepper stepper;
    stepper.init(start, target);
    for (Pos3D p = start; p != target;) {
        p = stepper.step();
        cells.push_back(p);
        blockers.push_back(blockerIn(*this, *shooter, p));
        subSteps.push_back(9);
    }
    bool clear = true;
    // The last cell is left out because the rules below may forgive it. With endLenient,
    // clear-clear-solid passes, while clear-solid-clear fails.
    for (size_t i = first; i + 1 < blockers.size(); ++i)
        if (blockers[i] != LOF_CLEAR) clear = false;
    int& last = blockers.back();
    if (cells.size() - first == 1) return true;
    // Tested before endLenient, so leniency about the end never excuses a friend standing there.
    if (last == LOF_FRIEND) {
        if (!friendAtEndOK) return false;
        last = LOF_CLEAR;
    } else if (endLenient) {
        last = LOF_CLEAR;
    }
    return clear && last == LOF_CLEAR;
}

bool BattleScape::getPOF(Handle<Entity>, const Pos3D&, std::vector<Pos3D>&, std::vector<int>&,
                         std::vector<int>&, Pos3D*, std::vector<Cube>&, int* apexOffset, bool) const {
    if (apexOffset) *apexOffset = 0;
    return false;
}

bool BattleScape::hasClearLOF(Handle<Entity> shooter, const Pos3D& from, const Pos3D& target) const {
    std::vector<Pos3D> cells;
    std::vector<int> blockers, steps;
    Pos3D aim;
    getLOF(shooter, target, cells, blockers, steps, &aim, &from, 0, true, true, false);
    // The verdict of getLOF is ignored on purpose of this rule: friends on the line do not count
    // against it, and the start and a solid target cell were already recorded as clear.
    return std::none_of(blockers.begin(), blockers.end(),
                        [](int b) { return b == LOF_UNSEEN || b == LOF_PROP || b == LOF_SOLID; });
}
