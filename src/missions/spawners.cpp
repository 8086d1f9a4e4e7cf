/*
 * Creates one unit at a time for a battle, either an alien for the ARRP, Area 51 or Exodus
 * missions or an Exodus civilian, and finds it a place to stand. Each spawner picks a definition
 * from the compendium, settles its arms, checks that armed units have a primary hand slot, makes
 * the unit on no cell and in no side, and then tries positions. tryStand is the step that places a
 * unit and enrols it in its side, so AI goals are given only after the search has succeeded.
 * Random tries come first and an ordered scan last; a unit that still has no place is destroyed
 * and a null handle is returned. The hooks installed at the end let battle code reach the
 * spawners.
 */
#include "missions/spawners.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "battlescape/unit_creation.h"
#include "data/body_data.h"
#include "data/entity_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "missions/faction_ids.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "toolkit/vectors.h"
#include "world/ai/entity_ai.h"
#include "world/battle_hooks.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/settings.h"
#include "world/terrain/cell.h"
#include "world/units/entity.h"

// Set once a drawn definition's name equals kArrpFirstUnique; while it is set, the ARRP pool no
// longer adds that record. The second flag works the same way for kArrpSecondUnique.
bool arrpFirstUniqueSpawned = false;
bool arrpSecondUniqueSpawned = false;

namespace {

constexpr int kBoxTries = 100;
constexpr int kArrpTries = 50;
// The ARRP grid is 4 by 4 slots of 15 columns and the Exodus grid 5 by 5 slots of 12, so both span
// columns 0 to 59, the same span as the fallback boxes below.
constexpr int kArrpSlots = 4;
constexpr int kArrpSlotSide = 15;
constexpr int kArrpLevels = 4;
constexpr int kExodusSlots = 5;
constexpr int kExodusSlotSide = 12;

/// Percent chance of the ARRP spawner accepting a slot, by its area type.
constexpr std::array<int, 12> kArrpSlotChance{5, 6, 6, 8, 5, 5, 10, 10, 10, 0, 100, 0};

// Both strips are 14 columns deep and start at level 1. They share the corner from (0, 0) to (13,
// 13), which can therefore be searched whichever strip is drawn.
const Cube kArea51WestStrip(Pos3D(0, 0, 1), Pos3D(13, 59, 3));
const Cube kArea51NorthStrip(Pos3D(0, 0, 1), Pos3D(59, 13, 3));
const Cube kArea51Fallback(Pos3D(0, 0, 1), Pos3D(59, 59, 3));
const Cube kExodusFallback(Pos3D(0, 0, 0), Pos3D(59, 59, 5));
// One of these becomes the goal of an Area 51 alien of group 0, 1 or 2. The draw uses the literal
// range 0 to 8, so the number of entries and that range must change together.
const std::array<Pos3D, 9> kArea51Goals{Pos3D(27, 53, 1), Pos3D(39, 35, 1), Pos3D(53, 37, 1),
                                        Pos3D(47, 53, 1), Pos3D(35, 54, 1), Pos3D(38, 43, 1),
                                        Pos3D(56, 55, 0), Pos3D(55, 40, 1), Pos3D(29, 55, 1)};

/// What a unit is made holding: the weapon with its ammunition, and a second item.
struct Arms {
    // These are item tags, and an empty string means nothing in that place. The ammunition is only
    // filled in along with a weapon.
    std::string weapon, ammo, second;
};

/// A definition matched by its race's name, unless its own name is excluded.
struct RaceRule {
    const char* race;
    // Null when the race has no exclusion. With the Ravener rule, for example, a definition of
    // that race named "Phase Beast" stays out while the race's other definitions get in.
    const char* except;
};

// These rules match the race's name, so each definition of a listed race enters the pool and a
// race with more definitions is drawn more often.
const std::vector<RaceRule> kRankAndFile{
    {"Greyl", nullptr}, {"Drifter", nullptr}, {"Ophid", nullptr}, {"Wraithe", nullptr}, {"Hulker", nullptr}};
const std::vector<RaceRule> kTerrorUnits{{"Ravener", "Phase Beast"}, {"Gloam", nullptr},
                                         {"Saucerbot", nullptr},     {"Husker", nullptr},
                                         {"Magmite", nullptr},       {"Striderbot", "Captured Striderbot"}};
// Matched against the definition's own name, unlike the race rules above, so only these ranks are
// drawn and not the whole race.
const std::vector<std::string> kExodusSoldiers{"Greyl Soldier",   "Drifter Soldier", "Ophid Soldier",
                                               "Wraithe Soldier", "Hulker Soldier",  "Hulker Navigator",
                                               "Hulker Engineer"};

std::vector<const EntityData*> byRace(const std::vector<RaceRule>& rules) {
    std::vector<const EntityData*> out;
    for (const auto& record : entityCompendium) {
        // The compendium can hold empty entries, and a definition may have no race; neither can
        // match a rule.
        if (!record || !record->race) continue;
        for (const RaceRule& rule : rules)
            if (record->race->name == rule.race && !(rule.except && record->name == rule.except)) {
                // The pointer is borrowed from the compendium, which keeps ownership. Stopping at
                // the first matching rule keeps a definition from entering twice and doubling its
                // chance.
                out.push_back(record.get());
                break;
            }
    }
    return out;
}

std::vector<const EntityData*> byName(const std::vector<std::string>& names) {
    std::vector<const EntityData*> out;
    for (const auto& record : entityCompendium)
        if (record && std::find(names.begin(), names.end(), record->name) != names.end())
            out.push_back(record.get());
    return out;
}

// Compendium order decides when several definitions share the race, so the result is fixed and not
// drawn.
const EntityData* firstOfRace(const std::string& race) {
    for (const auto& record : entityCompendium)
        if (record && record->race && record->race->name == race) return record.get();
    return nullptr;
}

const EntityData* entityByTag(const std::string& tag) {
    // A negative index means the tag was not found; it has to be tested before the cast to an
    // unsigned index.
    const int index = getCompendiumIndex(entityCompendium, tag);
    return index < 0 ? nullptr : entityCompendium[static_cast<size_t>(index)].get();
}

std::vector<const ItemData*> itemsByName(const std::vector<std::string>& names) {
    // Names need not be unique: if two records share a listed name, both enter and each counts
    // separately in a later draw.
    std::vector<const ItemData*> out;
    for (const auto& record : itemCompendium)
        if (record && std::find(names.begin(), names.end(), record->name) != names.end())
            out.push_back(record.get());
    return out;
}

const ItemData* itemByTag(const std::string& tag) {
    const int index = getCompendiumIndex(itemCompendium, tag);
    return index < 0 ? nullptr : itemCompendium[static_cast<size_t>(index)].get();
}

/// The tag of the item's default ammunition; empty when it takes none.
std::string defaultAmmo(const ItemData& item) {
    if (item.compatibleAmmo.empty()) return std::string();
    // The first compatible entry counts as the default. It is an index into itemCompendium, so it
    // is checked against the range and for an empty entry; a bad index gives no ammunition.
    const int id = item.compatibleAmmo.front();
    if (id < 0 || static_cast<size_t>(id) >= itemCompendium.size() ||
        !itemCompendium[static_cast<size_t>(id)])
        return std::string();
    return itemCompendium[static_cast<size_t>(id)]->tag;
}

/// The tag of the primary-hand slot: the first of each body part, a later part's winning.
std::string primaryHandSlot(const EntityData& definition) {
    std::string found;
    const AnatomyData* anatomy = definition.race ? definition.race->anatomy : nullptr;
    if (!anatomy) return found;
    for (const BodyPartData* part : anatomy->bodyParts) {
        if (!part) continue;
        for (const InvSlotData* slot : part->slots)
            if (slot && slot->manipulable == SLOT_MANIPULABLE_PRIMARY) {
                found = slot->tag;
                // Leaves only the loop over this part's slots. The loop over the parts goes on,
                // which is how a later part's slot replaces an earlier one.
                break;
            }
    }
    return found;
}

std::string raceTag(const EntityData& d) {
    return d.race ? d.race->tag : std::string();
}
std::string raceName(const EntityData& d) {
    return d.race ? d.race->name : std::string();
}

/// The alien weapon rolls: the launchers by tag (each only when it exists), the weapon, then
/// the grenade. A list with nothing in it is reported and leaves that hand empty.
Arms alienArms(const std::vector<std::string>& weaponNames,
               const std::vector<std::pair<const char*, int>>& launchers, int grenadeChance,
               const char* place) {
    // The pool starts with the ordinary weapons, and each launcher that passes its own roll joins
    // as one more equal entry. With three weapon records and one launcher added, each entry has a
    // 1 in 4 chance; with both launchers added, 1 in 5.
    std::vector<const ItemData*> weapons = itemsByName(weaponNames);
    for (const auto& [tag, chance] : launchers)
        if (randomGen.percent(chance))
            if (const ItemData* launcher = itemByTag(tag)) weapons.push_back(launcher);
    Arms arms;
    if (weapons.empty()) {
        logError("Nothing to draw from: alien weapons", place);
    } else {
        const ItemData* weapon = randomElement(weapons);
        arms.weapon = weapon->tag;
        arms.ammo = defaultAmmo(*weapon);
    }
    // Rolled independently of the weapon, so a unit can end up with a grenade and no weapon. A
    // chance of 0 skips the roll altogether, as for the Exodus soldiers.
    if (grenadeChance > 0 && randomGen.percent(grenadeChance)) {
        const std::vector<const ItemData*> grenades = itemsByName({"Alien Grenade"});
        if (grenades.empty())
            logError("Nothing to draw from: Alien Grenade", place);
        else
            arms.second = randomElement(grenades)->tag;
    }
    return arms;
}

/// True when the roll gave the unit something to hold: only then does it need a hand slot.
bool arming(const Arms& arms) {
    return !arms.weapon.empty() || !arms.second.empty();
}

/// Makes the unit on no cell and in no side, facing a random way.
Handle<Entity> makeUnit(const EntityData& definition, bool deferVision, const Arms& arms,
                        const std::string& hand, bool civilian) {
    // One of eight directions, 0 to 7. The null faction and null position passed below leave
    // enrolment and placing to tryStand.
    const int facing = randomGen.randInt(0, 7);
    if (!battleScape) return Handle<Entity>();
    if (arming(arms))
        return battleScape->spawnEntity(Handle<Faction>(), deferVision, definition.tag, nullptr, facing,
                                        arms.weapon, arms.ammo, hand, arms.second, "", "L.Hand", kOwnAI);
    // Nothing to hold, so the item tags are empty. An unarmed civilian also gets an empty primary
    // hand name, while an unarmed alien gets "R.Hand".
    return battleScape->spawnEntity(Handle<Faction>(), deferVision, definition.tag, nullptr, facing, "", "",
                                    civilian ? "" : "R.Hand", "", "", "L.Hand", kOwnAI);
}

/// One standing-place try: the footprint sinks to the highest level that holds it, and the
/// unit is placed and enrolled when nothing blocks or occupies it there.
bool tryStand(Handle<Entity> unit, Pos3D p, Handle<Faction> side, bool deferVision, int aiType) {
    Entity* u = unit.get();
    // Tested first because the checks below look at cells under the footprint. It also rejects
    // random positions from a fixed box that reaches past the map.
    if (!u || !u->fitsInMap(p)) return false;
    while (p.z > 0 && (u->isBlockedAt(p) || u->isFootprintEmpty(p))) --p.z;
    // One further step down is taken when the level below holds the unit too. Starting at level 3
    // with levels 3 and 2 empty and levels 1 and 0 usable, the loop stops at 1 and this step moves
    // it to 0.
    if (p.z > 0) {
        const Pos3D below(p.x, p.y, p.z - 1);
        if (!u->isBlockedAt(below) && !u->isFootprintEmpty(below)) p = below;
    }
    // The blocked test is repeated because the loop also ends on reaching level 0, whatever is
    // there. Until this point the unit is untouched, so after a false result the caller can try it
    // again elsewhere.
    if (u->isBlockedAt(p) || u->isOccupiedAt(p)) return false;
    // The unit gets its cell before it joins the side, so it is already standing on the map when
    // addToFaction handles it.
    u->changePos(p, false);
    addToFaction(unit, side, deferVision, aiType);
    return true;
}

/// Every cell of the box inside the map, tried in order (levels, then rows, then columns).
bool scanBox(Handle<Entity> unit, const Cube& box, Handle<Faction> side, bool deferVision, int aiType) {
    // The fallback boxes have fixed corners, so they are cut to the real map here. If nothing of
    // the box lies inside the map, the loops do not run and the result is false.
    const int x0 = std::max(box.min.x, 0), y0 = std::max(box.min.y, 0), z0 = std::max(box.min.z, 0);
    const int x1 = std::min(box.max.x, cellMap.getSizeX() - 1),
              y1 = std::min(box.max.y, cellMap.getSizeY() - 1),
              z1 = std::min(box.max.z, cellMap.getSizeZ() - 1);
    for (int z = z0; z <= z1; ++z)
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (tryStand(unit, Pos3D(x, y, z), side, deferVision, aiType)) return true;
    return false;
}

/// Random tries in the box, then rounds in the fallback box, then the fallback box in order.
bool boxSearch(Handle<Entity> unit, const Cube& box, const Cube& fallback, Handle<Faction> side,
               bool deferVision, int aiType) {
    Pos3D p;
    for (int round = 0; round <= kSpawnExtraRounds; ++round) {
        // Round 0 makes 100 tries in the preferred box; each of the kSpawnExtraRounds rounds after
        // it makes 100 in the fallback. A unit can therefore end up outside the box its caller
        // asked for.
        const Cube& current = round == 0 ? box : fallback;
        for (int tries = 0; tries < kBoxTries; ++tries) {
            current.randomPos(p);
            if (tryStand(unit, p, side, deferVision, aiType)) return true;
        }
    }
    // Random tries can miss the few free cells of a crowded map; going through the cells one by
    // one finds a place in the fallback if tryStand accepts any.
    return scanBox(unit, fallback, side, deferVision, aiType);
}

/// A unit that found no place would stand nowhere, in no side, and be saved so: it goes.
Handle<Entity> noPlace(Handle<Entity> unit, const char* place) {
    if (Entity* u = unit.get()) {
        // The name is read for the message before the unit is destroyed.
        logError("No place found for " + u->getName(), place);
        u->destroy();
    }
    return Handle<Entity>();
}

int areaType(const Matrix2D<int32_t>& types, int x, int y) {
    // -1 stands for a slot outside the matrix, so callers can pass any coordinates.
    return types.inBounds(x, y) ? types.at(x, y) : -1;
}

int arrpChance(int x, int y) {
    // A type outside the table, including the -1 for no slot, gives chance 0 and the slot is never
    // accepted.
    const int type = battleScape ? areaType(battleScape->spawnTerrain, x, y) : -1;
    return type >= 0 && static_cast<size_t>(type) < kArrpSlotChance.size()
               ? kArrpSlotChance[static_cast<size_t>(type)]
               : 0;
}

/// The cells of an Exodus slot: its own 12 x 12 columns on every level of the map.
Cube exodusSlotBox(int sx, int sy) {
    // Both corners are inclusive: slot (2, 1) covers columns 24 to 35 and rows 12 to 23.
    return Cube(Pos3D(kExodusSlotSide * sx, kExodusSlotSide * sy, 0),
                Pos3D(kExodusSlotSide * sx + kExodusSlotSide - 1, kExodusSlotSide * sy + kExodusSlotSide - 1,
                      cellMap.getSizeZ() - 1));
}

}  // namespace

Handle<Entity> spawnAlienARRP(bool deferVision) {
    const char* const place = "BS::spawnAlien_ARRP()";
    if (!battleScape) return Handle<Entity>();
    // The draw below repeats until a slot accepts, so it would never end on a map where each slot
    // has chance 0. This check guarantees at least one that can accept.
    bool anySlot = false;
    for (int y = 0; y < kArrpSlots; ++y)
        for (int x = 0; x < kArrpSlots; ++x) anySlot = anySlot || arrpChance(x, y) > 0;
    if (!anySlot) {
        logError("No area takes an alien", place);
        return Handle<Entity>();
    }
    const Handle<Faction> aliens = battleScape->getFaction(kAlienFaction);
    Handle<Entity> made;
    for (int round = 0; round <= kSpawnExtraRounds; ++round) {
        int sx = 0, sy = 0;
        // Slots are drawn evenly and then accepted by their chance, which makes the final pick
        // proportional to it: a slot of type 6 (10 percent) comes up twice as often as one of type
        // 0 (5 percent).
        do {
            sy = randomGen.randInt(0, kArrpSlots - 1);
            sx = randomGen.randInt(0, kArrpSlots - 1);
        } while (!randomGen.percent(arrpChance(sx, sy)));

        // The pool is built anew in each round, since the round before may have drawn a unique
        // that must not be offered again.
        std::vector<RaceRule> rules = kRankAndFile;
        rules.insert(rules.end(), kTerrorUnits.begin(), kTerrorUnits.end());
        std::vector<const EntityData*> pool = byRace(rules);
        if (!arrpFirstUniqueSpawned)
            if (const EntityData* unique = entityByTag(kArrpFirstUnique)) pool.push_back(unique);
        if (!arrpSecondUniqueSpawned)
            if (const EntityData* unique = entityByTag(kArrpSecondUnique)) pool.push_back(unique);
        if (pool.empty()) {
            logError("Nothing to draw from: ARRP aliens", place);
            return Handle<Entity>();
        }
        const EntityData& chosen = *randomElement(pool);
        if (chosen.name == kArrpFirstUnique) arrpFirstUniqueSpawned = true;
        if (chosen.name == kArrpSecondUnique) arrpSecondUniqueSpawned = true;

        // A definition with weapons of its own gets no arms, and so needs no hand slot either.
        Arms arms;
        if (chosen.autoWeapons.empty())
            arms = alienArms({"Plasma Pistol", "Plasma Rifle", "Heavy Plasma"},
                             {{"Stun Launcher", 25}, {"Blaster Launcher", 15}}, 25, place);
        const std::string hand = primaryHandSlot(chosen);
        if (arming(arms) && hand.empty()) {
            logFatal("Could not find SLOT_MANIPULABLE_1 for alien race: " + raceTag(chosen), place);
            return Handle<Entity>();
        }
        // The unit of the round before found no place: it is replaced by this one.
        if (Entity* earlier = made.get()) earlier->destroy();
        made = makeUnit(chosen, deferVision, arms, hand, false);
        if (made.isNull()) return made;
        // Fifty tries within the slot, on levels 0 to 3. When they all fail, the next round draws
        // both a new slot and a new alien.
        for (int tries = 0; tries < kArrpTries; ++tries) {
            const int z = randomGen.randInt(0, kArrpLevels - 1);
            const int y = randomGen.randInt(0, kArrpSlotSide - 1);
            const int x = randomGen.randInt(0, kArrpSlotSide - 1);
            if (tryStand(made, Pos3D(kArrpSlotSide * sx + x, kArrpSlotSide * sy + y, z), aliens, deferVision,
                         kOwnAI))
                return made;
        }
    }
    // The last resort: every slot that takes aliens at all, in order.
    for (int sy = 0; sy < kArrpSlots; ++sy)
        for (int sx = 0; sx < kArrpSlots; ++sx) {
            // Here the chance only decides whether a slot is allowed; its size no longer matters.
            // The unit being placed is the one left from the last round.
            if (arrpChance(sx, sy) <= 0) continue;
            const Cube slot(Pos3D(kArrpSlotSide * sx, kArrpSlotSide * sy, 0),
                            Pos3D(kArrpSlotSide * sx + kArrpSlotSide - 1,
                                  kArrpSlotSide * sy + kArrpSlotSide - 1, kArrpLevels - 1));
            if (scanBox(made, slot, aliens, deferVision, kOwnAI)) return made;
        }
    return noPlace(made, place);
}

Handle<Entity> spawnAlienArea51(bool deferVision, int group, Handle<Entity> leader) {
    const char* const place = "BS::spawnAlien_Area51()";
    if (!battleScape) return Handle<Entity>();
    const EntityData* chosen = nullptr;
    Arms arms;
    // Group 0 is rank and file, 1 terror units, 2 a Colossus; other values take a Handler, which
    // is armed only for group 3. Groups 1 and 2 go without arms.
    if (group == 0 || group == 1) {
        const std::vector<const EntityData*> list = byRace(group == 0 ? kRankAndFile : kTerrorUnits);
        if (list.empty()) {
            logError(std::string("Nothing to draw from: ") +
                         (group == 0 ? "rank-and-file aliens" : "terror units"),
                     place);
            return Handle<Entity>();
        }
        chosen = randomElement(list);
        if (group == 0)
            arms = alienArms({"Plasma Pistol", "Plasma Rifle", "Heavy Plasma"},
                             {{"Stun Launcher", 25}, {"Blaster Launcher", 15}}, 15, place);
    } else {
        const char* const race = group == 2 ? "Colossus" : "Handler";
        chosen = firstOfRace(race);
        if (!chosen) {
            logError(std::string("Nothing to draw from: race ") + race, place);
            return Handle<Entity>();
        }
        if (group == 3) {
            // A missing item is logged and that hand left empty, but the Handler is still spawned.
            // The Psi-Amp does not depend on the pistol.
            if (const ItemData* pistol = itemByTag("Plasma Pistol")) {
                arms.weapon = pistol->tag;
                arms.ammo = defaultAmmo(*pistol);
            } else {
                logError("Item not found: Plasma Pistol", place);
            }
            if (itemByTag("Psi-Amp"))
                arms.second = "Psi-Amp";
            else
                logError("Item not found: Psi-Amp", place);
        }
    }
    const std::string hand = primaryHandSlot(*chosen);
    // Checked before the unit is made, so this failure leaves no unit behind to remove.
    if (arming(arms) && hand.empty()) {
        logFatal("Could not find SLOT_MANIPULABLE_1 for alien race: " + raceName(*chosen), place);
        return Handle<Entity>();
    }
    const Handle<Entity> made = makeUnit(*chosen, deferVision, arms, hand, false);
    if (made.isNull()) return made;

    Cube box = randomGen.randInt(0, 1) == 0 ? kArea51WestStrip : kArea51NorthStrip;
    // A leader gone or standing nowhere (a Colossus that found no place) has nobody to follow.
    const Entity* lead = group == 3 ? leader.get() : nullptr;
    if (lead && !cellMap.inBounds(lead->getOrigin())) lead = nullptr;
    // Replaces the strip drawn above with the surroundings of the leader. The fallback stays the
    // full 60 by 60 area, so a Handler may still stand far away when there is no room nearby.
    if (lead) box = cellMap.clipBox(lead->getOrigin(), 8);
    if (!boxSearch(made, box, kArea51Fallback, battleScape->getFaction(kAlienFaction), deferVision, kOwnAI))
        return noPlace(made, place);

    // Done after the search, once the unit stands in its side. Groups 0 to 2 head for a random
    // goal; a Handler follows its leader, or gets no order here when there is none.
    if (!noAI)
        if (EntityAI* ai = made->getAI()) {
            if (group < 3)
                ai->reset(kArea51Goals[static_cast<size_t>(randomGen.randInt(0, 8))]);
            else if (lead)
                ai->setFollowTarget(leader);
        }
    return made;
}

Handle<Entity> spawnAlienExodus(bool deferVision, int group) {
    const char* const place = "BS::spawnAlien_Exodus()";
    if (!battleScape) return Handle<Entity>();
    const EntityData* chosen = nullptr;
    Arms arms;
    // Group 0 is a soldier with a rolled weapon, group 1 a terror unit without one, and other
    // values take the Shredder, also without one.
    if (group == 0 || group == 1) {
        const std::vector<const EntityData*> list =
            group == 0 ? byName(kExodusSoldiers) : byRace(kTerrorUnits);
        if (list.empty()) {
            logError(
                std::string("Nothing to draw from: ") + (group == 0 ? "Exodus soldiers" : "terror units"),
                place);
            return Handle<Entity>();
        }
        chosen = randomElement(list);
        if (group == 0)
            arms = alienArms({"Plasma Rifle", "Heavy Plasma"}, {{"Blaster Launcher", 25}}, 0, place);
    } else if (!getCompendiumObject(entityCompendium, "Shredder", chosen)) {
        return Handle<Entity>();
    }
    const std::string hand = primaryHandSlot(*chosen);
    if (arming(arms) && hand.empty()) {
        logFatal("Could not find SLOT_MANIPULABLE_1 for alien race: " + raceTag(*chosen), place);
        return Handle<Entity>();
    }
    const Handle<Entity> made = makeUnit(*chosen, deferVision, arms, hand, false);
    if (made.isNull()) return made;

    const Pos2D evac = battleScape->exodusEvacArea;
    std::vector<Pos2D> slots;
    for (int x = 0; x < kExodusSlots; ++x)
        for (int y = 0; y < kExodusSlots; ++y) {
            // The evacuation slot and its neighbours, diagonals included, are ruled out. For an
            // evacuation slot at (0, 2) that means x 0 to 1 and y 1 to 3, six slots.
            const bool nearEvac = x >= std::max(0, evac.x - 1) && x <= std::min(4, evac.x + 1) &&
                                  y >= std::max(0, evac.y - 1) && y <= std::min(4, evac.y + 1);
            const int type = areaType(battleScape->exodusAreaTypes, x, y);
            if (!nearEvac && type != 3 && type != 4) slots.emplace_back(x, y);
        }
    // Kept from before the sight filter, so that the choice can fall back to it when the player's
    // side has seen each remaining slot.
    const std::vector<Pos2D> all = slots;
    // A slot seen at any of its four corner columns (level 0) is passed over.
    if (const Faction* player = battleScape->getFaction(0).get())
        for (size_t i = slots.size(); i-- > 0;) {
            // The list is walked from its end, so an erase does not shift the entries still to be
            // visited. Slot (1, 2) is tested at columns 12 and 23 and rows 24 and 35.
            const int x0 = kExodusSlotSide * slots[i].x, y0 = kExodusSlotSide * slots[i].y;
            const int x1 = x0 + kExodusSlotSide - 1, y1 = y0 + kExodusSlotSide - 1;
            if (player->wasSeenAt(x0, y0, 0) || player->wasSeenAt(x1, y0, 0) ||
                player->wasSeenAt(x0, y1, 0) || player->wasSeenAt(x1, y1, 0))
                slots.erase(slots.begin() + static_cast<long>(i));
        }
    if (slots.empty()) slots = all;
    if (slots.empty()) {
        logError("Somehow absolutely no okay areas...", "BS::update()");
        // The unit was made before the slots were known, so it has to be removed here.
        made->destroy();
        return Handle<Entity>();
    }
    const Pos2D slot = randomElement(slots);
    // The slot limits hold only for the first round of tries. The fallback covers columns 0 to 59
    // both ways, including slots that were seen or lie near the evacuation area.
    if (!boxSearch(made, exodusSlotBox(slot.x, slot.y), kExodusFallback,
                   battleScape->getFaction(kAlienFaction), deferVision, kOwnAI))
        return noPlace(made, place);
    return made;
}

Handle<Entity> spawnCivilianExodus(bool deferVision, const Pos2D& slot) {
    const char* const place = "BS::spawnCivilian_Exodus()";
    if (!battleScape) return Handle<Entity>();
    const EntityData* civilian = nullptr;
    if (!getCompendiumObject(entityCompendium, "Civilian", civilian)) return Handle<Entity>();
    // An x of -2 asks for an armed civilian anywhere on the map, other negative values for an
    // unarmed one anywhere, and 0 or more for an unarmed one in that slot.
    const bool armed = slot.x == -2;
    Arms arms;
    std::string hand;
    if (armed) {
        const ItemData* pistol = nullptr;
        // When there is no such item the civilian is still made, with nothing in hand, though the
        // hand slot below is required all the same.
        if (getCompendiumObject(itemCompendium, "Pistol", pistol)) {
            arms.weapon = pistol->tag;
            arms.ammo = defaultAmmo(*pistol);
        }
        hand = primaryHandSlot(*civilian);
        if (hand.empty()) {
            logFatal("Could not find SLOT_MANIPULABLE_1 for race: " + raceTag(*civilian), place);
            return Handle<Entity>();
        }
    }
    const Handle<Entity> made = makeUnit(*civilian, deferVision, arms, hand, true);
    if (made.isNull()) return made;
    const Cube box = slot.x < 0 ? Cube(Pos3D(0, 0, 0), Pos3D(cellMap.getSizeX() - 1, cellMap.getSizeY() - 1,
                                                             cellMap.getSizeZ() - 1))
                                : exodusSlotBox(slot.x, slot.y);
    // The side is the civilian one in both cases; only the AI type differs between armed and
    // unarmed.
    if (!boxSearch(made, box, kExodusFallback, battleScape->getFaction(kCivilianFaction), deferVision,
                   armed ? AI_NORM : AI_SCOUT))
        return noPlace(made, place);
    const std::vector<Pos3D>& evacCells = battleScape->exodusEvacCells;
    // The list is tested for entries before one is drawn from it. Without evacuation cells the
    // civilian keeps its place and its AI type but gets no goal here.
    if (!noAI && !evacCells.empty())
        if (EntityAI* ai = made->getAI()) ai->reset(randomElement(evacCells));
    return made;
}

void installSpawnerHooks() {
    // Each alien hook overwrites its output handle even on failure, when it becomes null, so
    // callers must test it. Vision is not deferred through the hooks, and the civilian hook drops
    // the returned handle.
    battleHooks.spawnAlienARRP = [](Handle<Entity>& out) { out = spawnAlienARRP(false); };
    battleHooks.spawnAlienArea51 = [](Handle<Entity>& out, int group, Handle<Entity> leader) {
        out = spawnAlienArea51(false, group, leader);
    };
    battleHooks.spawnAlienExodus = [](Handle<Entity>& out, int group) {
        out = spawnAlienExodus(false, group);
    };
    battleHooks.spawnCivilianExodus = [](const Pos2D& slot) { spawnCivilianExodus(false, slot); };
}
