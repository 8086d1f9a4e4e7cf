/*
 * Turns the entity lines of the spawning script into units on the battle map. spawnEntity reads
 * the tokens into an EntityEntry, looks up its names, then for its target slots finds a position,
 * spawns the unit, equips it and sets its AI; spawnEntities draws stored entries from a list and
 * sends them down the same path. Positions stay in area coordinates until a slot is known. The run
 * carries its lists and the current leader from line to line. An unknown faction, entity or facing
 * is fatal and returns false, while a unit that finds no place costs a logged error and still
 * returns true.
 */
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "abilities/ability_tables.h"
#include "abilities/special_ability.h"
#include "battlescape/script_var.h"
#include "battlescape/unit_creation.h"
#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/entity_data.h"
#include "data/inventory_slots.h"
#include "data/item_data.h"
#include "data/name_tables.h"
#include "data/race_data.h"
#include "data/trait_data.h"
#include "missions/scripts/cataclysm_map.h"
#include "missions/scripts/script_blocks.h"
#include "missions/scripts/script_values.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
#include "toolkit/random.h"
#include "toolkit/text.h"
#include "toolkit/vectors.h"
#include "world/ai/entity_ai.h"
#include "world/battlescape.h"
#include "world/factions/faction_names.h"
#include "world/settings.h"
#include "world/units/entity.h"

namespace {

const char* const kEntityPlace = "cataclysmScriptSpawnEntity()";
const char* const kEntitiesPlace = "cataclysmScriptSpawnEntities()";

// Returns false in every case, so a reader can log and fail in one return statement.
bool entityFatal(const std::string& text, int lineNumber, const char* place = kEntityPlace) {
    logFatal(cataclysmScriptMessage(text, lineNumber), place);
    return false;
}
bool entityFatal(const std::string& text, int lineNumber, const std::string& quoted,
                 const char* place = kEntityPlace) {
    logFatal(cataclysmScriptMessage(text, lineNumber, quoted), place);
    return false;
}

/// A goal no farther off than the map's largest side in x and y, on one of its levels: beyond
/// that it can name no cell, whichever slot it is turned into.
bool goalInMap(const Pos3D& goal) {
    // A quarter turn can swap x and y, so both are held against the larger side. On a 60 x 40 map
    // a y of 60 passes and 61 does not; negative values pass down to -60. The turn keeps z, so the
    // level is checked exactly.
    const int side = std::max(cellMap.getSizeX(), cellMap.getSizeY());
    // With no cells in the map there is nothing to measure against, so the goal is accepted.
    if (side == 0) return true;
    return std::abs(goal.x) <= side && std::abs(goal.y) <= side && goal.z >= 0 && goal.z < cellMap.getSizeZ();
}

/// One "[ITEM]" of an entry: a triple, or an item still to be drawn from a list.
struct EntryItem {
    // For a list item only the slot is known after reading; item and ammo stay empty until
    // drawEntryItem fills them.
    std::string item, ammo, slot;
    /// -2: a triple (or an item already drawn); -1: the target's item list; else a global list.
    int list = -2;
};

/// An entity entry as read from its tokens.
struct EntityEntry {
    // These three are required: readEntry presets them with a text that no lookup finds, so a
    // missing key fails in resolveEntryNames.
    std::string entityTag, factionName, facing;
    bool hasPos = false, hasCube = false, hasGoal = false;
    Pos3D pos, goal;
    Cube cube;
    std::string armour, abilities, traits;
    bool randomName = false, leader = false, follower = false;
    // Index into aiTypeNames, or kOwnAIType when the line has no "[AI]" key.
    int aiType = kOwnAIType;
    /// 0 none, 1 the whole map, 2 the cube.
    int wander = 0;
    // Read only when wander is 2; in area coordinates, like pos, goal and cube.
    Cube wanderCube;
    std::vector<EntryItem> items;

    static constexpr int kOwnAIType = 6;
};

// Reads one "[ITEM]" value, either a list reference followed by a slot name or a triple
// "item|ammo|slot". A list reference is only resolved to its index here; the draw waits until a
// unit exists whose slots can be checked.
bool readEntryItem(const BattleScape& battle, const CataclysmScriptRun& run, const std::string& value,
                   int lineNumber, EntryItem& out) {
    const size_t global = value.find("[GLIST_");
    if (global != std::string::npos || value.find("[LIST]") != std::string::npos) {
        if (global != std::string::npos) {
            const size_t close = value.find(']', global);
            if (close == std::string::npos)
                return entityFatal(" uses incorrect global list syntax in line ", lineNumber, value);
            // The 7 is the length of "[GLIST_". In "[GLIST_arms]Hand" the bracket closes at 11, so
            // the name is the 11 - 0 - 7 = 4 characters "arms".
            const std::string name = value.substr(global + 7, close - global - 7);
            out.list = cataclysmGlobalListIndex(battle, name);
            if (out.list < 0)
                return entityFatal(" uses unrecognized global list name in line ", lineNumber, name);
        } else {
            // An empty run list has to be caught here: entryItemList reports an empty list by
            // looking up its name with the index, and the -1 of the run's list has no name.
            if (run.items.empty())
                return entityFatal(" requests entity use a [LIST] item, but list is empty at line ",
                                   lineNumber);
            out.list = -1;
        }
        // What follows the first closing bracket is the slot name; when nothing follows, the slot
        // stays empty and drawEntryItem takes the unit's primary manipulable slot.
        out.slot = value.substr(value.find(']') + 1);
        return true;
    }
    const size_t bar1 = value.find('|');
    // The second search runs only if the first bar was found, so a value with no bar or just one
    // ends up with bar2 at npos and fails the single test below.
    const size_t bar2 = bar1 == std::string::npos ? bar1 : value.find('|', bar1 + 1);
    if (bar2 == std::string::npos)
        return entityFatal(" contains incorrect item syntax in line ", lineNumber, value);
    out.item = value.substr(0, bar1);
    out.ammo = value.substr(bar1 + 1, bar2 - bar1 - 1);
    // "NONE" is the script's word for no ammunition, which the entry holds as an empty text.
    if (out.ammo == "NONE") out.ammo.clear();
    out.slot = value.substr(bar2 + 1);
    return true;
}

// Tokens may come in any order. A repeated key overwrites the earlier value, except "[ITEM]",
// which adds one more item each time. Names of the entity, faction and facing are stored as text
// and looked up later.
bool readEntry(const BattleScape& battle, const CataclysmScriptRun& run,
               const std::vector<std::string>& tokens, int lineNumber, EntityEntry& e) {
    // No definition, faction or direction has this name: an entry that lacks one of the three
    // keys ends in that key's FATAL, quoting it.
    const std::string missing =
        "ERROR: " + dataFolder + "/maps/cataclysm_spawning.xt" + intToString(lineNumber);
    e.entityTag = e.factionName = e.facing = missing;
    std::string key, value;
    for (const std::string& token : tokens) {
        if (!cataclysmBreakScriptVar(token, key, value, lineNumber)) return false;
        bool ok = true;
        if (key == "[ENTITY]") {
            e.entityTag = value;
        } else if (key == "[FACTION]") {
            e.factionName = value;
        } else if (key == "[POS]") {
            // Sets the flag and the result together, so a position that cannot be read is neither
            // marked as present nor accepted.
            ok = e.hasPos = cataclysmReadPosVar(value, lineNumber, e.pos);
        } else if (key == "[CUBE]") {
            ok = e.hasCube = cataclysmReadCubeVar(value, lineNumber, e.cube);
        } else if (key == "[FACING]") {
            e.facing = value;
        } else if (key == "[ARMOR]") {
            e.armour = value;
        } else if (key == "[RANDOMIZE_NAME]") {
            e.randomName = true;
        } else if (key == "[ITEM]") {
            // The item is added first and filled in place; if reading it fails, the whole entry is
            // abandoned with it.
            e.items.emplace_back();
            ok = readEntryItem(battle, run, value, lineNumber, e.items.back());
        } else if (key == "[SA]") {
            e.abilities = value;
        } else if (key == "[TRAIT]") {
            e.traits = value;
        } else if (key == "[LEADER]") {
            e.leader = true;
        } else if (key == "[FOLLOWER]") {
            e.follower = true;
        } else if (key == "[AI]") {
            // The lookup overwrites the kOwnAIType default, and a negative result means the name
            // is not in the table.
            e.aiType = lookupEnum(aiTypeNames, AI_TYPE_COUNT, value);
            if (e.aiType < 0) return entityFatal(" specifies unknown AI type in line ", lineNumber, value);
        } else if (key == "[GOAL]") {
            ok = e.hasGoal = cataclysmReadPosVar(value, lineNumber, e.goal);
            // A goal beyond the map used to be taken as it came, for the unit to walk towards.
            if (ok && !goalInMap(e.goal))
                return entityFatal(" places a [GOAL] outside the map in line ", lineNumber, value);
        } else if (key == "[WANDER]") {
            // Anything other than "MAP" has to read as a cube.
            e.wander = value == "MAP" ? 1 : 2;
            if (e.wander == 2) ok = cataclysmReadCubeVar(value, lineNumber, e.wanderCube);
        } else {
            return entityFatal(" contains unrecognized script command in line ", lineNumber, key);
        }
        if (!ok) return false;
    }
    return true;
}

/// The names an entry's line gives, looked up: its faction's kind, its definition, and its facing
/// (-1 for "RAND"). Fatal, with the run's messages, when one names nothing or the line has neither
/// a position nor a cube.
struct EntryNames {
    int kind = -1, definition = -1, facing = -1;
};
bool resolveEntryNames(const EntityEntry& e, int lineNumber, EntryNames& out) {
    // Checked in a fixed order (faction, entity, place, facing), so a line with several mistakes
    // reports the first of these.
    out.kind = lookupEnum(factionNames, kFactionKindCount, e.factionName);
    if (out.kind < 0) return entityFatal(" references unknown faction in line ", lineNumber, e.factionName);
    out.definition = getCompendiumIndex(entityCompendium, e.entityTag);
    if (out.definition < 0)
        return entityFatal(" references unknown entity in line ", lineNumber, e.entityTag);
    if (!e.hasPos && !e.hasCube) return entityFatal(" contains neither pos nor cube in line ", lineNumber);
    // Leaves facing at -1, which tells spawnEntity to roll one; it must be tested before the
    // lookup, since "RAND" would otherwise have to be a direction name.
    if (e.facing == "RAND") return true;
    out.facing = lookupEnum(directionNames, 8, e.facing);
    if (out.facing < 0) return entityFatal(" references unknown facing in line ", lineNumber, e.facing);
    return true;
}

/// The list a list item of an entry draws from; fatal when a global list has no entries yet
/// (drawing from it would read past its end).
const std::vector<std::string>* entryItemList(const BattleScape& battle, const CataclysmScriptRun& run,
                                              const EntryItem& it, int lineNumber) {
    // A negative index means the run's own list; others index entries and names alike, which run
    // in parallel.
    const std::vector<std::string>& list =
        it.list < 0 ? run.items : battle.spawnScriptLists.entries[static_cast<size_t>(it.list)];
    if (!list.empty()) return &list;
    entityFatal(" requests entity use a global list item, but list is empty at line ", lineNumber,
                battle.spawnScriptLists.names[static_cast<size_t>(it.list)]);
    return nullptr;
}

/// One text of an item list read into its item and ammunition; fatal when the item does not exist.
bool readListItem(const std::string& text, int lineNumber, std::string& item, std::string& ammo) {
    if (!cataclysmBreakItemString(text, item, ammo, lineNumber)) return false;
    if (getCompendiumIndex(itemCompendium, item) >= 0) return true;
    return entityFatal(
        " includes a non-existent item (" + item + ") in list of random items for entity in line ",
        lineNumber);
}

/// What a run looks up for each slot of an entry, looked up once, and every item its lists could
/// give: a read-only block's check, with the run's messages.
bool entryResolves(const BattleScape& battle, const CataclysmScriptRun& run, const EntityEntry& e,
                   int lineNumber) {
    // Serves only to receive the results; what counts here is whether the lookups succeed.
    EntryNames names;
    if (!resolveEntryNames(e, lineNumber, names)) return false;
    for (const EntryItem& it : e.items) {
        // A triple draws from no list, so there is nothing to go through.
        if (it.list == -2) continue;
        const std::vector<std::string>* list = entryItemList(battle, run, it, lineNumber);
        if (!list) return false;
        std::string item, ammo;
        // Goes through the whole list, because a real run picks at random and could meet any of
        // its texts.
        for (const std::string& text : *list)
            if (!readListItem(text, lineNumber, item, ammo)) return false;
    }
    return true;
}

/// The origin that covers, in the turned slot, the cells the footprint covers in the area as
/// designed: a unit's origin is its footprint's north-west corner, and the turn moves that
/// corner by the footprint's side less one.
Pos3D footprintOrigin(const BattleScape& battle, const Pos2D& slot, Pos3D p, int size) {
    const Matrix2D<int32_t>& rotations = battle.cataclysmAreaRotations;
    // 180 stands for no turn, so a slot outside the grid gets no shift, in line with
    // cataclysmRotateOffset, which leaves its position unturned.
    const int rotation = rotations.inBounds(slot.x, slot.y) ? rotations.at(slot.x, slot.y) : 180;
    const int shift = size - 1;
    // For a footprint of side 3 the shift is 2. At rotation 0 both x and y drop by 2, at 270 only
    // x, at 90 only y. Side 1 never moves.
    if (rotation == 0 || rotation == 270) p.x -= shift;
    if (rotation == 0 || rotation == 90) p.y -= shift;
    return p;
}

/// Draws the item of a list item into the entry, so further slots of the entry get the same.
bool drawEntryItem(const BattleScape& battle, const CataclysmScriptRun& run, const Entity& unit,
                   const std::string& entityTag, int lineNumber, EntryItem& it) {
    // The chosen slot's tag is written into the entry, so later slots of the same entry reuse it.
    if (it.slot.empty()) {
        const InvSlotData* hand = unit.getManipulableSlot(SLOT_MANIPULABLE_PRIMARY);
        if (!hand)
            return entityFatal(" tries to equip a random item to an entity (" + printableText(entityTag) +
                                   ") with no manipulable slot in line ",
                               lineNumber);
        it.slot = hand->tag;
    } else if (!unit.findSlotByName(it.slot)) {
        return entityFatal(" tries to equip a random item to an entity (" + printableText(entityTag) +
                               ") without the specified slot (" + printableText(it.slot) + ") in line ",
                           lineNumber);
    }
    const std::vector<std::string>* list = entryItemList(battle, run, it, lineNumber);
    if (!list) return false;
    std::string item, ammo;
    // entryItemList has already refused an empty list, so there is an element to pick.
    if (!readListItem(randomElement(*list), lineNumber, item, ammo)) return false;
    it.item = item;
    it.ammo = ammo;
    // Marks the item as drawn. From now on it counts as a triple, and spawnEntity skips the draw
    // for the entry's further slots.
    it.list = -2;
    return true;
}

// Takes tags separated by '|'. A tag that is unknown or does not fit is logged and passed over,
// and the rest are still granted; unlike a wrong entity name, it does not fail the line.
void grantAbilities(Entity& unit, const std::string& tags, int lineNumber) {
    std::vector<std::string> parts;
    splitString(tags, '|', parts);
    for (const std::string& tag : parts) {
        if (tag.empty()) continue;
        const int index = getCompendiumIndex(specialAbilityCompendium, tag);
        if (index < 0) {
            logError(cataclysmScriptMessage(" references unknown special ability in line ", lineNumber, tag),
                     kEntityPlace);
            continue;
        }
        const SpecialAbilityData* ability = specialAbilityCompendium[static_cast<size_t>(index)].get();
        const int trigger = ability->triggerType;
        // The range test has to come first, as triggerRow is asked only for a trigger inside the
        // table. Only a holderKind of 0 is accepted for entities.
        if (trigger < 0 || trigger >= SA_TRIGGER_COUNT || triggerRow(trigger).holderKind != 0) {
            logError(cataclysmScriptMessage(
                         " specifies special ability with trigger incompatible with entities in line ",
                         lineNumber, ability->tag),
                     kEntityPlace);
            continue;
        }
        unit.addGrantedAbility(ability, false);
    }
}

// Works like grantAbilities: tags separated by '|', with empty ones skipped and unknown ones
// logged, without failing the entry.
void addTraits(Entity& unit, const std::string& tags, int lineNumber) {
    std::vector<std::string> parts;
    splitString(tags, '|', parts);
    for (const std::string& tag : parts) {
        if (tag.empty()) continue;
        const int index = getCompendiumIndex(traitCompendium, tag);
        if (index < 0) {
            logError(cataclysmScriptMessage(" references unknown trait in line ", lineNumber, tag),
                     kEntityPlace);
            continue;
        }
        // The trait object is handed over to the unit, but its data pointer still refers to the
        // record owned by traitCompendium.
        auto trait = std::make_unique<Trait>();
        trait->data = traitCompendium[static_cast<size_t>(index)].get();
        trait->degree = 1;
        unit.addTrait(std::move(trait));
    }
}

}  // namespace

int cataclysmGlobalListIndex(const BattleScape& battle, const std::string& name) {
    const std::vector<std::string>& names = battle.spawnScriptLists.names;
    // With duplicate names the first one wins. The position found also indexes
    // spawnScriptLists.entries, so names and entries must be kept in the same order.
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// Also the last stage of spawnEntities, which passes it the split tokens of a stored entry.
// Reading happens once, while placing and equipping happen per slot.
bool BattleScriptBlocks::spawnEntity(CataclysmScriptRun& run, const std::vector<std::string>& tokens,
                                     int lineNumber) {
    EntityEntry e;
    if (!readEntry(battle_, run, tokens, lineNumber, e)) return false;
    // Leaves before the target slots are asked for, so a check needs no placed area and changes
    // nothing on the map.
    if (readOnly_) return entryResolves(battle_, run, e, lineNumber);
    std::vector<Pos2D> slots;
    if (!cataclysmTargetSlots(battle_, run.area, slots)) {
        logError(cataclysmScriptMessage(" unable to load target for scripted entity in line ", lineNumber,
                                        e.entityTag),
                 kEntityPlace);
        return true;
    }
    EntryNames names;
    // Looked up once before the loop, which relies on both indexes being valid. With no slots to
    // serve, the names are not looked up at all.
    if (!slots.empty() && !resolveEntryNames(e, lineNumber, names)) return false;
    for (const Pos2D& slot : slots) {
        const Handle<Faction> faction = battle_.findFaction(names.kind);
        const EntityData* type = entityCompendium[static_cast<size_t>(names.definition)].get();
        // Only a race that flies can do without support; a definition without a race counts as
        // needing it.
        const bool needsSupport = !(type->race && type->race->flies);
        Pos3D position;
        // A position takes precedence when the entry has both a position and a cube.
        if (e.hasPos) {
            // The whole map has no turn: there the script's position is the unit's origin.
            position = cataclysmScriptPos(battle_, slot, e.pos);
            if (spawnTarget != 1)
                position = footprintOrigin(battle_, slot, position, type->race ? type->race->size : 1);
            if (!battle_.isValidEntitySpawnPos(position, type, needsSupport)) {
                logError(
                    cataclysmScriptMessage(" indicates invalid position for entity in line ", lineNumber),
                    kEntityPlace);
                // Leaves the loop as well, so the entry's remaining slots are not tried.
                return true;
            }
        } else {
            const Cube cube = cataclysmScriptCube(battle_, slot, e.cube);
            bool found = false;
            // Random cells are tried until one is valid, 100 at most. The loop ends on the first
            // hit, so position still holds that cell afterwards.
            for (int attempt = 0; attempt < 100 && !found; ++attempt) {
                cube.randomPos(position);
                found = battle_.isValidEntitySpawnPos(position, type, needsSupport);
            }
            if (!found) {
                logError(cataclysmScriptMessage(" indicates invalid cube for spawning entity in line ",
                                                lineNumber) +
                             " (couldn't find valid spawn pos, giving up)",
                         kEntityPlace);
                return true;
            }
        }
        // A random facing is rolled anew for each slot, whereas a random item is drawn once per
        // entry.
        int facing = names.facing < 0 ? randomGen.randInt(0, 7) : names.facing;
        // The whole map (spawnTarget 1) has no slot to turn with, so the facing is used as
        // written.
        if (spawnTarget != 1) facing = cataclysmRotateFacing(battle_, slot.x, slot.y, facing);

        const Handle<Entity> handle = battle_.spawnEntity(faction, true, e.entityTag, &position, facing, "",
                                                          "", "", "", "", "", e.aiType);
        Entity* unit = handle.get();
        // The spawn can yield no unit; nothing below may run then, since it all works on the unit.
        if (!unit) return true;
        if (e.randomName) unit->generateName();
        if (!e.armour.empty()) unit->equipArmor(e.armour);
        for (EntryItem& it : e.items) {
            // The draw writes into the entry through the reference, so after it the item, ammo and
            // slot used below are filled in.
            if (it.list != -2 && !drawEntryItem(battle_, run, *unit, e.entityTag, lineNumber, it))
                return false;
            ARM_ENTITY(handle, it.item, it.ammo, it.slot);
        }
        if (!e.abilities.empty()) grantAbilities(*unit, e.abilities, lineNumber);
        if (!e.traits.empty()) addTraits(*unit, e.traits, lineNumber);
        // With AI switched off, the follow, goal and wander settings are skipped, and so is the
        // recording of a leader.
        if (!noAI) {
            if (EntityAI* ai = unit->getAI()) {
                // Follows the leader recorded so far, so the leader's entry has to come before its
                // followers' entries. Because run.leader is set further down, a unit marked both
                // ways follows the previous leader and not itself.
                if (e.follower) ai->setFollowTarget(run.leader);
                // The goal was kept in area coordinates and is turned and moved into this slot
                // only now.
                if (e.hasGoal) ai->reset(cataclysmScriptPos(battle_, slot, e.goal));
                // The whole-map wander uses fixed bounds, 0 to 59 in x and y and levels 0 to 3,
                // and does not ask cellMap for its size.
                if (e.wander == 1) ai->setGoal(Cube(0, 0, 0, 59, 59, 3));
                if (e.wander == 2) ai->setGoal(cataclysmScriptCube(battle_, slot, e.wanderCube));
            }
            if (e.leader) run.leader = handle;
        }
        logVerbose("...spawned entity: " + e.entityTag);
        // Only target 0 serves every slot; the others stop after the first unit placed.
        if (spawnTarget != 0) break;
    }
    return true;
}

// Reads the line's settings first, then picks the source list and draws from it. Each draw is
// split into tokens and handed to spawnEntity, so stored entries obey the same rules as a direct
// "[ENTITY]" line.
bool BattleScriptBlocks::spawnEntities(CataclysmScriptRun& run, const std::vector<std::string>& tokens,
                                       int lineNumber) {
    // Without a "[GLIST]" key global stays -1 and the run's own entity list is used; without
    // "[SPAWN_ENTITIES]" the count stays 0 and nothing is drawn.
    int count = 0, remove = 0, global = -1;
    // The overrides, by their place in the order they are appended.
    static const char* const kOverrides[] = {"[POS]", "[CUBE]",   "[FACING]", "[SA]",
                                             "[AI]",  "[WANDER]", "[GOAL]"};
    // Holds whole tokens, key included, so they can be appended to an entry unchanged. An empty
    // text means the line does not override that key.
    std::string overrides[7];
    std::string key, value;
    for (const std::string& token : tokens) {
        if (!cataclysmBreakScriptVar(token, key, value, lineNumber)) return false;
        if (key == "[SPAWN_ENTITIES]") {
            if (!cataclysmReadScriptCount(token, value, lineNumber, kEntitiesPlace, count)) return false;
        } else if (key == "[REMOVE]") {
            if (!readScriptNumber(value, remove))
                return entityFatal(" contains undecipherable script command in line ", lineNumber, token,
                                   kEntitiesPlace);
        } else if (key == "[GLIST]") {
            global = cataclysmGlobalListIndex(battle_, value);
            if (global < 0)
                return entityFatal(" contains unrecognized global list name in line ", lineNumber, value,
                                   kEntitiesPlace);
        } else {
            const int o = lookupEnum(kOverrides, 7, key);
            if (o < 0)
                return entityFatal(" contains unrecognized script command in line ", lineNumber, key,
                                   kEntitiesPlace);
            overrides[o] = token;
        }
    }
    // A reference to the list itself and not a copy, so erasing a drawn entry below changes what
    // later lines can draw.
    std::vector<std::string>& source =
        global < 0 ? run.entities : battle_.spawnScriptLists.entries[static_cast<size_t>(global)];
    std::vector<std::string> entry;
    // An entry of a global list takes this line's overrides in place of its own.
    const auto readSourceEntry = [&](std::string& text) {
        entry.clear();
        splitDataValues(text, entry);
        // Entries of the run's own list are used as they stand; overrides apply to global lists
        // only.
        if (global < 0) return;
        for (int o = 0; o < 7; ++o) {
            if (overrides[o].empty()) continue;
            // The entry's own tokens for an overridden key go first, then the line's are appended.
            // An entry with its own "[FACING]" therefore ends up with just the one from the line.
            std::erase_if(entry,
                          [&](const std::string& t) { return t.find(kOverrides[o]) != std::string::npos; });
        }
        for (const std::string& o : overrides)
            if (!o.empty()) entry.push_back(o);
    };
    if (readOnly_) {
        // Any entry may be drawn: each is read as its draw would read it.
        for (std::string text : source) {
            readSourceEntry(text);
            if (!spawnEntity(run, entry, lineNumber)) return false;
        }
        // The run's list is used up by the line in a check too, so the lines after it meet the
        // same empty list as in a real run.
        if (global < 0) run.entities.clear();
        return true;
    }
    // A negative count asks for a random number up to its size: -3 gives 0 to 3 draws.
    if (count < 0) count = randomGen.randInt(0, -count);
    // With remove at -1, entries leave the list while this line draws, so none is drawn twice, and
    // the copy brings them back afterwards. Any other value except 0 removes them for good.
    const std::vector<std::string> kept = global >= 0 && remove == -1 ? source : std::vector<std::string>();
    // As many draws as the line asks (its count is bounded when the script is read); a draw
    // whose unit finds no place still counts.
    for (int n = 0; n < count && !source.empty(); ++n) {
        // The index is kept, and not just the text, because the removal below needs the place in
        // the list.
        const int index = randomIndex(source);
        readSourceEntry(source[static_cast<size_t>(index)]);
        if (!spawnEntity(run, entry, lineNumber)) return false;
        // A list of 3 with 5 draws asked for ends after 3, as the loop also stops on an empty
        // source. With remove at 0 the same entry can come up again.
        if (remove != 0) source.erase(source.begin() + index);
    }
    if (global >= 0 && remove == -1) source = kept;
    // The run's own list lasts for one spawning line, whatever remove says; global lists stay for
    // later lines.
    if (global < 0) run.entities.clear();
    return true;
}
