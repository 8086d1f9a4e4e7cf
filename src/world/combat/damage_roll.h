#pragma once
// The one rule every amount of damage passes through: the base scaled by a random percentage
// between a minimum and a maximum that depend on the damage type and on what is struck, then
// by the caller's percentage (a material's resistance, a modifier), truncating after each step.

#include "toolkit/handles.h"

class Entity;
struct ItemData;

/// What is struck, the rows of damageRollTable.
enum damageRollRow {
    DAMAGE_ROLL_UNIT = 0,
    DAMAGE_ROLL_OBJECT = 1,
    DAMAGE_ROLL_GROUND_ITEM = 2,
    DAMAGE_ROLL_FIXED = 3,
    /// Not a range: the explosion spread's blast loss per step and per level.
    DAMAGE_ROLL_BLAST_LOSS = 4,
};
inline constexpr int kDamageRollRows = 5;

struct DamageRange {
    int min, max;
};
/// {minimum, maximum} percent by row and damageType.
extern const DamageRange damageRollTable[kDamageRollRows][14];

/// base × r / 100, then × percent / 100, r drawn from the table entry (row 0 to 3).
int rollDamage(int base, int damageType, int row, int percent);
/// The same with the entry's minimum or maximum for r; nothing is drawn.
int minDamage(int base, int damageType, int row, int percent);
int maxDamage(int base, int damageType, int row, int percent);

/// The base amount of an attack with an item: the ranged value, or the melee value where -2
/// is the attacker's current strength and -1 half the item's weight plus a fifth of it (0
/// when the attacker does not exist).
int getItemDamage(const ItemData& item, Handle<Entity> attacker, bool ranged);
