// The walk: paced steps along a path, each turning the unit, standing it up and stepping, with
// detours around units in the way.

#include "world/movement/entity_move.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "data/positions.h"
#include "toolkit/game_time.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/action_result.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/message_ids.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"

namespace {

/// Game time between steps while the map view shows the walker, and while it does not.
constexpr int kSeenStepDelay = 300;
constexpr int kUnseenStepDelay = 20;
constexpr int kPanicStepLimit = 30;
/// Steps a walk takes in one update at most: one that fell behind its pace (a long frame, the
/// quiet after a step sound) catches up over the next updates instead of in one.
constexpr int kMostStepsPerUpdate = 2;

}  // namespace

SEntityMove::SEntityMove(Handle<Entity> unit, const Pos3D& to, std::unique_ptr<std::vector<Pos3D>> route,
                         bool* flag, bool panicRun)
    : entity(unit), target(to), path(std::move(route)), failFlag(flag), panic(panicRun) {
    if (!cellMap.inBounds(target)) logFatal("Target outside map (" + toString(target) + ")", "SEntityMove()");
    Entity* walker = entity.get();
    if (panic && walker && !walker->isSmashing() && randomGen.percent(50))
        smashingSwitchedOn = walker->setSmashing(true);
}

bool SEntityMove::finish(Entity& unit) {
    if (panic) {
        unit.zeroTime();
        if (smashingSwitchedOn) unit.setSmashing(false);
    }
    return true;
}

void SEntityMove::fail() {
    if (failFlag) *failFlag = true;
}

bool SEntityMove::failWith(Entity& unit, int message) {
    SHOW_MSG(message, "", "", "", &unit);
    fail();
    return finish(unit);
}

bool SEntityMove::detour(Entity& unit) {
    std::vector<Pos3D>& route = *path;
    const Pos3D from = route[static_cast<size_t>(pathIndex)];
    size_t k = static_cast<size_t>(pathIndex) + 2;
    while (k < route.size() && unit.isOccupiedAt(route[k])) ++k;
    if (k >= route.size()) return false;

    // The units near the walker are walls to this one search only.
    const int reach = unit.getRaceSize() + 2;
    const Cube box = cellMap.clipBox(from, reach, reach, unit.getHeightCells());
    std::vector<Cell*> marked;
    for (int x = box.min.x; x <= box.max.x; ++x)
        for (int y = box.min.y; y <= box.max.y; ++y)
            for (int z = box.min.z; z <= box.max.z; ++z) {
                Cell* cell = cellMap.at(x, y, z).get();
                const Entity* other = cell ? cell->getEntity().get() : nullptr;
                if (!other || other == &unit) continue;
                cell->setPathBlocked();
                marked.push_back(cell);
            }
    std::vector<Pos3D> around;
    int tuCost = 0, staminaCost = 0;
    const bool found =
        battleScape && battleScape->findPath(from, route[k], &unit, around, tuCost, staminaCost);
    for (Cell* cell : marked) cell->clearPathBlocked();
    if (!found || around.size() < 2) return false;

    // The new route begins at `from` and ends at path[k]: it takes the place of both and of
    // everything between them.
    route.erase(route.begin() + pathIndex, route.begin() + static_cast<std::ptrdiff_t>(k) + 1);
    route.insert(route.begin() + pathIndex, around.begin(), around.end());
    return true;
}

int SEntityMove::openAirPrice(const Entity& unit, const Pos3D& from, const Pos3D& to) const {
    const int size = std::max(unit.getRaceSize(), 1);
    int price = 0;
    for (int dx = 0; dx < size; ++dx)
        for (int dy = 0; dy < size; ++dy) {
            const Pos3D p(to.x + dx, to.y + dy, to.z);
            if (!cellMap.inBounds(p)) continue;
            if (const Cell* cell = cellMap.at(p).get())
                price = std::max(price, cell->getMoveCostFor(unit.getHandle()));
        }
    if (from.x != to.x && from.y != to.y) price = price * 3 / 2;
    return price;
}

bool SEntityMove::isSeen() const {
    const Entity* unit = entity.get();
    return unit && isEntityVisibleInView(*unit);
}

bool SEntityMove::update() {
    Entity* unit = entity.get();
    // The walker died between two steps (burnt by the fire it walked into, shot, removed by an
    // ability of its own step): the walk ends with it, as an attack ends with its shooter.
    if (!unit) {
        fail();
        return true;
    }
    const Pos3D origin = unit->getOrigin();
    if (origin == target) return finish(*unit);
    if (panic && steps >= kPanicStepLimit) return finish(*unit);

    if (!path && !findRoute(unit, origin)) return failWith(*unit, kMsgNoRoute);

    state = 2;
    elapsed += frameStep;
    const bool seen = isEntityVisibleInView(*unit);
    // The quiet after a step sound holds only a walk the player watches.
    if (seen && static_cast<uint32_t>(gameTime) - lastStepSoundTime < kStepSoundQuiet) return false;

    const int delay = seen ? kSeenStepDelay : kUnseenStepDelay;
    for (int taken = 0;; ++taken) {
        if ((elapsed < delay && pathIndex != 0) || taken == kMostStepsPerUpdate) return false;
        if (const std::optional<bool> done = takeStep(unit)) return *done;
        if (pathIndex != 0 && elapsed >= delay) elapsed -= delay;
        ++pathIndex;
        if (static_cast<size_t>(pathIndex) + 1 >= path->size()) return finish(*unit);
    }
}

bool SEntityMove::findRoute(Entity* unit, const Pos3D& origin) {
    path = std::make_unique<std::vector<Pos3D>>();
    int tuCost = 0, staminaCost = 0;
    if (battleScape && battleScape->findPath(origin, target, unit, *path, tuCost, staminaCost)) return true;
    // No route, but open air beside the unit on its level: it steps out and falls.
    const Cell* there = cellMap.inBounds(target) ? cellMap.at(target).get() : nullptr;
    if (!(there && there->isEmpty() && target.z == origin.z)) return false;
    *path = {origin, target};
    return true;
}

std::optional<bool> SEntityMove::takeStep(Entity* unit) {
    // A route of one point, or one a detour left short, has no step left.
    if (static_cast<size_t>(pathIndex) + 1 >= path->size()) return finish(*unit);
    const Pos3D from = (*path)[static_cast<size_t>(pathIndex)];
    if (from != unit->getOrigin()) return failWith(*unit, kMsgWalkDisplaced);
    if (unit->isOccupiedAt((*path)[static_cast<size_t>(pathIndex) + 1])) {
        if (std::find(detourStarts.begin(), detourStarts.end(), from) != detourStarts.end() || !detour(*unit))
            return failWith(*unit, kMsgNoRoute);
        detourStarts.push_back(from);
    }
    const Pos3D to = (*path)[static_cast<size_t>(pathIndex) + 1];
    if (const std::optional<bool> done = turnTowards(unit, from, to)) return done;
    if (unit->isKneeling())
        if (const std::optional<bool> done = standUp(unit)) return done;
    return stepTo(unit, from, to);
}

std::optional<bool> SEntityMove::turnTowards(Entity* unit, const Pos3D& from, const Pos3D& to) {
    int facing = unit->getFacing();
    shortestFacingChange(from, facing, to, &facing);
    switch (unit->changeFacing(facing, false, panic, panic)) {
        case TURN_OK:
            break;
        case TURN_FAIL_TU:
            return failWith(*unit, kMsgNoTu);
        case TURN_FAIL_STAMINA:
            return failWith(*unit, kMsgNoStamina);
        case TURN_STOP_SPOTTED:
            SHOW_MSG(kMsgHostileSpotted, "", "", "", unit);
            return finish(*unit);
        default:
            logError("Unknown Entity::changeFacing() actionResultType", "SEntityMove::update()");
    }
    return std::nullopt;
}

std::optional<bool> SEntityMove::standUp(Entity* unit) {
    switch (unit->toggleKneelState(panic)) {
        case KNEEL_OK:
            break;
        case KNEEL_STOP_REACTION:
        case KNEEL_STOP_SPOTTED:
            fail();
            return finish(*unit);
        case KNEEL_FAIL_TU:
            return failWith(*unit, kMsgNoTu);
        case KNEEL_FAIL_ROOM:
            return failWith(*unit, kMsgNoRoomToStand);
        default:
            logError("Unknown Entity::toggleKneelState() actionResultType", "SEntityMove::update()");
    }
    return std::nullopt;
}

std::optional<bool> SEntityMove::stepTo(Entity* unit, const Pos3D& from, const Pos3D& to) {
    // The movement rules price the step, except one into open air beside the unit (which
    // they refuse; the unit falls after it) and a panic step, which is free.
    int price = -1;
    if (to.z == from.z && unit->isFootprintEmpty(to))
        price = openAirPrice(*unit, from, to);
    else if (panic)
        price = 0;

    ++steps;
    switch (unit->move(to, price, panic && to != target, panic)) {
        case MOVE_OK:
            break;
        case MOVE_STOP_FALL:
        case MOVE_STOP_PROXIMITY:
        case MOVE_STOP_ABILITY:
            return finish(*unit);
        case MOVE_STOP_REACTION:
            SHOW_MSG(kMsgReactionDrawn, "", "", "", unit);
            return finish(*unit);
        case MOVE_STOP_SPOTTED:
            SHOW_MSG(kMsgHostileSpotted, "", "", "", unit);
            return finish(*unit);
        case MOVE_FAIL_IMPOSSIBLE:
            logError("MOVE_FAIL_IMPOSSIBLE is not a valid Entity::move() actionResultType here",
                     "SEntityMove::update()");
            fail();
            return finish(*unit);
        case MOVE_FAIL_TU:
            return failWith(*unit, kMsgNoTu);
        case MOVE_FAIL_STAMINA:
            return failWith(*unit, kMsgNoStamina);
        default:
            logError("Unknown Entity::move() actionResultType", "SEntityMove::update()");
    }
    // What the step broke or set off removed the unit: the walk ends here, as at the start of
    // an update.
    if (!entity.get()) {
        fail();
        return true;
    }
    return std::nullopt;
}
