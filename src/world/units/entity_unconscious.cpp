// A unit falls unconscious (it leaves its cells and lies on the map as body items) and rises
// again where its body lies.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "data/armor_data.h"
#include "data/light_source.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"
#include "world/units/multiturn_action.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

namespace {

Pos3D landingFor(const Pos3D& p) {
    return battleScape ? battleScape->findItemLandingPos(p) : p;
}

}  // namespace

void Entity::fallUnconscious() {
    const Handle<Entity> self = handle;
    stun = std::max(stun, attributes[ATTRIB_HP].current);
    // Lying as its bodies already, it has nothing more to leave or lay down.
    if (liesDown()) return;
    reservedTU = 0;
    multiturnAction.reset();
    fireLevel = 0;
    dropHeldItems(false);
    if (self.get() != this) return;
    // With no body to lie as, the unit keeps its cells: leaving them it would be nowhere.
    const RaceData* race = getRace();
    if (!race || !race->corpseItem) {
        logError("Race (" + (race ? race->tag : std::string()) + ") has no body data",
                 "Entity::fallUnconscious()");
        return;
    }
    // The unit leaves its cells for good: lying, it occupies none, and its body items stand for
    // it on the map until it rises.
    const Pos3D origin = getOrigin();
    const bool oneCell = getRaceSize() == 1 && isSingleLevel();
    std::vector<Pos3D> base;
    getOccupiedOnLevel(base);
    for (const Pos3D& p : occupied)
        if (Cell* cell = mapCellAt(p); cell && cell->getEntity() == self) cell->entityLeaves();
    occupied.clear();

    std::vector<Pos3D> places;
    if (oneCell) {
        places.push_back(landingFor(origin));
    } else {
        // The body of a large unit lies flat on the highest floor under its cells. A floor is
        // a level that is not open air: the level the unit stands on holds it up, and below
        // it only a column of open air lets the body sink.
        int floor = 0;
        for (const Pos3D& p : base)
            for (int z = origin.z; z > floor; --z) {
                const Cell* cell = mapCellAt(Pos3D(p.x, p.y, z));
                if (!cell || !cell->isEmpty()) {
                    floor = z;
                    break;
                }
            }
        for (const Pos3D& p : base) places.push_back(Pos3D(p.x, p.y, floor));
    }
    bool first = true;
    for (const Pos3D& at : places) {
        Handle<Item> made = WorldFactories::createItem(race->corpseItem);
        Item* body = made.get();
        if (!body) continue;
        body->setEntity(self);
        body->setCountFlag(first);
        first = false;
        bodyItems.push_back(made);
        body->moveToCell(at, ITEM_MOVE_FELL, origin.z);
        if (self.get() != this) return;
    }

    if (Faction* own = faction.get(); own && own->getActor() == self) own->clearActor();
    const auto change = std::find_if(timedFactionChanges.begin(), timedFactionChanges.end(),
                                     [&](const TimedFactionChange& c) { return c.entity == self; });
    if (change != timedFactionChanges.end()) {
        TimedFactionChange ending = std::move(*change);
        timedFactionChanges.erase(change);
        ending.end(true);
        if (self.get() != this) return;
    }
    uncountView();

    bool wasLit = false;
    if (light && light->on) light->on = false, wasLit = true;
    if (const Item* worn = armor.get())
        if (ArmorState* state = worn->getArmorState(); state && state->light && state->light->on)
            state->light->on = false, wasLit = true;
    if (!battleScape) return;
    if (wasLit) battleScape->flagEntityLightChanged();
    battleScape->forgetEntity(self);
    battleScape->updateVision();
}

bool Entity::hasRoomAt(const Pos3D& origin) const {
    if (!fitsInMap(origin)) return false;
    std::vector<Pos3D> cells;
    footprintAt(origin, cells);
    return std::all_of(cells.begin(), cells.end(), [&](const Pos3D& c) {
        const Cell* cell = mapCellAt(c);
        return cell && cell->isFreeFor(handle);
    });
}

bool Entity::revive() {
    if (bodyItems.empty()) {
        logWarning("No body to revive from", "Entity::revive()");
        return false;
    }
    const Handle<Entity> self = handle;
    const Item* first = bodyItems.front().get();
    if (!first) return false;
    // The unit rises only where its whole footprint, every level of it, has room.
    auto canRise = [&](const Pos3D& p) {
        const Cell* cell = mapCellAt(p);
        return cell && cell->canRevive(self) && hasRoomAt(p);
    };
    Pos3D place = first->getPos();
    if (!canRise(place)) {
        std::vector<Pos3D> around = {Pos3D(place, 0, -1, 0), Pos3D(place, 1, 0, 0), Pos3D(place, 0, 1, 0),
                                     Pos3D(place, -1, 0, 0)};
        for (size_t i = around.size(); i > 1; --i)
            std::swap(around[i - 1],
                      around[static_cast<size_t>(randomGen.randInt(0, static_cast<float>(i - 1)))]);
        const auto found = std::find_if(around.begin(), around.end(), canRise);
        if (found == around.end()) return false;
        place = *found;
    }

    for (Handle<Item> h : std::vector<Handle<Item>>(std::move(bodyItems))) {
        Item* body = h.get();
        if (!body) continue;
        if (Cell* cell = mapCellAt(body->getPos())) cell->removeItem(h);
        if (battleScape) battleScape->checkRemoveSAItem(body);
        itemManager.remove(h, true);
    }
    bodyItems.clear();

    changePos(place, false);
    if (self.get() != this) return false;
    updateLightState();
    if (const Item* worn = armor.get())
        if (ArmorState* state = worn->getArmorState(); state && state->light) state->light->on = true;
    if (battleScape && hasLight()) battleScape->flagEntityLightChanged();
    updateFOV(false, false);
    if (battleScape) battleScape->updateVision();
    return true;
}
