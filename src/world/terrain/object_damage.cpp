/*
 * Turns the figures of materials and weapons into the messages, sounds and percentages used when
 * props and cells are damaged. The functions hold no state of their own and do not depend on each
 * other's order. Input outside a table mostly yields a neutral answer, such as null, 100 or an
 * empty string; an unknown destruction cause is logged as fatal instead.
 */
#include "world/terrain/object_damage.h"

#include "data/item_data.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "toolkit/log.h"
#include "toolkit/text.h"
#include "world/combat/damage_roll.h"
#include "world/message_ids.h"

namespace {

const SoundData* meleeHitSound(const MaterialData* material, const ItemData& weapon) {
    if (!material || !weapon.soundClass) return nullptr;
    const auto& rows = material->classSounds;
    // A material may carry fewer sound rows than there are classes, so the row is checked before
    // it is indexed.
    if (rows.size() <= SOUND_CLASS_MELEE_HIT) return nullptr;
    const auto& sounds = rows[SOUND_CLASS_MELEE_HIT];
    // A negative id turns into a huge size_t and fails the bounds test below, which gives null.
    const size_t id = static_cast<size_t>(weapon.soundClass->id);
    return id < sounds.size() ? sounds[id] : nullptr;
}

}  // namespace

int weaponReportMessage(int base, int damageType, int percent, int integrity) {
    const int lo = minDamage(base, damageType, DAMAGE_ROLL_OBJECT, percent);
    const int hi = maxDamage(base, damageType, DAMAGE_ROLL_OBJECT, percent);
    // Integrity -1 stands for indestructible here, and a best roll below the integrity can never
    // destroy the object either.
    if (integrity == -1 || hi < integrity) return kCombatMsgPropTooTough;
    // A weapon whose damage cannot vary (HE and IM strike with exactly their base) destroys
    // every time it reaches the integrity at all.
    if (hi == lo) return kCombatMsgPropWeak;
    // The share of the damage range that lies above the integrity. With rolls of 10 to 30,
    // integrity 28 gives 10 (barely), 20 gives 50 (yields) and 15 gives 75 (weak). The equality
    // test above also keeps this from dividing by zero.
    const int q = (hi - integrity) * 100 / (hi - lo);
    if (q <= 15) return kCombatMsgPropBarely;
    return q > 66 ? kCombatMsgPropWeak : kCombatMsgPropYields;
}

const SoundData* weaponHitSound(const MaterialData* material, const ItemData& weapon, bool ranged) {
    if (!ranged) return meleeHitSound(material, weapon);
    const int kind = weapon.projectileImpactSoundType;
    // The weapon's own sound needs no material, so this case is settled before the null test.
    if (kind == PROJECTILE_IMPACT_OWN) return weapon.projectileImpactSound;
    if (!material || kind < 0 || kind >= 2) return nullptr;
    return material->projectileImpactSounds[static_cast<size_t>(kind)];
}

int destructionMessage(int cause, const char* place) {
    // Causes 0 (collapse, abilities, a prop landing on another) and 2 (a unit forcing its way
    // in, which announces itself) post nothing here.
    static const int kMessages[7] = {-1,
                                     kCombatMsgWreckedByHit,
                                     -1,
                                     kCombatMsgWreckedByFall,
                                     kCombatMsgWreckedByBody,
                                     kCombatMsgBurntOut,
                                     kCombatMsgBurntAway};
    // The range test guards the index into the seven entries of kMessages.
    if (cause < 0 || cause > 6) {
        logFatal("Unrecognized objectDamageCauseType: " + intToString(cause), place);
        return -1;
    }
    return kMessages[cause];
}

int materialPercent(const MaterialData* material, int damageType) {
    if (!material || damageType < 0 || damageType >= kMaterialDamageTypes) return 100;
    return material->damageTypePercent[static_cast<size_t>(damageType)];
}

std::string damageTypeName(int damageType) {
    return damageType >= 0 && damageType < DAMAGE_TYPE_COUNT ? damageTypeNames[damageType] : "";
}
