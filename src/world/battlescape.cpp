/*
 * Keeps the running battle's shared record and answers the world's questions about it. The cell
 * map, the timed side changes and the recent shots are globals beside the object, and its
 * destructor empties them with the battle. Actions enter through addState and advance in
 * runStates; whether the queue is empty, together with live particles and pending reactions,
 * decides if orders are taken and if a step may run unseen. Light and sight changes are mostly
 * only flagged here, for a later refresh to act on.
 */
#include "world/battlescape.h"

#include <algorithm>

#include "data/cell_data.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/ai/entity_ai.h"
#include "world/battle_hooks.h"
#include "world/factions/faction.h"
#include "world/items/item.h"
#include "world/message_ids.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/traits/special_abilities.h"
#include "world/trigger_context.h"
#include "world/units/entity.h"

BattleScape* battleScape = nullptr;
Matrix3D<std::unique_ptr<Cell>> cellMap;
const CellData* groundCellRecord = nullptr;
const CellData* earthCellRecord = nullptr;
std::vector<TimedFactionChange> timedFactionChanges;
std::vector<ShotRecord> recentShots;

namespace {

constexpr int kMaxAreaMark = 10000;
constexpr size_t kMaxRecentShots = 5;

template <typename T>
bool contains(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// The special members are defined here and not in the header because suspendedAI is a unique_ptr
// to EntityAI, which the header only forward-declares; destroying or moving it needs the complete
// type.
TimedFactionChange::TimedFactionChange() = default;
TimedFactionChange::TimedFactionChange(Handle<Entity> e, Handle<Faction> former, std::unique_ptr<EntityAI> ai,
                                       int32_t end)
    : entity(e), formerFaction(former), suspendedAI(std::move(ai)), endRound(end) {}
TimedFactionChange::~TimedFactionChange() = default;
TimedFactionChange::TimedFactionChange(TimedFactionChange&&) noexcept = default;
TimedFactionChange& TimedFactionChange::operator=(TimedFactionChange&&) noexcept = default;

void addRecentShot(ShotRecord shot) {
    // The oldest shot sits at the back, so dropping it before the insert keeps the list at five or
    // fewer.
    if (recentShots.size() >= kMaxRecentShots) recentShots.pop_back();
    recentShots.insert(recentShots.begin(), std::move(shot));
}

void writeTimedFactionChanges(std::ostream& out) {
    // The count comes first, then four fields per change; readTimedFactionChanges must take them
    // in exactly this order, so a change here needs the same change there.
    writeLE32(out, static_cast<uint32_t>(timedFactionChanges.size()));
    for (const TimedFactionChange& change : timedFactionChanges) {
        change.entity.serialize(out);
        change.formerFaction.serialize(out);
        writeOptional(out, change.suspendedAI);
        writeLE32(out, change.endRound);
    }
}

bool readTimedFactionChanges(std::istream& in) {
    uint32_t count;
    if (!readLE32(in, count)) return failRead(in);
    // The count is checked before the loop, so a damaged number is refused instead of driving a
    // huge read.
    if (count > kMaxManagerSlots)
        return refuseSaved(in, std::to_string(count) + " timed faction changes, at most " +
                                   std::to_string(kMaxManagerSlots));
    // Changes collect in a local list that replaces the live one only after the last has been
    // read; any earlier return leaves timedFactionChanges as it was.
    std::vector<TimedFactionChange> read;
    for (uint32_t i = 0; i < count; ++i) {
        TimedFactionChange change;
        if (!change.entity.unserialize(in) || !change.formerFaction.unserialize(in) ||
            !readOptional(in, change.suspendedAI) || !readLE32(in, change.endRound))
            return failRead(in);
        read.push_back(std::move(change));
    }
    timedFactionChanges = std::move(read);
    return true;
}

void clearTimedFactionChanges() {
    timedFactionChanges.clear();
}

void removeTimedFactionChange(Handle<Entity> entity) {
    // Takes the first match in list order, as findTimedFactionChange does, so both speak of the
    // same entry when a unit has several.
    auto it = std::find_if(timedFactionChanges.begin(), timedFactionChanges.end(),
                           [&](const TimedFactionChange& c) { return c.entity == entity; });
    if (it != timedFactionChanges.end()) timedFactionChanges.erase(it);
}

Handle<Faction> findTimedFactionChange(Handle<Entity> entity) {
    for (const TimedFactionChange& c : timedFactionChanges)
        if (c.entity == entity) return c.formerFaction;
    return Handle<Faction>();
}

BattleScape::BattleScape() = default;

// The derived part is already destroyed when this runs, so virtual calls made on the battle during
// the teardown reach this class's own versions. Clearing the states in the body destroys them
// while the other members still exist.
BattleScape::~BattleScape() {
    groundCellRecord = nullptr;
    earthCellRecord = nullptr;
    cellMap.deleteAll();
    if (battleHooks.deleteMessageLogs) battleHooks.deleteMessageLogs();
    saPendingMutations.clear();
    clearTimedFactionChanges();
    states.clear();
    recentShots.clear();
}

int BattleScape::newAreaMark() {
    // A cell belongs to the current area when its mark equals the stamp, so old marks need no
    // wiping until numbers are reused. After stamp 10000 the next call reaches 10001, clears the
    // grid and returns 1; without the clearing, marks left from the first stamp 1 would count as
    // current.
    if (++areaMarkStamp > kMaxAreaMark) {
        areaMarks.clear();
        areaMarkStamp = 1;
    }
    return areaMarkStamp;
}

Handle<Faction> BattleScape::getFaction(int index) const {
    if (index < 0 || index >= static_cast<int>(factions.size())) return Handle<Faction>();
    return factions[static_cast<size_t>(index)];
}

Handle<Faction> BattleScape::findFaction(int kind) const {
    for (Handle<Faction> h : factions) {
        Faction* f = h.get();
        if (f && f->getKind() == kind) return h;
    }
    return Handle<Faction>();
}

int BattleScape::getAlliance(int idA, int idB) const {
    // The 0 for ids outside the table is kAllianceHostile, so unknown sides are treated as
    // enemies.
    if (!alliances.inBounds(idA, idB)) return 0;
    return alliances.at(idA, idB);
}

int BattleScape::getAlliance(Handle<Faction> a, Handle<Faction> b) const {
    // A faction's id is its position in the turn order, so the rows and columns of alliances must
    // stay in step with factions.
    const auto ia = std::find(factions.begin(), factions.end(), a);
    const auto ib = std::find(factions.begin(), factions.end(), b);
    if (ia == factions.end() || ib == factions.end()) return 0;
    return getAlliance(static_cast<int>(ia - factions.begin()), static_cast<int>(ib - factions.begin()));
}

void BattleScape::nextHour() {
    hourOfDay = hourOfDay >= 23 ? 0 : hourOfDay + 1;
    recalculateStaticLight();
}

void BattleScape::previousHour() {
    hourOfDay = hourOfDay <= 0 ? 23 : hourOfDay - 1;
    recalculateStaticLight();
}

void BattleScape::addLightItem(Handle<Item> item) {
    lightItems.push_back(item);
    staticLightDirty = true;
}

void BattleScape::removeLightItem(Handle<Item> item) {
    auto it = std::find(lightItems.begin(), lightItems.end(), item);
    if (it != lightItems.end()) lightItems.erase(it);
    // The flag is set even when the item was not listed, since a lit item may leave without ever
    // having been on the list.
    staticLightDirty = true;
}

bool BattleScape::isPendingProximityItem(Handle<Item> item) const {
    return contains(pendingProximityItems, item);
}

void BattleScape::addSAProp(Prop* prop) {
    if (!prop) return;
    const SpecialAbilities* abilities = prop->getSpecialAbilities();
    // The contains test makes repeated calls harmless: a prop gets one entry however often it is
    // registered, and checkRemoveSAProp erases just one.
    if (!abilities || !abilities->hasPropRoundTrigger() || contains(saProps, prop->getHandle())) return;
    saProps.push_back(prop->getHandle());
}

void BattleScape::checkRemoveSAProp(Prop* prop) {
    if (!prop) return;
    // Call this while the prop still has its abilities: once the round trigger is gone, the early
    // return leaves its entry on the list.
    const SpecialAbilities* abilities = prop->getSpecialAbilities();
    if (!abilities || !abilities->hasPropRoundTrigger()) return;
    auto it = std::find(saProps.begin(), saProps.end(), prop->getHandle());
    if (it != saProps.end()) {
        saProps.erase(it);
        return;
    }
    // The 1 or 0 in the message tells whether the prop's handle still resolves to this very
    // object.
    logError("saProps doesn't contain prop \"" + prop->getName() + "\" (" +
                 (prop->getHandle().get() == prop ? "1" : "0") + "), but should have",
             "BS::checkRemoveSAProp()");
}

void BattleScape::addSAItem(Item* item) {
    if (!item) return;
    const SpecialAbilities* abilities = item->getSpecialAbilities();
    if (!abilities || !abilities->hasItemRoundTrigger() || contains(saItems, item->getHandle())) return;
    saItems.push_back(item->getHandle());
}

void BattleScape::checkRemoveSAItem(Item* item) {
    if (!item) return;
    const SpecialAbilities* abilities = item->getSpecialAbilities();
    if (!abilities || !abilities->hasItemRoundTrigger()) return;
    auto it = std::find(saItems.begin(), saItems.end(), item->getHandle());
    if (it != saItems.end()) {
        saItems.erase(it);
        return;
    }
    logError("saItems doesn't contain item \"" + item->getName() + "\" (" +
                 (item->getHandle().get() == item ? "1" : "0") + "), but should have",
             "BS::checkRemoveSAItem()");
}

bool BattleScape::isInExodusEvacZone(const Pos3D& p) const {
    return contains(exodusEvacCells, p);
}

bool BattleScape::isInCataclysmEvacZone(const Pos3D& p) const {
    return contains(cataclysmEvacCells, p);
}

bool BattleScape::isInCataclysmEvacArea(const Pos3D& p) const {
    // The area is held in blocks of ten cells. Block (2, 3) gives x0 = 20 and y0 = 30, so x from
    // 20 to 30 and y from 30 to 40 pass, on any level of the map.
    const int x0 = cataclysmEvacArea.x * 10, y0 = cataclysmEvacArea.y * 10;
    return p.x >= x0 && p.x <= x0 + 10 && p.y >= y0 && p.y <= y0 + 10 && p.z >= 0 &&
           p.z <= cellMap.getSizeZ() - 1;
}

Pos3D BattleScape::getCataclysmEvacTarget() const {
    // The empty list has to leave here, because size() - 1 below is unsigned and would wrap to a
    // huge bound.
    if (cataclysmEvacCells.empty()) {
        logError("No evacuation cells", "BattleScape::getCataclysmEvacTarget()");
        return Pos3D();
    }
    return cataclysmEvacCells[static_cast<size_t>(
        randomGen.randInt(0, static_cast<float>(cataclysmEvacCells.size() - 1)))];
}

void BattleScape::addState(BattleState* state) {
    states.emplace_back(state);
}

void BattleScape::addState(std::unique_ptr<BattleState> state) {
    states.push_back(std::move(state));
}

bool BattleScape::hasStateOfKind(int kind) const {
    return std::any_of(states.begin(), states.end(), [&](const auto& s) { return s->getType() == kind; });
}

bool BattleScape::isEntityFalling(Handle<Entity> entity) const {
    return std::any_of(states.begin(), states.end(), [&](const auto& s) {
        // The kind is tested as well as the handle because falling props report through
        // fallingObject too, and a raw number does not say which sort of object it names.
        return s->getType() == STATE_ENTITY_FALL && s->fallingObject() == entity.getRaw();
    });
}

bool BattleScape::isPropFalling(Handle<Prop> prop) const {
    return std::any_of(states.begin(), states.end(), [&](const auto& s) {
        return s->getType() == STATE_PROP_FALL && s->fallingObject() == prop.getRaw();
    });
}

void BattleScape::runStates() {
    // From the newest down, over the count taken before the walk: a state that queues another
    // (a shot starting an explosion) leaves it for the next step.
    for (size_t i = states.size(); i-- > 0;) {
        // An index is used because update may append to the queue and move its storage, which
        // would invalidate iterators. Erasing at i shifts only newer entries: with three states,
        // if the one at 1 finishes, the one at 2 has already run and 0 is still next. This holds
        // only while update itself takes nothing out of the queue.
        if (states[i]->update()) states.erase(states.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

bool BattleScape::isBusy() const {
    // Without the hook, particles count as absent and the queue alone decides.
    return !states.empty() || (battleHooks.battleParticlesAlive && battleHooks.battleParticlesAlive());
}

bool BattleScape::isInputBlocked() const {
    if (isBusyOrReacting() || phase != PHASE_FACTION_ACTS) return true;
    const Faction* faction = currentFaction.get();
    return faction && faction->isAIControlled();
}

bool BattleScape::isStepHidden() const {
    const Faction* faction = currentFaction.get();
    // Steps of the player's own side, of the faction in view, or with no current faction are
    // always shown.
    if (!faction || !faction->isAIControlled() || faction == getFocusFaction()) return false;
    if (phase == PHASE_SETUP || phase == PHASE_VICTORY || phase == PHASE_DEFEAT) return false;
    // Particles the view cannot show take their steps unseen; a hook that cannot tell holds the step.
    if (battleHooks.battleParticlesAlive && battleHooks.battleParticlesAlive() &&
        (!battleHooks.battleParticlesSeen || battleHooks.battleParticlesSeen()))
        return false;
    // An empty queue passes this test, so a computer side that is still deciding, with nothing
    // queued, counts as hidden.
    return std::none_of(states.begin(), states.end(), [](const auto& s) { return s->isSeen(); });
}

bool BattleScape::interruptMove() {
    const Faction* faction = currentFaction.get();
    if (faction && faction->isAIControlled()) return false;
    auto walk = std::find_if(states.begin(), states.end(),
                             [](const auto& s) { return s->getType() == STATE_ENTITY_MOVE; });
    if (walk == states.end()) return false;
    // Deleting the walk runs its destructor, so any StateLink to it reads null from here on.
    states.erase(walk);
    showMsgDirect(kMsgMoveStopped);
    return true;
}

void BattleScape::requestViewLevel(const Entity& entity) {
    // -1 means no level has been requested; the first accepted request stands until the field is
    // set back.
    if (viewLevel != -1) return;
    Faction* focus = getFocusFaction();
    if (focus && entity.getFaction() != focus->getHandle()) return;
    viewLevel = entity.getTopLevel();
}

void BattleScape::addPendingTriggerer(Handle<Entity> entity) {
    // A unit already waiting is not added again, so repeated actions leave one pending entry.
    if (!contains(pendingTriggerers, entity)) pendingTriggerers.push_back(entity);
}

void BattleScape::clearReactionLists() {
    // pendingTriggerers is left alone, so hasPendingReactions can still be true after this call.
    triggerers.clear();
    reactors.clear();
    spentReactors.clear();
}
