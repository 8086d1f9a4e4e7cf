/*
 * Fills a new battle by switching on gameMode; a mode without a case places nothing. The sandbox
 * display is built here: one pass over itemCompendium in record order spawns a soldier per shown
 * item, walking a position eastwards along a row and then two rows north. The last weapon seen
 * carries over between records, so a clip is paired with the weapon listed before it, and the
 * order of the compendium matters. The last spawn's handle then decides who wears the suit.
 */
#include "missions/starting_forces.h"

#include <string>

#include "data/item_data.h"
#include "data/name_tables.h"
#include "missions/faction_ids.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"
#include "world/battlescape.h"
#include "world/factions/faction.h"
#include "world/settings.h"
#include "world/units/entity.h"

namespace {

constexpr int kFacingNorth = 0;
constexpr int kFacingSouth = 4;
/// The sandbox map is 40 cells wide; below this row the rows end at x = 22.
constexpr int kSandboxWidth = 40;
constexpr int kNarrowRowsBelow = 22;
constexpr int kNarrowRowEnd = 22;

bool holds(const std::vector<int>& list, int id) {
    for (int v : list)
        if (v == id) return true;
    return false;
}

std::string tagOfItem(int id) {
    // The sign test comes first because the cast would turn a negative id into a huge index. A bad
    // id or a null record gives an empty tag.
    if (id < 0 || static_cast<size_t>(id) >= itemCompendium.size() ||
        !itemCompendium[static_cast<size_t>(id)])
        return std::string();
    return itemCompendium[static_cast<size_t>(id)]->tag;
}

}  // namespace

Handle<Entity> loadSandboxForces() {
    Handle<Entity> lastSoldier;
    if (!battleScape) return lastSoldier;
    const Handle<Faction> player = battleScape->getFaction(kPlayerFaction);
    Pos3D pos(1, 28, 0);
    bool oddRow = true;
    const ItemData* lastWeapon = nullptr;
    for (const auto& record : itemCompendium) {
        if (!record) continue;
        const ItemData& item = *record;
        // The first such item ends the whole display unless fullSandbox is set, so hand-held items
        // listed after it appear only in the full sandbox.
        if (item.itemType == ITEM_BO) {
            if (fullSandbox) continue;
            break;
        }
        if (item.slotUseType != SLOT_USE_H) continue;
        // Rows alternate between starting at x = 1 and x = 2, which staggers the soldiers. At y =
        // 28 they stand at 1, 3, ... 39; x = 41 then wraps to (2, 26). Below y = 22 a row holds
        // 11, ending at 21 or 22.
        if (pos.x >= kSandboxWidth || (pos.y < kNarrowRowsBelow && pos.x > kNarrowRowEnd)) {
            oddRow = !oddRow;
            pos.x = oddRow ? 1 : 2;
            pos.y -= 2;
        }
        // The rows reach the north edge after 199 soldiers; the rest would stand off the map.
        if (pos.y < 0) {
            logWarning("The display is full: " + item.tag + " and the items after it are not shown",
                       "BS::loadFactions()");
            break;
        }
        std::string weaponTag, ammoTag;
        if (item.itemType == ITEM_AM) {
            // A further clip of the last weapon, not the one listed right after it.
            if (!lastWeapon || item.id == lastWeapon->id + 1 || !holds(lastWeapon->compatibleAmmo, item.id))
                continue;
            weaponTag = lastWeapon->tag;
            ammoTag = item.tag;
        } else {
            weaponTag = item.tag;
            if (!item.compatibleAmmo.empty()) ammoTag = tagOfItem(item.compatibleAmmo.front());
            // Only non-ammunition items are remembered, so several clips in a row are all tested
            // against the same weapon.
            lastWeapon = &item;
        }
        lastSoldier = battleScape->spawnEntity(player, true, "Soldier", &pos, kFacingNorth, weaponTag,
                                               ammoTag, "R.Hand", "", "", "L.Hand", kOwnAI);
        // Reached only after a spawn call, so skipped items leave no gap in the row.
        pos.x += 2;
    }

    const ItemData* flyingSuit = nullptr;
    // Only the lookup's success is used; a miss has already been logged by it and leaves the
    // soldier as spawned.
    if (getCompendiumObject(itemCompendium, "Flying Suit", flyingSuit)) {
        // No soldier shown (or one the spawn lost) has nothing to dress.
        if (Entity* soldier = lastSoldier.get())
            soldier->equipArmor("Flying Suit");
        else
            logWarning("No soldier to wear the Flying Suit", "BS::loadFactions()");
    }

    const Pos3D alienPos(6, 6, 0);
    battleScape->spawnEntity(battleScape->getFaction(kAlienFaction), true, "Greyl Soldier", &alienPos,
                             kFacingSouth, "Heavy Plasma", "H Plasma Clip", "R.Hand", "", "", "L.Hand",
                             kOwnAI);
    return lastSoldier;
}

void loadFactions() {
    switch (gameMode) {
        case GAME_SANDBOX:
            loadSandboxForces();
            break;
        case GAME_ARRP:
            loadArrpForces();
            break;
        case GAME_AREA51:
            loadArea51Forces();
            break;
        case GAME_EXODUS:
            loadExodusForces();
            break;
        case GAME_CATACLYSM:
            loadCataclysmForces();
            break;
        default:
            break;
    }
}
