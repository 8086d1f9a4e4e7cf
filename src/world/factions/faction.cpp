/*
 * Keeps one side of the battle: its members, whose go it is, what it has spotted, and its saved
 * form. Members and done flags are parallel lists, and the actor is an index into them, so
 * whatever changes the list must keep the three in step. A turn starts by running the members' own
 * new turns and choosing the first able one as actor; selection then moves round the list, and the
 * end of the turn closes the members' turns. The side of kind 0 also reports species and corpses
 * to the scorekeeper.
 */
#include "world/factions/faction.h"

#include <algorithm>

#include "data/entity_data.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "toolkit/log.h"
#include "toolkit/savestream.h"
#include "world/ai/faction_ai_driver.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction_names.h"
#include "world/items/item.h"
#include "world/saved_numbers.h"
#include "world/scorekeeper.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"
#include "world/world_factories.h"
#include "world/world_objects.h"

namespace {

/// Bodies of humans and tanks are no alien corpses.
bool namesHumanOrTank(const std::string& text) {
    // A match anywhere in the text counts, and case matters: "Human Corpse" matches, "human
    // corpse" does not.
    return text.find("Human") != std::string::npos || text.find("Tank") != std::string::npos;
}

}  // namespace

// Hands the faction to the manager and tells it its own handle, which addMember later gives to the
// members. A null faction yields a null handle.
Handle<Faction> WorldFactories::registerFaction(std::unique_ptr<Faction> faction) {
    if (!faction) {
        logError("No faction to register", "GM::registerFaction()");
        return Handle<Faction>();
    }
    // Taken before the move, which empties the unique_ptr; it is used again only if the manager
    // returned a handle.
    Faction* raw = faction.get();
    const Handle<Faction> h = factionManager.add(std::move(faction));
    if (h.notNull()) raw->setHandle(h);
    return h;
}

// Both maps take their size from cellMap, so the map must have its final size before a faction is
// made.
Faction::Faction(int i, int k, const XColor& c, bool ignores, int killType, bool withExploredMap)
    : id(i), kind(k), colour(c), ignoreMorale(ignores), killMoraleType(killType) {
    const int x = cellMap.getSizeX(), y = cellMap.getSizeY(), z = cellMap.getSizeZ();
    viewCounts.create(x, y, z);
    viewCounts.clear();
    if (withExploredMap) {
        exploredMap = std::make_unique<Matrix3D<uint8_t>>(x, y, z);
        exploredMap->clear();
    }
}

Faction::Faction(std::istream& in) {
    if (!unserialize(in)) failRead(in);
}

Faction::~Faction() = default;

// The order of the fields is the save format: unserialize reads them in the same order, so a
// change here needs the same change there.
void Faction::serialize(std::ostream& out) const {
    handle.serialize(out);
    writeLE32(out, id);
    writeLE32(out, kind);
    colour.write(out);
    writeBinary(out, ignoreMorale);
    writeLE32(out, killMoraleType);
    writeVector(out, members);
    writeVector(out, doneFlags);
    writeLE32(out, actor);
    writeOptional(out, exploredMap);
    viewCounts.serialize(out);
    writeVector(out, spotted);
    writeVector(out, spottedAge);
    writeVector(out, spottedInSight);
    writeOptional(out, aiDriver);
}

// Reads the fields in the order they were written and checks them as it goes. A false return may
// leave the object half filled. The id is read early because the refusal texts name it, and the
// handle because the computer player is compared with it at the end.
bool Faction::unserialize(std::istream& in) {
    if (!handle.unserialize(in) || !readLE32(in, id) || !readLE32(in, kind) || !colour.read(in) ||
        !readBinary(in, ignoreMorale) || !readLE32(in, killMoraleType))
        return false;
    const auto refuse = [&](const std::string& what) {
        return refuseSaved(in, "faction " + intToString(id) + ": " + what);
    };
    if (kind < 0 || kind >= kFactionKindCount)
        return refuse("kind " + intToString(kind) + ", must be 0 to " + intToString(kFactionKindCount - 1));
    if (killMoraleType < 0 || killMoraleType > 2)
        return refuse("kill morale type " + intToString(killMoraleType) + ", must be 0 to 2");
    if (!readVector(in, members, kMaxManagerSlots) || !readVector(in, doneFlags, kMaxManagerSlots) ||
        !readLE32(in, actor))
        return false;
    // Every member has its done flag. The actor is a member or none; a faction later in the turn
    // order than the one that was acting is saved as it was made, with actor 0 and no members.
    const int count = static_cast<int>(members.size());
    // The flags are looked up by member index, so lists of different length would lead to reads
    // past the end.
    if (doneFlags.size() != members.size())
        return refuse(std::to_string(doneFlags.size()) + " done flags for " + std::to_string(members.size()) +
                      " members, must be one for each");
    // With 4 members the actor may be -1 to 3; with none, -1 or 0, since the upper bound is never
    // taken below 0.
    if (actor < -1 || actor >= std::max(count, 1))
        return refuse("actor " + intToString(actor) + ", must be -1 to " +
                      intToString(std::max(count, 1) - 1));
    if (!readOptional(in, exploredMap) || !viewCounts.unserialize(in)) return false;
    if (exploredMap && (exploredMap->getSizeX() != viewCounts.getSizeX() ||
                        exploredMap->getSizeY() != viewCounts.getSizeY() ||
                        exploredMap->getSizeZ() != viewCounts.getSizeZ()))
        return refuse("explored map of " +
                      coordText(exploredMap->getSizeX(), exploredMap->getSizeY(), exploredMap->getSizeZ()) +
                      ", must be the view counts' " +
                      coordText(viewCounts.getSizeX(), viewCounts.getSizeY(), viewCounts.getSizeZ()));
    if (!readVector(in, spotted, kMaxManagerSlots) || !readVector(in, spottedAge, kMaxManagerSlots) ||
        !readVector(in, spottedInSight, kMaxManagerSlots))
        return false;
    // Must come before savedNumbersFit, which uses one index for all three lists.
    if (spottedAge.size() != spotted.size() || spottedInSight.size() != spotted.size())
        return refuse(std::to_string(spottedAge.size()) + " ages and " +
                      std::to_string(spottedInSight.size()) + " sight flags for " +
                      std::to_string(spotted.size()) + " spotted units, must be one of each for each");
    if (!savedNumbersFit(in)) return refuse(takeSavedFault());
    if (!readOptional(in, aiDriver)) return false;
    // A driver drives its own faction only.
    if (aiDriver && aiDriver->getFaction() != handle)
        return refuse("its computer player drives faction handle " +
                      std::to_string(aiDriver->getFaction().getRaw()) + ", must be its own, " +
                      std::to_string(handle.getRaw()));
    return true;
}

// Expects the spotted lists to be of equal length already. It stops at the first number out of
// range, and the caller then fetches the fault's text for its refusal.
bool Faction::savedNumbersFit(std::istream& in) const {
    // Flags are 0 or 1; a spotted unit's age counts the turns since it was last seen; a cell's
    // count is the eyes on it (one a member seeing it, one more each time the whole map is shown).
    for (int32_t done : doneFlags)
        if (!savedNumberWithin(in, "done flag", done, 0, 1)) return false;
    for (size_t i = 0; i < spotted.size(); ++i)
        if (!savedNumberWithin(in, "spotted unit's age", spottedAge[i], 0, kMaxSavedRound) ||
            !savedNumberWithin(in, "spotted unit's in-sight flag", spottedInSight[i], 0, 1))
            return false;
    return (!exploredMap || savedCellsWithin(in, "explored flag", *exploredMap, 0, 1)) &&
           savedCellsWithin(in, "view count", viewCounts, 0, kMaxSavedLevel);
}

// ---- Members and the acting unit.

int Faction::memberIndex(Handle<Entity> entity) const {
    const auto it = std::find(members.begin(), members.end(), entity);
    return it == members.end() ? -1 : static_cast<int>(it - members.begin());
}

// The faction must know its own handle by now, since the unit is given it here. A quiet add leaves
// out the unit's field of view, the battle's vision and the light notice, but smashing is still
// set.
void Faction::addMember(Handle<Entity> h, bool quiet) {
    Entity* unit = h.get();
    if (!unit) {
        logError("Entity does not exist (null)", "Faction::addMember()");
        return;
    }
    members.push_back(h);
    // A new member starts as not done, and its flag goes in at the same index.
    doneFlags.push_back(0);
    unit->setFaction(handle);
    // The value returned is compared with the light's state after the update, so a change is
    // flagged only when the two differ.
    const bool wasLit = unit->updateLightState();
    const bool isLit = unit->getLight() && unit->getLight()->on;
    if (!quiet) {
        unit->updateFOV(false, false);
        if (battleScape) {
            battleScape->updateVision();
            if (wasLit != isLit) battleScape->flagEntityLightChanged();
        }
    }
    if (battleScape && battleScape->isSmashingAllowed() && unit->getData() && unit->getData()->smashing)
        unit->setSmashing(true);
}

// Takes the member and its done flag out together. The unit's own faction handle is left as it is.
void Faction::removeMember(Handle<Entity> h) {
    if (h.isNull()) logFatal("Entity does not exist (null)", "Faction::removeMember()");
    const int at = memberIndex(h);
    if (at < 0) {
        const Entity* unit = h.get();
        logFatal("Member not found (" + (unit ? unit->getName() : std::string()) + ")",
                 "Faction::removeMember()");
        return;
    }
    members.erase(members.begin() + at);
    doneFlags.erase(doneFlags.begin() + at);
    // Keeps the actor on the same unit as the list closes up. With actor 3, removing member 1
    // makes it 2, removing member 3 makes it -1, and removing member 5 leaves it alone.
    if (actor == at)
        actor = -1;
    else if (actor > at)
        --actor;
}

// An index outside the list gives a null handle; an empty list also resets the actor to -1.
Handle<Entity> Faction::getActor() {
    if (members.empty()) actor = -1;
    if (actor < 0 || actor >= static_cast<int>(members.size())) return Handle<Entity>();
    return members[static_cast<size_t>(actor)];
}

// Refuses strangers and the unconscious, leaving the actor unchanged. Unlike canAct, it accepts a
// member who is done or lying down.
void Faction::setActor(Handle<Entity> h) {
    const Entity* unit = h.get();
    const std::string name = unit ? unit->getName() : std::string("null");
    const int at = memberIndex(h);
    if (at < 0 || !unit) {
        logFatal("Entity (" + name + ") not found among members of Faction", "Faction::setActor()");
        return;
    }
    if (unit->isUnconscious()) {
        logFatal("Entity (" + name + ") is unconscious", "Faction::setActor()");
        return;
    }
    actor = at;
}

// The index must lie within the list. A handle that no longer resolves counts as unable to act.
bool Faction::canAct(size_t index) const {
    const Entity* unit = members[index].get();
    return unit && doneFlags[index] == 0 && !unit->isUnconscious() && !unit->liesDown();
}

Handle<Entity> Faction::findNextActor() const {
    const int n = static_cast<int>(members.size());
    const bool hasActor = actor >= 0 && actor < n;
    // From the member after the actor round to the one before it; with no actor, every member.
    for (int k = 1; k <= (hasActor ? n - 1 : n); ++k) {
        // With 4 members and actor 2 the order is 3, 0, 1; with no actor it is 0, 1, 2, 3. The
        // actor is not tried, so a sole member who is acting finds nobody.
        const int i = hasActor ? (actor + k) % n : k - 1;
        if (canAct(static_cast<size_t>(i))) return members[static_cast<size_t>(i)];
    }
    return Handle<Entity>();
}

Handle<Entity> Faction::findPrevActor() const {
    const int n = static_cast<int>(members.size());
    const bool hasActor = actor >= 0 && actor < n;
    for (int k = 1; k <= (hasActor ? n - 1 : n); ++k) {
        // Adding n keeps the left side of % from going negative. With 4 members and actor 1 the
        // order is 0, 3, 2; with no actor it is 3, 2, 1, 0.
        const int i = hasActor ? (actor - k + n) % n : n - k;
        if (canAct(static_cast<size_t>(i))) return members[static_cast<size_t>(i)];
    }
    return Handle<Entity>();
}

// The old actor is marked done only once a successor is found. If there is none, neither the actor
// nor its flag changes, and the result is false.
bool Faction::selectNextActor(bool markDone) {
    const Handle<Entity> next = findNextActor();
    if (next.isNull()) return false;
    if (markDone && actor >= 0 && actor < static_cast<int>(members.size()))
        doneFlags[static_cast<size_t>(actor)] = 1;
    actor = memberIndex(next);
    return true;
}

// Works as selectNextActor does, but backwards round the list.
bool Faction::selectPrevActor(bool markDone) {
    const Handle<Entity> prev = findPrevActor();
    if (prev.isNull()) return false;
    if (markDone && actor >= 0 && actor < static_cast<int>(members.size()))
        doneFlags[static_cast<size_t>(actor)] = 1;
    actor = memberIndex(prev);
    return true;
}

void Faction::setAIDriver(std::unique_ptr<FactionAIDriver> driver) {
    aiDriver = std::move(driver);
}

void Faction::runAITurn() {
    if (aiDriver) aiDriver->update();
}

// ---- Turns.

bool Faction::newTurn() {
    // Stays -1 if no member turns out to be able.
    actor = -1;
    bool anyAble = false;
    // A member may die in its own new turn (fire, bleeding) and leave the list: walk a copy, and
    // find each member again after its turn started.
    const std::vector<Handle<Entity>> walk = members;
    for (Handle<Entity> h : walk) {
        Entity* unit = h.get();
        if (!unit || memberIndex(h) < 0) continue;
        const int result = unit->newTurn();
        // Looked up again because the unit's new turn may have removed it or others, which shifts
        // the indexes.
        const int at = memberIndex(h);
        if (at < 0 || !h.get()) continue;
        // 0 means the unit can act and clears its flag; 1 marks it done. Another result leaves the
        // flag as it was.
        if (result == 0) {
            doneFlags[static_cast<size_t>(at)] = 0;
            if (!anyAble) {
                // The first able member becomes the actor. If a later member leaves the list,
                // removeMember corrects this index. The view follows the actor only for a side
                // without a computer driver.
                actor = at;
                if (!aiDriver && battleHooks.setZView) battleHooks.setZView(unit->getTopLevel());
            }
            anyAble = true;
        } else if (result == 1) {
            doneFlags[static_cast<size_t>(at)] = 1;
        }
    }
    // Ages go up before updateSpotted runs; countSpeciesIdentified afterwards takes just the
    // entries whose age is 0.
    for (int32_t& age : spottedAge) ++age;
    // The first round's turns follow the set-up, which announced what is in sight already.
    quietSightedAgain_ = battleScape && battleScape->getRound() <= 1;
    updateSpotted(false);
    // The flag holds for that one updateSpotted call and must not outlast it.
    quietSightedAgain_ = false;
    if (kind == 0) countSpeciesIdentified();
    return anyAble;
}

void Faction::endTurn() {
    // A copy again, so that the walk stays valid if a unit's endTurn changes the member list.
    const std::vector<Handle<Entity>> walk = members;
    for (Handle<Entity> h : walk)
        if (Entity* unit = h.get()) unit->endTurn();
    if (kind != 0) return;
    countSpeciesIdentified();
    for (Handle<Entity> h : members) {
        const Entity* unit = h.get();
        if (!unit) continue;
        const Pos3D origin = unit->getOrigin();
        if (!cellMap.inBounds(origin) || !cellMap.at(origin)) continue;
        // Looks at the cell of the unit's origin alone. Nothing here marks a body as counted, so
        // one still lying there at the end of a later turn is reported again.
        for (Handle<Item> itemHandle : cellMap.at(origin)->getItems()) {
            const Item* body = itemHandle.get();
            if (body && body->getItemType() == ITEM_BO && !namesHumanOrTank(body->getName()))
                scorekeeper.addScore(SCORE_CORPSE_JIGS, 1, "1");
        }
    }
}

// Reports once per spotted unit, not once per species: two units of one race in the list with age
// 0 make two calls. The tag decides who is left out, while the race's name is what gets reported.
void Faction::countSpeciesIdentified() const {
    for (size_t i = 0; i < spotted.size(); ++i) {
        const Entity* unit = spotted[i].get();
        if (!unit || spottedAge[i] != 0 || !unit->getRace()) continue;
        const RaceData& race = *unit->getRace();
        if (race.tag != "Human" && race.tag != "Tank")
            scorekeeper.addScore(SCORE_SPECIES_IDENTIFIED, 1, race.name);
    }
}
