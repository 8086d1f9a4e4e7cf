/*
 * Finds a cell for an object being teleported or spawned, and judges the destinations of
 * teleports. A caller sets the subject, runs the flood with one of the cost objects, counts the
 * nearest candidates and then picks one. The step cost decides which cells the flood passes
 * through and the visit test which of them become candidates, so a cell can be crossed without
 * being accepted. The subject, the range and both candidate lists are shared state, so starting
 * another search before the pick discards the first one.
 */
#include "abilities/placement_search.h"

#include <algorithm>

#include "abilities/special_ability.h"
#include "toolkit/path3d.h"
#include "toolkit/random.h"
#include "toolkit/vectors.h"
#include "world/battlescape.h"
#include "world/message_ids.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/units/entity.h"

// The two lists run in parallel: entry i of the distances is the flood's cost of position i.
std::vector<Pos3D> saCandidatePositions;
std::vector<int> saCandidateDistances;

namespace {

/// Interface messages of the destination tests.
enum : int {
    kTeleportOwnCell = kMsgDestSame,
    kTeleportBlocked = kMsgDestBlocked,
    kTeleportLevelChange = kMsgDestLevel,
    kTeleportNoSupport = kMsgDestNoFloor,
    kTeleportOutOfSight = kMsgDestUnseen
};

/// What the search places or moves; one search at a time.
struct SearchContext {
    // Borrowed from the caller: the effect must outlive the flood, since the visit tests read it
    // for the cells they judge.
    const SpecialAbilityEffect* effect = nullptr;
    Handle<Entity> entity;
    Handle<Prop> prop;
    Pos3D origin;
    const EntityData* entityData = nullptr;
    const PropData* propData = nullptr;
    const ItemData* itemData = nullptr;
    // Last before first is the empty range, which makes a pick without counted candidates return a
    // default position.
    int first = 0, last = -1;  ///< the cheapest candidates, inclusive
} context;

void startSearch(const SpecialAbilityEffect& effect) {
    // Replacing the whole context also drops the previous search's handles, records and range, so
    // each setter needs to fill in only its own subject.
    context = SearchContext{};
    context.effect = &effect;
    saCandidatePositions.clear();
    saCandidateDistances.clear();
}

Cell* cellAt(int x, int y, int z) {
    return cellMap.at(x, y, z).get();
}

/// The step between neighbouring cells: units need the cell and its prop passable, objects the
/// cell alone; a level change needs the two cells to allow it (and the effect, for a teleport).
template <bool EntityRule, bool Teleport>
class PlacementCost : public Cartographer3DDijkstraCost {
public:
    bool getExtraNeighbour(int, int, int, int&, int&, int&, void*) override { return false; }

    bool getStepCost(int fromX, int fromY, int fromZ, int toX, int toY, int toZ, void*, int& cost) override {
        const Cell* to = cellAt(toX, toY, toZ);
        if (!to || !(EntityRule ? to->isPassableWithProp() : to->isPassable())) return false;
        // Costs are 2 for a straight step, 3 for a diagonal and 6 for a level change, whatever the
        // sideways move with it. Within the limit of 10 that allows five straight steps (10),
        // three diagonals (9), or one level change and two straight steps (6 + 4).
        if (fromZ != toZ) {
            // Spawn searches ignore noVertical; it binds the two teleport searches alone.
            if (Teleport && context.effect && context.effect->noVertical) return false;
            if (!BattleScape::zMoveOK(cellAt(fromX, fromY, fromZ), to, Handle<Entity>())) return false;
            cost = 6;
        } else {
            cost = fromX == toX || fromY == toY ? 2 : 3;
        }
        return true;
    }
};

/// Each class's visit test on a cell other than the start.
template <bool EntityRule, bool Teleport, typename Accepts>
class PlacementSearch final : public PlacementCost<EntityRule, Teleport> {
public:
    bool visit(int x, int y, int z, void*, int cost) override {
        // Steps cost at least 2, so a cost of 0 means the wanted cell itself. It never becomes a
        // candidate; a caller that would accept it has to test it before searching.
        if (cost == 0) return false;
        const Pos3D p(x, y, z);
        if (Accepts::test(p)) {
            saCandidatePositions.push_back(p);
            saCandidateDistances.push_back(cost);
        }
        // Accepted or not, the cell does not end the flood, which goes on to collect the other
        // cells within the limit.
        return false;
    }
};

// The handle is resolved again for each cell, so a unit that is gone rejects them all and the
// lists stay empty. The origin is where the unit comes from, not the wanted cell where the flood
// starts.
struct TeleportEntityTest {
    static bool test(const Pos3D& p) {
        const Entity* e = context.entity.get();
        return e && context.effect && isValidTeleportEntityPos(*context.effect, *e, context.origin, p) == -1;
    }
};
struct TeleportPropTest {
    static bool test(const Pos3D& p) {
        const Prop* prop = context.prop.get();
        return prop && context.effect &&
               isValidTeleportPropPos(*context.effect, *prop, context.origin, p) == -1;
    }
};
/// Spawns need support under the object unless the effect spawns in the air.
bool needSupport() {
    return !(context.effect && context.effect->airSpawn);
}
struct SpawnEntityTest {
    static bool test(const Pos3D& p) {
        return battleScape && battleScape->isValidEntitySpawnPos(p, context.entityData, needSupport());
    }
};
struct SpawnPropTest {
    static bool test(const Pos3D& p) {
        return battleScape && battleScape->isValidPropSpawnPos(p, context.propData, needSupport());
    }
};
struct SpawnItemTest {
    static bool test(const Pos3D& p) {
        return battleScape && battleScape->isValidItemSpawnPos(p, context.itemData, needSupport());
    }
};

// The first flag selects the passability rule for units, the second makes noVertical count. The
// objects hold no data of their own; what they look for is in the context.
PlacementSearch<true, true, TeleportEntityTest> teleportEntitySearch;
PlacementSearch<false, true, TeleportPropTest> teleportPropSearch;
PlacementSearch<true, false, SpawnEntityTest> spawnEntity;
PlacementSearch<false, false, SpawnPropTest> spawnProp;
PlacementSearch<false, false, SpawnItemTest> spawnItem;

/// The flood with the class's own type, so that its answers are inlined into the search.
template <typename Search>
bool runAs(Search& search, Cartographer3DDijkstraCost& cost, const Pos3D& wanted) {
    // The address identifies the class, so the flood below can be called with the concrete type.
    if (&cost != &search) return false;
    cartographer3D.dijkstra(wanted, kPlacementSearchLimit, search, nullptr);
    return true;
}

bool changesLevel(const SpecialAbilityEffect& effect, const Pos3D& from, const Pos3D& to) {
    return effect.noVertical && from.z != to.z;
}

}  // namespace

// These references name the very objects that saSearchRun compares by address, so passing them
// selects the typed flood.
Cartographer3DDijkstraCost& saTeleportEntityCost = teleportEntitySearch;
Cartographer3DDijkstraCost& saTeleportPropCost = teleportPropSearch;
Cartographer3DDijkstraCost& saSpawnEntityCost = spawnEntity;
Cartographer3DDijkstraCost& saSpawnPropCost = spawnProp;
Cartographer3DDijkstraCost& saSpawnItemCost = spawnItem;

void saSearchSetSubject(const SpecialAbilityEffect& effect, Handle<Entity> entity, const Pos3D& origin) {
    startSearch(effect);
    context.entity = entity;
    context.origin = origin;
}

void saSearchSetSubject(const SpecialAbilityEffect& effect, Handle<Prop> prop, const Pos3D& origin) {
    startSearch(effect);
    context.prop = prop;
    context.origin = origin;
}

void saSearchSetSpawn(const SpecialAbilityEffect& effect, const EntityData* entity) {
    startSearch(effect);
    context.entityData = entity;
}

void saSearchSetSpawn(const SpecialAbilityEffect& effect, const PropData* prop) {
    startSearch(effect);
    context.propData = prop;
}

void saSearchSetSpawn(const SpecialAbilityEffect& effect, const ItemData* item) {
    startSearch(effect);
    context.itemData = item;
}

void saSearchRun(const Pos3D& wanted, Cartographer3DDijkstraCost& cost) {
    // runAs returns false without flooding until the object matches, and the short circuit then
    // skips the rest, so one call runs one flood.
    if (runAs(teleportEntitySearch, cost, wanted) || runAs(teleportPropSearch, cost, wanted) ||
        runAs(spawnEntity, cost, wanted) || runAs(spawnProp, cost, wanted) || runAs(spawnItem, cost, wanted))
        return;
    // A cost object from elsewhere still works, through its virtual methods.
    cartographer3D.dijkstra(wanted, kPlacementSearchLimit, cost, nullptr);
}

void saSearchCountNearest() {
    if (saCandidateDistances.empty()) return;
    context.first = 0;
    // Relies on the costs being in non-decreasing order. With costs 2, 2, 3, 5 the bound is index
    // 2, so last becomes 1 and the range covers the two cells of cost 2.
    const auto end = std::upper_bound(saCandidateDistances.begin(), saCandidateDistances.end(),
                                      saCandidateDistances.front());
    context.last = static_cast<int>(end - saCandidateDistances.begin()) - 1;
}

int saSearchFirst() {
    return context.first;
}

int saSearchLast() {
    return context.last;
}

void saSearchPickNearest(Handle<Entity> viewer, Pos3D& out) {
    out = Pos3D();
    const int first = context.first;
    // Clamped because the position list is global and may have become shorter since the count.
    const int last = std::min(context.last, static_cast<int>(saCandidatePositions.size()) - 1);
    if (last < first) return;
    if (const Entity* v = viewer.get()) {
        // The end is exclusive here, hence last + 1. Taking the first visible cell after a shuffle
        // gives a random choice among the visible ones. Only cells of equal cost change places, so
        // the distances still match the positions.
        shuffleVector(saCandidatePositions, first, last + 1);
        for (int i = first; i <= last; ++i)
            if (v->isPosInFOV(saCandidatePositions[static_cast<size_t>(i)])) {
                out = saCandidatePositions[static_cast<size_t>(i)];
                return;
            }
    }
    // Reached without a viewer, or when the viewer sees none of the nearest cells; farther
    // candidates are not considered even if they are visible.
    out = saCandidatePositions[static_cast<size_t>(randomGen.randInt(first, last))];
}

int isValidTeleportEntityPos(const SpecialAbilityEffect& effect, const Entity& entity, const Pos3D& from,
                             const Pos3D& to) {
    // The order of the tests decides which refusal is reported: a blocked cell on a forbidden
    // level gives the level message.
    if (to == from) return kTeleportOwnCell;
    if (changesLevel(effect, from, to)) return kTeleportLevelChange;
    // fitsInMap goes first so that the other two tests are asked only about positions where the
    // unit fits in the map.
    if (!entity.fitsInMap(to) || entity.isBlockedAt(to) || entity.isOccupiedAt(to)) return kTeleportBlocked;
    if (effect.requiresLos && !entity.isPosInFOV(to)) return kTeleportOutOfSight;
    if (effect.airOkay) return -1;
    // Something to stand on under the leading run of footprint cells on the first cell's level.
    const std::vector<Pos3D>& cells = entity.getOccupied();
    // Without footprint cells the destination cell alone decides about support.
    if (cells.empty()) {
        const Cell* c = cellMap.inBounds(to) ? cellMap.at(to).get() : nullptr;
        return c && !c->isEmpty() ? -1 : kTeleportNoSupport;
    }
    const Pos3D first = cells.front();
    for (const Pos3D& c : cells) {
        // Relies on the cells of the first level being listed together at the front; any that
        // followed another level would not be looked at.
        if (c.z != first.z) break;
        // Shifts the footprint so that its first cell lands on the destination. With first (5,5,0)
        // and destination (10,8,2), the cell (6,5,0) moves to (11,8,2). One such cell that is not
        // empty is enough support.
        const Pos3D moved(to.x + c.x - first.x, to.y + c.y - first.y, to.z);
        const Cell* cell = cellMap.inBounds(moved) ? cellMap.at(moved).get() : nullptr;
        if (cell && !cell->isEmpty()) return -1;
    }
    return kTeleportNoSupport;
}

int isValidTeleportPropPos(const SpecialAbilityEffect& effect, const Prop& prop, const Pos3D& from,
                           const Pos3D& to) {
    if (to == from) return kTeleportOwnCell;
    if (changesLevel(effect, from, to)) return kTeleportLevelChange;
    const Cell* cell = cellMap.inBounds(to) ? cellMap.at(to).get() : nullptr;
    // A prop needs a cell without another prop. A unit standing there is tested separately only
    // for an open prop. Sight is not tested for props or items.
    if (!cell || cell->getProp().get() || !cell->isPassable() || (prop.isOpen() && cell->getEntity().get()))
        return kTeleportBlocked;
    if (!effect.airOkay && cell->isEmpty()) return kTeleportNoSupport;
    return -1;
}

int isValidTeleportItemPos(const SpecialAbilityEffect& effect, const Pos3D& from, const Pos3D& to) {
    if (to == from) return kTeleportOwnCell;
    if (changesLevel(effect, from, to)) return kTeleportLevelChange;
    const Cell* cell = cellMap.inBounds(to) ? cellMap.at(to).get() : nullptr;
    // Unlike a prop, an item may share the cell with a prop, provided the cell is passable with
    // it.
    if (!cell || !cell->isPassableWithProp()) return kTeleportBlocked;
    if (!effect.airOkay && cell->isEmpty()) return kTeleportNoSupport;
    return -1;
}
