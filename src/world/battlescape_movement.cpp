// The battle map's answers to movement questions: passing between levels, the route and price
// of a walk, whether a unit, a prop or an item may be put somewhere, what stands around a unit,
// and whether the abilities a step set off did something that stops it.

#include <algorithm>
#include <array>
#include <string>

#include "data/cell_data.h"
#include "data/entity_data.h"
#include "data/positions.h"
#include "data/prop_data.h"
#include "data/race_data.h"
#include "toolkit/line_stepper.h"
#include "toolkit/log.h"
#include "toolkit/path3d.h"
#include "world/battlescape.h"
#include "world/movement/movement_rules.h"
#include "world/movement/reach_map.h"
#include "world/terrain/cell.h"
#include "world/traits/ability_types.h"
#include "world/trigger_context.h"
#include "world/units/entity.h"

namespace {

/// The price of standing up before the first step.
constexpr int kStandUpTime = 8;

// Rounds up to whole levels of 9 height units: 9 gives 1, 10 gives 2, 18 gives 2, and 0 gives 0.
int levelsOfHeight(int height) {
    return height % 9 == 0 ? height / 9 : height / 9 + 1;
}

/// The turns from the facing to the step's direction, the facing following; time and stamina
/// are charged apart.
void chargeTurns(const Entity& unit, const Pos3D& from, const Pos3D& to, int& facing, int& tuCost,
                 int& staminaCost) {
    // The new facing is collected in a local and written back afterwards, so the old facing is
    // still what the turn count is measured from. Each turn adds one to the time cost, while
    // stamina is whatever the unit's own conversion makes of that count. The caller keeps the
    // facing between steps, so a straight run pays for its turn once.
    int turned = facing;
    const int turns = shortestFacingChange(from, facing, to, &turned);
    facing = turned;
    tuCost += turns;
    staminaCost += unit.getStaminaCost(turns);
}

// Builds a table indexed by effect type. Everything starts as false, so an effect type added to
// the enum counts as insignificant until it is listed here.
constexpr std::array<bool, SA_EFFECT_COUNT> markSignificant() {
    std::array<bool, SA_EFFECT_COUNT> marks{};
    for (int type : {SA_EFFECT_EXPLODE,        SA_EFFECT_MOD_ENT,        SA_EFFECT_KILL_ENT,
                     SA_EFFECT_DESTROY_ENT,    SA_EFFECT_REVEAL_CELL,    SA_EFFECT_MUTATE,
                     SA_EFFECT_MUTATE_DELAYED, SA_EFFECT_SPAWN_ENT,      SA_EFFECT_SPAWN_PROP,
                     SA_EFFECT_SPAWN_ITEM,     SA_EFFECT_TELEPORT_ENT,   SA_EFFECT_SCANNER,
                     SA_EFFECT_MIND_PROBE,     SA_EFFECT_OPEN_MEDKIT,    SA_EFFECT_MED_PAINKILLER,
                     SA_EFFECT_MED_STIMULANT,  SA_EFFECT_MED_HEAL,       SA_EFFECT_PANIC_ATTACK,
                     SA_EFFECT_SWITCH_FACTION, SA_EFFECT_PROJ_SHOOT,     SA_EFFECT_PROJ_RAIN,
                     SA_EFFECT_GIVE_SA_ENT,    SA_EFFECT_GIVE_SA_PROP,   SA_EFFECT_GIVE_SA_ITEM,
                     SA_EFFECT_REMOVE_SA_ENT,  SA_EFFECT_REMOVE_SA_PROP, SA_EFFECT_REMOVE_SA_ITEM,
                     SA_EFFECT_END_MISSION,    SA_EFFECT_SPECIAL})
        marks[static_cast<size_t>(type)] = true;
    return marks;
}

}  // namespace

// Ties the literal 49 in the array's type to the enum. Adding an effect type stops the build here,
// which is the moment to decide whether it belongs in the list above.
static_assert(SA_EFFECT_COUNT == 49, "one mark per effect type");
const std::array<bool, 49> significantEffectTypes = markSignificant();

// True as soon as one applied effect is marked; an empty list gives false. The range test must
// come before the lookup, because a negative or too large type would index outside the table.
bool hasSignificantAbilityEffect() {
    return std::any_of(appliedEffectTypes.begin(), appliedEffectTypes.end(), [](int type) {
        return type >= 0 && type < SA_EFFECT_COUNT && significantEffectTypes[static_cast<size_t>(type)];
    });
}

// The type of the cell being left picks the rule, so the answer can differ by direction: leaving a
// vertical cell for a slope can pass, leaving a slope for a vertical cell cannot. A missing cell,
// or one without a level-change type, refuses at once.
bool BattleScape::zMoveOK(const Cell* from, const Cell* to, Handle<Entity> entity) {
    if (!from || !to) return false;
    const int leaving = from->getZMoveType(), entering = to->getZMoveType();
    if (leaving == ZMOVE_NONE || entering == ZMOVE_NONE) return false;
    switch (leaving) {
        case ZMOVE_VERT:
            if (entity.isNull()) return true;
            // Up or down, it is the upper of the two cells that is asked whether it blocks the
            // unit: the target when climbing, the start when descending. Equal levels are refused,
            // though a null handle has already been accepted before levels are compared.
            if (to->getPos().z > from->getPos().z) return !to->blocksEntity(entity);
            if (to->getPos().z < from->getPos().z) return !from->blocksEntity(entity);
            return false;
        case ZMOVE_SLOPE:
            return entering == ZMOVE_SLOPE;
        case ZMOVE_SLOPE_LEVEL:
            return from->getDataId() == to->getDataId();
        default:
            logFatal("Unknown zMoveType: " + std::to_string(leaving), "BattleScape::zMoveOK()");
            return false;
    }
}

namespace {

/// The walk of findPath: the straight line on one level first, else the route the search gives.
template <class Search>
bool priceWalk(const Pos3D& from, const Pos3D& to, Entity* entity, std::vector<Pos3D>& path, int& tuCost,
               int& staminaCost, Search&& search) {
    // A walk to the same cell is refused before the path and prices are touched, so they still
    // hold whatever the caller passed in.
    if (from == to) return false;
    // A caller's vector may hold an earlier route: the straight line appends to it.
    path.clear();
    tuCost = staminaCost = 0;
    if (!entity) return false;

    if (from.z == to.z) {
        // The stepper is static and keeps its state between calls, so init has to run before the
        // first step of every walk.
        static Bresenham3DStepper stepper;
        stepper.init(from, to);
        int facing = entity->getFacing();
        if (entity->isKneeling()) tuCost += kStandUpTime;
        path.push_back(entity->getOrigin());
        // The longer axis sets the number of steps, since a diagonal step covers both: from (2,3)
        // to (6,5) is max(4,2) = 4 steps.
        const int length = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
        Pos3D previous = from;
        for (int i = 0; i < length; ++i) {
            const Pos3D point = stepper.step();
            path.push_back(point);
            chargeTurns(*entity, previous, point, facing, tuCost, staminaCost);
            int stepCost = 0;
            // A blocked step does not fail the walk; it only ends the straight attempt and leaves
            // the route to the search below. The turn already charged for it is dropped by the
            // reset there.
            if (!entityMovementCallback.checkStep(previous, point, entity, &stepCost)) break;
            tuCost += stepCost;
            staminaCost += entity->getStaminaCost(stepCost);
            if (point == to) return true;
            previous = point;
        }
    }

    // The straight line's price so far is no walk's: a way that is not found costs nothing.
    path.clear();
    tuCost = staminaCost = 0;
    if (!search(path)) return false;
    int facing = entity->getFacing();
    if (entity->isKneeling()) tuCost += kStandUpTime;
    // Prices the searched route by the same rules as the straight line, pair by pair, so a route
    // of n cells has n - 1 steps. A kneeling unit taking two steps of 4 with one turn pays 8 + 1 +
    // 4 + 4 = 17 time.
    for (size_t i = 1; i < path.size(); ++i) {
        chargeTurns(*entity, path[i - 1], path[i], facing, tuCost, staminaCost);
        int stepCost = 0;
        // Called for the price alone; the result is not looked at, as the route has already been
        // chosen.
        entityMovementCallback.checkStep(path[i - 1], path[i], entity, &stepCost);
        tuCost += stepCost;
        staminaCost += entity->getStaminaCost(stepCost);
    }
    // True means a route was found and priced. Neither total is compared here with what the unit
    // has left.
    return true;
}

}  // namespace

bool BattleScape::findPath(const Pos3D& from, const Pos3D& to, Entity* entity, std::vector<Pos3D>& path,
                           int& tuCost, int& staminaCost) const {
    // The search is handed over as a callback, so it runs only when the straight line does not
    // reach the target.
    return priceWalk(from, to, entity, path, tuCost, staminaCost, [&](std::vector<Pos3D>& route) {
        return cartographer3D.findPath(from, to, entityMovementCallback, entity, route);
    });
}

bool findPathFromReach(const ReachMap& reach, const Pos3D& to, Entity* entity, std::vector<Pos3D>& path,
                       int& tuCost, int& staminaCost) {
    const Pos3D from = entity ? entity->getOrigin() : Pos3D();
    // The flood is used only if it was made for this very unit from the cell it stands on now.
    // After a move, or for another unit, the ordinary search answers instead.
    const bool flooded =
        entity && reach.isFlooded() && reach.getUnit() == entity->getHandle() && reach.getOrigin() == from;
    return priceWalk(from, to, entity, path, tuCost, staminaCost, [&](std::vector<Pos3D>& route) {
        // A route the flood cannot give back (a step that costs nothing) is searched for.
        if (flooded && reach.cheapestRoute(to, route)) return true;
        // Where the flood did not get, the search would only cover the same cells to no end.
        if (flooded && !reach.floodReached(to)) return false;
        return cartographer3D.findPath(from, to, entityMovementCallback, entity, route);
    });
}

bool BattleScape::isValidEntitySpawnPos(const Pos3D& pos, const EntityData* type, bool needSupport) const {
    const RaceData* race = type ? type->race : nullptr;
    if (!race || !cellMap.inBounds(pos)) return false;
    const int size = std::max(race->size, 1);
    // With a height of 10 the unit needs 2 levels: on a map 4 levels deep it fits at z = 2 (2 + 2
    // - 1 = 3) but not at z = 3.
    const int levels = levelsOfHeight(race->standingHeight);
    // Every size: a unit taller than the map is deep would be placed below its top.
    if (pos.z + levels - 1 >= cellMap.getSizeZ()) return false;
    if (size == 1) {
        const Cell* cell = mapCellAt(pos.x, pos.y, pos.z);
        if (!cell || !cell->isPassableWithProp() || cell->getEntity().get()) return false;
        return !needSupport || !cell->isEmpty();
    }
    // The position is the corner with the lowest x and y, and the footprint grows from there. At
    // size 2 on a map 50 cells wide, x = 48 fits and x = 49 does not.
    if (pos.x + size - 1 >= cellMap.getSizeX() || pos.y + size - 1 >= cellMap.getSizeY()) return false;
    // One non-empty cell under the footprint is enough support; the rest of the bottom level may
    // be empty.
    bool supported = false;
    for (int z = pos.z; z < pos.z + levels; ++z)
        for (int x = pos.x; x < pos.x + size; ++x)
            for (int y = pos.y; y < pos.y + size; ++y) {
                const Cell* cell = mapCellAt(x, y, z);
                if (!cell || !cell->isPassableWithProp() || cell->getEntity().get()) return false;
                // Asked only above the bottom level, so the same flag in a bottom cell does not
                // refuse the spot.
                if (z > pos.z && cell->isDataFlagA()) return false;
                if (z == pos.z && !cell->isEmpty()) supported = true;
            }
    return !needSupport || supported;
}

bool BattleScape::isValidPropSpawnPos(const Pos3D& pos, const PropData* type, bool needFloor) const {
    const Cell* cell = mapCellAt(pos.x, pos.y, pos.z);
    if (!cell || !type || cell->getProp().get() || !cell->isPassable()) return false;
    // An occupied cell accepts a prop only if it is passable or has a non-zero door opening cost.
    if (cell->getEntity().get() && !type->passable && type->doorOpenCost == 0) return false;
    return !needFloor || !cell->isEmpty();
}

// The item type is unnamed and unused, so every item gets the same answer for a cell. A prop there
// refuses the item unless it is open, and a unit in the cell is not asked about.
bool BattleScape::isValidItemSpawnPos(const Pos3D& pos, const ItemData*, bool needFloor) const {
    const Cell* cell = mapCellAt(pos.x, pos.y, pos.z);
    if (!cell || !cell->isPassable()) return false;
    if (const Prop* prop = cell->getProp().get(); prop && !prop->isOpen()) return false;
    return !needFloor || !cell->isEmpty();
}

// Appends without looking for duplicates, so a unit found in two visited cells is listed twice.
void addEntityInCell(const Pos3D& pos, std::vector<Handle<Entity>>& list) {
    const Cell* cell = mapCellAt(pos.x, pos.y, pos.z);
    if (cell && cell->getEntity().get()) list.push_back(cell->getEntity());
}

void addPropInCell(const Pos3D& pos, std::vector<Handle<Prop>>& list) {
    const Cell* cell = mapCellAt(pos.x, pos.y, pos.z);
    if (cell && cell->getProp().get()) list.push_back(cell->getProp());
}

namespace {

/// The ring of cells around the unit, level by level, each in the map.
template <typename Visit>
void forEachRingCell(const Entity& unit, Visit&& visit) {
    // The rows above and below take the corners and the side columns leave them out, so no cell is
    // visited twice. Away from the map's edge, size 1 gives 3 + 3 + 1 + 1 = 8 cells per level and
    // size 2 gives 12. Only the levels the unit itself fills are covered.
    const Pos3D o = unit.getOrigin();
    const int size = unit.getRaceSize();
    for (int l = 0; l < unit.getHeightCells(); ++l) {
        const int z = o.z + l;
        if (o.y > 0)
            for (int x = o.x - 1; x <= o.x + size; ++x) visit(Pos3D(x, o.y - 1, z));
        if (o.y + size < cellMap.getSizeY())
            for (int x = o.x - 1; x <= o.x + size; ++x) visit(Pos3D(x, o.y + size, z));
        if (o.x > 0)
            for (int y = o.y; y < o.y + size; ++y) visit(Pos3D(o.x - 1, y, z));
        if (o.x + size < cellMap.getSizeX())
            for (int y = o.y; y < o.y + size; ++y) visit(Pos3D(o.x + size, y, z));
    }
}

}  // namespace

// The list is added to, not cleared, and a handle that yields no unit leaves it as it was.
void BattleScape::getAdjacentEntities(Handle<Entity> entity, std::vector<Handle<Entity>>& list) const {
    if (const Entity* unit = entity.get())
        forEachRingCell(*unit, [&](const Pos3D& p) { addEntityInCell(p, list); });
}

void BattleScape::getAdjacentProps(Handle<Entity> entity, std::vector<Handle<Prop>>& list) const {
    if (const Entity* unit = entity.get())
        forEachRingCell(*unit, [&](const Pos3D& p) { addPropInCell(p, list); });
}
