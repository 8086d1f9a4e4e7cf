/*
 * Carries out the item and prop lines of the spawning script on the battle map. A
 * BattleScriptBlocks method first parses its tokens; then it either stops after validating them
 * (readOnly_) or asks cataclysmTargetSlots for the slots to fill and draws random cells in cubes
 * fitted to the slot. spawnItem and spawnProp read their cube from their own line, while
 * spawnItems scatters what earlier lines gathered in the run. Returning false ends the script,
 * whereas true after a logged error lets it go on. Global lists fill up as lines are read, so a
 * list must be defined above the line that draws from it.
 */
#include "battlescape/script_var.h"
#include "battlescape/unit_creation.h"
#include "data/cell_data.h"
#include "data/data_loaders.h"
#include "data/item_data.h"
#include "data/prop_data.h"
#include "missions/scripts/script_blocks.h"
#include "missions/scripts/script_values.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
#include "toolkit/random.h"
#include "toolkit/text.h"
#include "toolkit/vectors.h"
#include "world/battlescape.h"
#include "world/terrain/cell.h"
#include "world/terrain/prop.h"
#include "world/world_factories.h"

namespace {

// These names go to the log as the place of a message. kScatterPlace also serves itemListResolves,
// so an unknown item is reported from the same place in a check as in a run.
const char* const kItemPlace = "cataclysmScriptSpawnItem()";
const char* const kItemsPlace = "cataclysmScriptSpawnItems()";
const char* const kScatterPlace = "cataclysmSpawnItems()";
const char* const kPropPlace = "cataclysmScriptSpawnProp()";

// Returns false so that a caller can log and give up in one statement. That false travels up
// through ScriptReader::readLine and ends the script.
bool blockFatal(const char* place, const std::string& text, int lineNumber) {
    logFatal(cataclysmScriptMessage(text, lineNumber), place);
    return false;
}
bool blockFatal(const char* place, const std::string& text, int lineNumber, const std::string& quoted) {
    logFatal(cataclysmScriptMessage(text, lineNumber, quoted), place);
    return false;
}

/// Free, not solid, holding no prop, and an item laid there stays there.
bool isItemCell(const BattleScape& battle, const Pos3D& p) {
    // The bounds test guards the lookup by coordinates, and the null tests on the cell and its
    // data guard the reads that follow them.
    if (!cellMap.inBounds(p)) return false;
    const Cell* cell = cellMap.at(p.x, p.y, p.z).get();
    if (!cell || cell->getProp().notNull() || !cell->getData() || !cell->getData()->passable) return false;
    // A landing position other than p means that the item would end up outside the drawn cell,
    // perhaps outside the cube, so p is refused.
    return battle.findItemLandingPos(p) == p;
}

/// A "[GLIST_name]" reference of an "[ITEM]" or "[PROP]" value: the list's index (-1 when the
/// value names no list). False after a FATAL entry.
bool readListReference(const BattleScape& battle, const char* place, const std::string& value, int lineNumber,
                       int& list) {
    // With a true result, -1 tells the caller that the value is itself the item or prop text
    // rather than a list name.
    list = -1;
    if (value.find("GLIST_") == std::string::npos) return true;
    const size_t close = value.find(']');
    if (close == std::string::npos)
        return blockFatal(place, " uses incorrect global list syntax in line ", lineNumber, value);
    // In "[GLIST_guns]" the "_" is at 6 and the "]" at 11, so start is 7 and the name is the 4
    // characters "guns".
    const size_t start = value.find('_') + 1;
    // A "]" in front of the name would make close - start wrap round as an unsigned number, so
    // that case is treated as an unknown name.
    list = close < start ? -1 : cataclysmGlobalListIndex(battle, value.substr(start, close - start));
    if (list < 0)
        return blockFatal(place, " contains unrecognized global list name in line ", lineNumber, value);
    return true;
}

/// A global list with no entries is a data error like a list that does not exist (drawing from
/// it would read past its end).
bool listHasEntries(const BattleScape& battle, const char* place, int list, int lineNumber) {
    // The index is cast without a test, so callers come here only with list >= 0.
    if (!battle.spawnScriptLists.entries[static_cast<size_t>(list)].empty()) return true;
    return blockFatal(place, " draws from an empty global list in line ", lineNumber,
                      battle.spawnScriptLists.names[static_cast<size_t>(list)]);
}

/// A random entry of a global list.
bool drawListEntry(const BattleScape& battle, const char* place, int list, int lineNumber, std::string& out) {
    if (!listHasEntries(battle, place, list, lineNumber)) return false;
    // The entry is copied and the list keeps it, so the same entry can come up again for the next
    // slot or a later line.
    out = randomElement(battle.spawnScriptLists.entries[static_cast<size_t>(list)]);
    return true;
}

void logSpawnedItem(const std::string& item, const std::string& ammo) {
    logVerbose("...spawned item: " + item + (ammo.empty() ? std::string() : " (ammo: " + ammo + ")"));
}

/// The level rule of a prop cell: level 0, a cube starting on the top level or lying on one
/// level take any cell; otherwise the cell must be below the top level with no open air above.
bool propLevelRule(const Cube& cube, const Pos3D& p) {
    // On a map with 4 levels top is 3. For a cube over levels 1 to 2, a cell on level 2 needs a
    // cell that is not empty on level 3. For a cube over levels 0 to 3, level 3 itself is refused,
    // while level 0 is accepted without a look above.
    const int top = cellMap.getSizeZ() - 1;
    if (p.z == 0 || cube.min.z == top || cube.min.z == cube.max.z) return true;
    if (p.z >= top) return false;
    const Cell* above = cellMap.at(p.x, p.y, p.z + 1).get();
    return above && !above->isEmpty();
}

bool isPropCell(const PropData* type, const Cube& cube, const Pos3D& p) {
    if (!cellMap.inBounds(p)) return false;
    const Cell* cell = cellMap.at(p.x, p.y, p.z).get();
    // The cube must already be in map coordinates, because propLevelRule compares its levels with
    // the top level of the map.
    return cell && !cell->isEmpty() && cell->canPlace(type) && propLevelRule(cube, p);
}

/// Every entry of a list of items is one a draw can use: a read-only block's check, with the
/// messages of a run (an item the game does not know is the scatter's ERROR).
bool itemListResolves(const std::vector<std::string>& entries, int lineNumber) {
    for (const std::string& entry : entries) {
        std::string item, ammo;
        // An entry whose text cannot be broken up ends the check. An unknown item is just logged
        // and the loop goes on, so one check can report several of them.
        if (!cataclysmBreakItemString(entry, item, ammo, lineNumber)) return false;
        if (getCompendiumIndex(itemCompendium, item) < 0)
            logError("unable to spawn item " + printableText(item) + " (does not exist)", kScatterPlace);
    }
    return true;
}

}  // namespace

bool BattleScriptBlocks::spawnItem(CataclysmScriptRun& run, const std::vector<std::string>& tokens,
                                   int lineNumber) {
    // A plain [ITEM] value fills item and ammo once while the tokens are read; a list reference
    // leaves them to be filled by a draw for each slot.
    std::string item, ammo, key, value;
    int list = -1;
    bool hasPos = false, hasCube = false;
    Pos3D pos;
    Cube cube;
    for (const std::string& token : tokens) {
        if (!cataclysmBreakScriptVar(token, key, value, lineNumber)) return false;
        bool ok = true;
        if (key == "[ITEM]") {
            // The value is broken up as an item text only when it named no list, since a list
            // reference is no item tag.
            ok = readListReference(battle_, kItemPlace, value, lineNumber, list) &&
                 (list >= 0 || cataclysmBreakItemString(value, item, ammo, lineNumber));
        } else if (key == "[POS]") {
            ok = hasPos = cataclysmReadPosVar(value, lineNumber, pos);
        } else if (key == "[CUBE]") {
            ok = hasCube = cataclysmReadCubeVar(value, lineNumber, cube);
        } else {
            return blockFatal(kItemPlace, " contains unrecognized script command in line ", lineNumber, key);
        }
        if (!ok) return false;
    }
    // A check ends in this branch, before a slot is picked or a random number drawn. It tests the
    // whole list, where a run sees only the entries it happens to draw.
    if (readOnly_) {
        if (list >= 0) {
            if (!listHasEntries(battle_, kItemPlace, list, lineNumber) ||
                !itemListResolves(battle_.spawnScriptLists.entries[static_cast<size_t>(list)], lineNumber))
                return false;
        }
        if (!hasPos && !hasCube)
            return blockFatal(kItemPlace, " contains neither pos nor cube in line ", lineNumber);
        return true;
    }
    std::vector<Pos2D> slots;
    // This fails when a weighted target finds no slot. The line is then dropped with an error, and
    // true keeps the script running.
    if (!cataclysmTargetSlots(battle_, run.area, slots)) {
        logError(
            cataclysmScriptMessage(" unable to load target for scripted item in line ", lineNumber, item),
            kItemPlace);
        return true;
    }
    for (const Pos2D& slot : slots) {
        // The draw is repeated for each slot, so two slots of one area can get different items
        // from the same line.
        if (list >= 0) {
            std::string entry;
            if (!drawListEntry(battle_, kItemPlace, list, lineNumber, entry) ||
                !cataclysmBreakItemString(entry, item, ammo, lineNumber))
                return false;
        }
        // When a line has both [POS] and [CUBE], the position wins and the cube is not used.
        if (hasPos) {
            // The script may put an item anywhere on the map, inside a wall or in the air.
            if (ADD_ITEM(cataclysmScriptPos(battle_, slot, pos), item, ammo))
                logSpawnedItem(item, ammo);
            else
                logError(cataclysmScriptMessage(" unable to spawn item in line ", lineNumber, item),
                         kItemPlace);
        } else {
            if (!hasCube)
                return blockFatal(kItemPlace, " contains neither pos nor cube in line ", lineNumber);
            const Cube mapCube = cataclysmScriptCube(battle_, slot, cube);
            bool placed = false;
            // Cells are drawn at random rather than searched for, so 100 draws bound the time
            // spent on a cube with few or no suitable cells. isItemCell comes first so that
            // ADD_ITEM is not tried on a refused cell; a failed ADD_ITEM counts as one more miss.
            for (int attempt = 0; attempt < 100 && !placed; ++attempt) {
                Pos3D p;
                mapCube.randomPos(p);
                placed = isItemCell(battle_, p) && ADD_ITEM(p, item, ammo);
            }
            if (!placed) {
                logError(
                    cataclysmScriptMessage(" indicates invalid cube for spawning item in line ", lineNumber) +
                        " (couldn't find valid spawn pos, giving up)",
                    kItemPlace);
                // Giving up on one slot also drops the remaining slots of this line, but the
                // script continues with the next line.
                return true;
            }
            logSpawnedItem(item, ammo);
        }
        // With ~MAP or a ~WEIGHT target the line fills a single slot; only an area section
        // (spawnTarget 0) goes through all its slots.
        if (spawnTarget != 0) break;
    }
    return true;
}

bool BattleScriptBlocks::spawnItems(CataclysmScriptRun& run, const std::vector<std::string>& tokens,
                                    int lineNumber) {
    // The defaults for a line with just a count: items may share a cell, used entries stay in the
    // list, and the entries come from the run's own list.
    int count = 0, overlap = 1, remove = 0, global = -1;
    std::string key, value;
    for (const std::string& token : tokens) {
        if (!cataclysmBreakScriptVar(token, key, value, lineNumber)) return false;
        // Points at the variable that the key sets, so that both switches share one parse; null
        // means the key is neither of them.
        int* number = key == "[OVERLAP]" ? &overlap : key == "[REMOVE]" ? &remove : nullptr;
        if (key == "[SPAWN_ITEMS]") {
            if (!cataclysmReadScriptCount(token, value, lineNumber, kItemsPlace, count)) return false;
        } else if (number) {
            if (!readScriptNumber(value, *number))
                return blockFatal(kItemsPlace, " contains undecipherable script command in line ", lineNumber,
                                  token);
        } else if (key == "[GLIST]") {
            global = cataclysmGlobalListIndex(battle_, value);
            if (global < 0)
                return blockFatal(kItemsPlace, " contains unrecognized global list name in line ", lineNumber,
                                  value);
        } else {
            return blockFatal(kItemsPlace, " contains unrecognized script command in line ", lineNumber, key);
        }
    }
    // This is a reference, so entries erased by the scatter are gone from the run's list or the
    // global list itself, and later lines see the shorter list.
    std::vector<std::string>& source =
        global < 0 ? run.items : battle_.spawnScriptLists.entries[static_cast<size_t>(global)];
    if (readOnly_) return itemListResolves(source, lineNumber);
    // A remove value of -1 uses entries up within a slot but restores them for the next. With A, B
    // and C in the list, the second slot again starts from all three; with a remove value of 1 it
    // starts from whatever the first slot left.
    const std::vector<std::string> kept = remove == -1 ? source : std::vector<std::string>();
    std::vector<Pos2D> slots;
    if (!cataclysmTargetSlots(battle_, run.area, slots)) {
        logError(cataclysmScriptMessage(" unable to load target for scripted items in line ", lineNumber),
                 kItemsPlace);
        return true;
    }
    std::vector<Cube> cubes;
    for (const Pos2D& slot : slots) {
        cubes.clear();
        for (const Cube& c : run.cubes) cubes.push_back(cataclysmScriptCube(battle_, slot, c));
        // A negative count is drawn anew for each slot: -3 gives a number from 0 to 3. Negating it
        // cannot overflow, because cataclysmReadScriptCount refuses values below
        // -kScriptCountLimit.
        const int n = count < 0 ? randomGen.randInt(0, -count) : count;
        cataclysmSpawnItems(cubes, source, n, overlap != 0, remove != 0);
        if (remove == -1) source = kept;
        if (spawnTarget != 0) break;
    }
    return true;
}

// Draws an entry, then a cell for it, until count entries are used or 100 attempts have passed, so
// one call places at most 100 items. With remove set, the caller's list shrinks as entries are
// used.
void cataclysmSpawnItems(const std::vector<Cube>& cubes, std::vector<std::string>& items, int count,
                         bool overlap, bool remove) {
    if (cubes.empty()) {
        logError("no spawnAreas loaded", kScatterPlace);
        return;
    }
    const BattleScape* battle = battleScape;
    if (!battle) return;
    int placed = 0;
    for (int attempt = 0; attempt < 100 && placed < count; ++attempt) {
        // With remove set the list can run dry before count is reached. The test is repeated in
        // the loop because randomIndex needs at least one entry.
        if (items.empty()) return;
        const int index = randomIndex(items);
        std::string item, ammo;
        // No line number reaches this function, so a message from the item reader carries -1. An
        // entry that cannot be broken up ends the whole scatter.
        if (!cataclysmBreakItemString(items[static_cast<size_t>(index)], item, ammo, -1)) return;
        Pos3D p;
        bool found = false;
        for (int draw = 0; draw < 100 && !found; ++draw) {
            randomElement(cubes).randomPos(p);
            // Without overlap a cell that already holds an item is refused, whichever line put it
            // there. isItemCell must come first, as its bounds test covers the direct lookup after
            // it.
            found = isItemCell(*battle, p) && (overlap || cellMap.at(p.x, p.y, p.z)->getItems().empty());
        }
        // A miss costs an attempt but no entry: the list is unchanged and the next attempt draws
        // an entry afresh.
        if (!found) continue;
        const int itemIndex = getCompendiumIndex(itemCompendium, item);
        // Here -1 stands both for no ammunition asked for and for ammunition not found; the test
        // of ammo.empty() below tells the two apart.
        const int ammoIndex = ammo.empty() ? -1 : getCompendiumIndex(itemCompendium, ammo);
        if (itemIndex < 0) {
            logError("unable to spawn item " + printableText(item) + " (does not exist)", kScatterPlace);
        } else if (!ammo.empty() && ammoIndex < 0) {
            logError("unable to spawn item " + printableText(item) + " with ammo " + printableText(ammo) +
                         " (ammo does not exist)",
                     kScatterPlace);
        } else {
            const ItemData* data = itemCompendium[static_cast<size_t>(itemIndex)].get();
            const ItemData* clip =
                ammoIndex < 0 ? nullptr : itemCompendium[static_cast<size_t>(ammoIndex)].get();
            if (ADD_ITEM(p, data, clip))
                logVerbose("...spawned item: " + item +
                           (data->compatibleAmmo.empty() ? std::string() : " (ammo: " + ammo + ")"));
            else
                logError("unable to spawn item " + item, kScatterPlace);
        }
        // An entry counts as used even if it is unknown or could not be added. With remove set it
        // also leaves the list, so it is not drawn and reported again.
        ++placed;
        if (remove) items.erase(items.begin() + index);
    }
}

bool BattleScriptBlocks::spawnProp(CataclysmScriptRun& run, const std::vector<std::string>& tokens,
                                   int lineNumber) {
    std::string tag, propValue, key, value;
    int list = -1;
    // A line without [CUBE] keeps this cube, whose two corners are both the origin.
    Cube cube(0, 0, 0, 0, 0, 0);
    for (const std::string& token : tokens) {
        if (!cataclysmBreakScriptVar(token, key, value, lineNumber)) return false;
        if (key == "[PROP]") {
            propValue = value;
            if (!readListReference(battle_, kPropPlace, value, lineNumber, list)) return false;
            // A list reference leaves tag to be filled by the draw for each slot, while propValue
            // keeps the value as written for the error message.
            if (list < 0) tag = value;
        } else if (key == "[CUBE]") {
            if (!cataclysmReadCubeVar(value, lineNumber, cube)) return false;
        } else {
            return blockFatal(kPropPlace, " contains unrecognized script command in line ", lineNumber, key);
        }
    }
    // A fixed tag is tested once here, for a check and a run alike, so the slot loop can index
    // propCompendium with it directly. A drawn tag gets the same test after its draw.
    if (list < 0 && getCompendiumIndex(propCompendium, tag) < 0)
        return blockFatal(kPropPlace, " contains non-existent prop in line ", lineNumber, tag);
    if (readOnly_) {
        if (list < 0) return true;
        if (!listHasEntries(battle_, kPropPlace, list, lineNumber)) return false;
        for (const std::string& entry : battle_.spawnScriptLists.entries[static_cast<size_t>(list)])
            if (getCompendiumIndex(propCompendium, entry) < 0)
                return blockFatal(kPropPlace, " contains non-existent (random) prop in line ", lineNumber,
                                  entry);
        return true;
    }
    std::vector<Pos2D> slots;
    if (!cataclysmTargetSlots(battle_, run.area, slots)) {
        logError(cataclysmScriptMessage(" unable to load target for scripted prop in line ", lineNumber,
                                        propValue),
                 kPropPlace);
        return true;
    }
    for (const Pos2D& slot : slots) {
        if (list >= 0) {
            if (!drawListEntry(battle_, kPropPlace, list, lineNumber, tag)) return false;
            if (getCompendiumIndex(propCompendium, tag) < 0)
                return blockFatal(kPropPlace, " contains non-existent (random) prop in line ", lineNumber,
                                  tag);
        }
        const PropData* type =
            propCompendium[static_cast<size_t>(getCompendiumIndex(propCompendium, tag))].get();
        const Cube mapCube = cataclysmScriptCube(battle_, slot, cube);
        bool placed = false;
        // After 200 misses the slot gets a warning and the loop moves on to the next slot, unlike
        // spawnItem, which drops the rest of its line.
        for (int attempt = 0; attempt < 200 && !placed; ++attempt) {
            Pos3D p;
            mapCube.randomPos(p);
            if (!isPropCell(type, mapCube, p)) continue;
            const Handle<Prop> h = WorldFactories::createProp(type);
            Prop* prop = h.get();
            // Another cell would ask for the same prop type again, so the draws stop here and the
            // warning below is logged.
            if (!prop) break;
            // Once the cell holds the prop, isItemCell refuses it, so later item lines that draw
            // from a cube do not pick this cell.
            cellMap.at(p.x, p.y, p.z)->setProp(h);
            prop->setPosition(p);
            prop->startEffects();
            logVerbose("...spawned prop: " + tag);
            placed = true;
        }
        if (!placed)
            logWarning(dataFolder + "/maps/cataclysm_spawning.xt line " + intToString(lineNumber) +
                           ": failed to place prop \"" + tag + "\"",
                       kPropPlace);
        if (spawnTarget != 0) break;
    }
    return true;
}
