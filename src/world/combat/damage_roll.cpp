/*
 * Turns a base amount into damage by a percentage looked up by what is struck and by the damage
 * type. The random roll and its two bounds share one lookup and one scaling, so the bounds
 * truncate exactly as the roll does. The base amount of an item's attack is worked out separately,
 * from the item and, where needed, the attacker's strength.
 */
#include "world/combat/damage_roll.h"

#include "data/item_data.h"
#include "data/name_tables.h"
#include "toolkit/log.h"
#include "toolkit/random.h"
#include "world/units/entity.h"

// The column is the damage type's number, so the order matters. A pair of {50, 150} turns a base
// of 40 into 20 to 60.
const DamageRange damageRollTable[kDamageRollRows][14] = {
    // AP        IN        HE         LA        PL        ST        MB        MS        MP        AC
    // IM        SM        SP        NA
    {{0, 200},
     {0, 200},
     {50, 150},
     {0, 200},
     {0, 200},
     {0, 200},
     {0, 200},
     {0, 200},
     {0, 200},
     {0, 200},
     {0, 200},
     {0, 0},
     {0, 0},
     {0, 0}},
    {{25, 75},
     {25, 75},
     {50, 50},
     {25, 75},
     {25, 75},
     {0, 0},
     {25, 125},
     {25, 125},
     {25, 125},
     {25, 75},
     {50, 50},
     {100, 100},
     {0, 0},
     {0, 0}},
    {{0, 0},
     {0, 0},
     {100, 100},
     {0, 0},
     {0, 0},
     {0, 0},
     {0, 0},
     {0, 0},
     {0, 0},
     {0, 0},
     {0, 0},
     {0, 0},
     {0, 0},
     {0, 0}},
    {{100, 100},
     {100, 100},
     {100, 100},
     {100, 100},
     {100, 100},
     {100, 100},
     {100, 100},
     {100, 100},
     {100, 100},
     {100, 100},
     {100, 100},
     {100, 100},
     {100, 100},
     {100, 100}},
    {{10, 40},
     {0, 4},
     {10, 40},
     {10, 40},
     {10, 40},
     {10, 40},
     {10, 40},
     {10, 40},
     {10, 40},
     {10, 40},
     {10, 40},
     {2, 8},
     {0, 10},
     {0, 0}},
};

namespace {

/// The callers pass constants; anything else is a programming error that rolls nothing.
const DamageRange* entryOf(int damageType, int row, const char* place) {
    // The blast loss row is in the table but refused here, since its pairs are no damage range.
    if (row < 0 || row >= DAMAGE_ROLL_BLAST_LOSS || damageType < 0 || damageType >= DAMAGE_TYPE_COUNT) {
        logError("No damage roll for row " + intToString(row) + ", damage type " + intToString(damageType),
                 place);
        return nullptr;
    }
    return &damageRollTable[row][damageType];
}

/// The base is scaled and truncated first, then the caller's percent applied and truncated.
int scale(int base, int r, int percent) {
    // The order of truncation shows: 3 at 50 and then 200 percent gives 1, then 2, where a single
    // division would give 3.
    const int t = base * r / 100;
    return t * percent / 100;
}

}  // namespace

int rollDamage(int base, int damageType, int row, int percent) {
    const DamageRange* range = entryOf(damageType, row, "rollDamage()");
    // Returns before the draw, so a refused call takes no random number.
    if (!range) return 0;
    return scale(base, randomGen.randInt(static_cast<float>(range->min), static_cast<float>(range->max)),
                 percent);
}

int minDamage(int base, int damageType, int row, int percent) {
    const DamageRange* range = entryOf(damageType, row, "minDamage()");
    return range ? scale(base, range->min, percent) : 0;
}

int maxDamage(int base, int damageType, int row, int percent) {
    const DamageRange* range = entryOf(damageType, row, "maxDamage()");
    return range ? scale(base, range->max, percent) : 0;
}

int getItemDamage(const ItemData& item, Handle<Entity> attacker, bool ranged) {
    if (ranged) return item.damage;
    // Any value but the two markers is the damage itself and needs no attacker.
    if (item.meleeDamage != -1 && item.meleeDamage != -2) return item.meleeDamage;
    const Entity* unit = attacker.get();
    if (!unit) return 0;
    const int strength = unit->getAttribCurrent(ATTRIB_ST);
    // For -1, a weight of 9 and a strength of 32 give 4 + 6 = 10.
    return item.meleeDamage == -2 ? strength : item.weight / 2 + strength / 5;
}
