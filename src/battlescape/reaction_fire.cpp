// Reaction fire: the reactors gathered by the units that acted fire one at a time, the
// quickest first, each at the nearest triggerer it sees, until the acting side has the
// initiative again.

#include <algorithm>
#include <memory>

#include "battlescape/battle.h"
#include "data/name_tables.h"
#include "toolkit/log.h"
#include "world/combat/entity_shoot.h"
#include "world/items/item.h"
#include "world/units/entity.h"

namespace {

void erase(std::vector<Handle<Entity>>& list, Handle<Entity> unit) {
    list.erase(std::remove(list.begin(), list.end(), unit), list.end());
}

/// The cell of the target nearest to the point by exact distance; the first on ties.
Pos3D nearestCellOf(const Entity& target, const Pos3D& to) {
    const std::vector<Pos3D>& cells = target.getOccupied();
    if (cells.empty()) return target.getOrigin();
    Pos3D best = cells.front();
    for (const Pos3D& c : cells)
        if (distanceExact(c, to) < distanceExact(best, to)) best = c;
    return best;
}

int planarDistance(const Pos3D& a, const Pos3D& b) {
    return distance(Pos2D(a.x, a.y), Pos2D(b.x, b.y));
}

}  // namespace

bool Battle::reactionQueueProcess() {
    // A reaction shot that did not lower its reactor's time units (the unlimited-TU cheat) would
    // leave it leading for ever: it has had its turn, and its say in this exchange, so that two
    // such reactors of sides other than the acting one cannot answer each other without end.
    // (A shot that failed is handled below, with its flag.)
    if (Entity* reactor = lastReactor.get(); reactor && !reactionShotFailed) {
        if (reactor->getAttribCurrent(ATTRIB_TU) >= lastReactorTU) {
            erase(reactors, lastReactor);
            spentReactors.push_back(lastReactor);
        }
    }
    lastReactor = Handle<Entity>();

    while (!pendingTriggerers.empty()) {
        const Handle<Entity> unit = pendingTriggerers.back();
        if (unit.get()) addReactionTriggerer(unit);
        pendingTriggerers.pop_back();
    }
    if (triggerers.empty() || reactors.empty()) {
        clearReactionLists();
        return false;
    }

    while (!reactors.empty()) {
        std::erase_if(reactors, [](Handle<Entity> h) { return !h.get(); });
        if (reactors.empty()) break;
        Handle<Entity> best = reactors.front();
        for (Handle<Entity> h : reactors)
            if (h->getReactionScore() > best->getReactionScore()) best = h;
        Entity& reactor = *best.get();
        if (reactor.getFaction() == currentFaction) {
            clearReactionLists();
            return false;
        }
        if (reactionShotFailed) {
            erase(reactors, best);
            reactionShotFailed = false;
            continue;
        }

        std::vector<Handle<Entity>> targets;
        for (Handle<Entity> h : triggerers)
            if (const Entity* t = h.get(); t && reactor.isHostileTo(t->getFaction())) targets.push_back(h);
        const Pos3D from = reactor.getOrigin();
        std::stable_sort(targets.begin(), targets.end(), [&](Handle<Entity> a, Handle<Entity> b) {
            return planarDistance(from, a->getOrigin()) < planarDistance(from, b->getOrigin());
        });

        // The first target in reach is fired at; a reactor with nothing to fire, or no line to
        // any target, is done.
        for (Handle<Entity> targetHandle : targets) {
            const Entity* target = targetHandle.get();
            if (!target || !reactor.canSee(targetHandle)) continue;
            int mode = ATTACK_MODE_NA;
            const Handle<Item> weapon = reactor.getReactionWeapon(targetHandle, &mode);
            if (weapon.isNull() || !weapon.get()) {
                if (weapon.notNull()) logError("Weapon missing", "BS::reactionQueueProcess()");
                break;
            }
            const Pos3D aimCell = target->getOccupied().size() == 1
                                      ? target->getOccupied().front()
                                      : nearestCellOf(*target, reactor.getClosestCellTo(target->getOrigin()));
            std::vector<Pos3D> cells;
            std::vector<int> blockers, steps;
            std::vector<Cube> segments;
            Pos3D aim;
            int apex = 0;
            const bool open =
                mode == ATTACK_MODE_MELEE || weapon->getTargetingValue() != -1
                    ? getLOF(best, aimCell, cells, blockers, steps, &aim, LineOfFireOptions::lenientEnds())
                    : getPOF(best, aimCell, cells, blockers, steps, &aim, segments, &apex, false);
            if (!open) continue;
            lastReactor = best;
            lastReactorTU = reactor.getAttribCurrent(ATTRIB_TU);
            addState(std::make_unique<SEntityShoot>(best, weapon, mode, aimCell, aim, segments, apex,
                                                    &reactionShotFailed, 3));
            return true;
        }
        erase(reactors, best);
    }
    return false;
}
