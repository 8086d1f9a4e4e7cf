/*
 * Reads the Items dataset, whose records have 61 fields (indexes 0 to 60), and appends one
 * ItemData per record to itemCompendium. loadItems drives readItem, which passes a single item
 * through helpers that each take a span of columns. Some helpers test values stored by earlier
 * ones, so their order matters. Particles, explosions, sounds and abilities are looked up at once
 * and have to be loaded before the items. Ammunition can only be matched when the whole item list
 * exists, so its roots wait in pendingAmmoRoots for processItems.
 */
#include "data/item_data.h"

#include <algorithm>

#include "data/data_loaders.h"
#include "data/dataset.h"
#include "data/dataset_file.h"
#include "data/explosion_data.h"
#include "data/links.h"
#include "data/material_data.h"
#include "data/name_tables.h"
#include "data/pending.h"
#include "data/prop_data.h"
#include "data/record_fields.h"
#include "toolkit/compendium.h"
#include "toolkit/log.h"
#include "toolkit/text.h"

// Indexed by shellImpactSoundType, so the order must follow that enum; the "-" sits at
// SHELL_IMPACT_NONE.
const char* const shellImpactSoundTypeNames[SHELL_IMPACT_SOUND_TYPE_COUNT] = {"SINGLE", "MULTI", "MINIGUN",
                                                                              "-"};
const char* const projectileImpactSoundTypeNames[PROJECTILE_IMPACT_SOUND_TYPE_COUNT] = {"SINGLE", "MULTI",
                                                                                        "-"};
// readItemTexts stores column 53 (burst) at index 0 and column 52 (snap) at index 1 of
// berserkTexts. Swapping the entries here alone would check each text against the wrong mode.
const int berserkAttackModes[2] = {ATTACK_MODE_BURST, ATTACK_MODE_SNAP};

// An item's id is its position here, and compatibleAmmo holds such positions, so reordering or
// removing items after loading would break both.
Compendium<ItemData> itemCompendium;
// Stays null until processItems has found the item.
const ItemData* detonatorItemData = nullptr;

namespace {

/// A 3-D particle template of a kind the column needs; the messages name the column's role.
int readParticle(const DatasetFile& file, const std::string& tag, const std::string& field, const char* what,
                 int kind, const std::string& wrongKind) {
    // Gives -1 for an unknown tag, which has to be ruled out before the index is used to ask for
    // the type.
    int index = findParticle3D(field);
    if (index < 0) file.fail(tag + " specifies unknown " + what + " (" + field + ")");
    // The message is the tag with wrongKind appended directly, so callers start that text with a
    // space.
    if (particle3DType(index) != kind) file.fail(tag + wrongKind);
    return index;
}

// The result points into explosionCompendium, which keeps ownership. Items naming the same
// explosion share one record, so the change markFusedExplosions makes through one item shows in
// all of them.
ExplosionData* readExplosion(const DatasetFile& file, const std::string& tag, const std::string& field,
                             const std::string& what) {
    if (field == "-") return nullptr;
    int index = getNamedIndex(explosionCompendium, field);
    // The code relies on fail not returning: an index of -1 would become a huge size_t in the next
    // statement.
    if (index < 0) file.fail(tag + " specifies unknown " + what + " (" + field + ")");
    return explosionCompendium[static_cast<size_t>(index)].get();
}

void readItemAbilities(const DatasetFile& file, ItemData& item, const std::string& field) {
    readSpecialAbilities(file, item.tag, field, SA_HOLDER_ITEM, "items", item.specialAbilities);
    // Both flags are gathered over the whole list before the test, so the order of the abilities
    // in the column does not matter.
    bool useMedkit = false, medkitFunction = false;
    for (const SpecialAbilityData* ability : item.specialAbilities) {
        const std::string trigger = abilityTriggerName(*ability);
        useMedkit |= trigger == "USE_MEDKIT";
        medkitFunction |= trigger == "MEDKIT_FUNCTION";
    }
    // The rule runs one way: MEDKIT_FUNCTION without USE_MEDKIT is accepted.
    if (useMedkit && !medkitFunction)
        file.fail(
            item.tag +
            " specifies a USE_MEDKIT special ability but does not have at least one MEDKIT_FUNCTION trigger");
}

/// Columns 2-6: the type and how the item looks.
void readItemLook(const DatasetFile& file, ItemData& it) {
    const auto& f = file.fields();
    const std::string& tag = it.tag;
    // Set first because readItemBulk chooses the count by it.
    it.itemType = file.readEnum(itemTypeNames, ITEM_TYPE_COUNT, "itemType", tag, f[2]);
    it.ascii = f[3] == "-" ? 0 : decodeAsciiType(f[3]);
    it.color = file.colorField(4);
    it.animationType = file.readEnum(objectAnimationTypeNames, OBJECT_ANIMATION_TYPE_COUNT,
                                     "objectAnimationType", tag, f[5]);
    // Without an animation, column 6 is not looked at and the particle index stays -1.
    if (it.animationType != OBJECT_ANIMATION_NONE)
        it.animationParticle = readParticle(file, tag, f[6], "animation particle", PARTICLE_OBJ,
                                            " specifies non-object particle (" + f[6] + ") for animation");
}

/// Columns 7-17: stacking, bulk, wielding, durability and the ammunition it takes.
void readItemBulk(const DatasetFile& file, ItemData& it) {
    const auto& f = file.fields();
    const std::string& tag = it.tag;
    it.stackRank = file.intOrNone(7);
    it.weight = file.intOrNone(8);
    it.size = file.intOrNone(9);
    // "-" is stored as one past the last wield type, the "not set" value, so the number must not
    // index weaponWieldTypeNames unchecked.
    it.weaponWieldType = f[10] == "-" ? WEAPON_WIELD_TYPE_COUNT
                                      : file.readEnum(weaponWieldTypeNames, WEAPON_WIELD_TYPE_COUNT,
                                                      "weaponWieldType", tag, f[10]);
    it.slotUseType = file.readEnum(slotUseTypeNames, SLOT_USE_TYPE_COUNT, "slotUseType", tag, f[11]);
    it.durability = file.intOrNone(12);
    it.spareValue1 = file.intOrNone(13);
    it.spareValue2 = file.intOrNone(14);
    // Pushed for each record, even when it is "-", because findCompatibleAmmo pairs root i with
    // item i. Skipping one would shift the roots of all later items.
    pendingAmmoRoots.push_back(f[15]);
    it.ammoRemovable = readFlag(f[16]);
    it.count = file.intOrNone(17);
    // These two types override column 17, which is still read and checked: ITEM_GR becomes
    // unlimited (-1) and ITEM_BO gets 0.
    if (it.itemType == ITEM_GR) it.count = -1;
    if (it.itemType == ITEM_BO) it.count = 0;
}

/// Columns 18-32: the ranged attack modes, their damage and the projectile.
void readRangedAttack(const DatasetFile& file, ItemData& it) {
    const auto& f = file.fields();
    const std::string& tag = it.tag;
    if (f[18] != "-") {
        it.projectileParticle =
            readParticle(file, tag, f[18], "projectile", PARTICLE_PRO,
                         " specifies non-projectile particle (" + f[18] + ") for projectile");
        // A projectile may not use a template that draws the item's own glyph. The test needs the
        // valid index that readParticle has just ensured.
        if (particle3DUsesItemGlyph(it.projectileParticle))
            file.fail(tag + " specifies particle (" + f[18] +
                      ") with ITEM ASCII for projectile (incompatible)");
    }
    it.accuracy[ATTACK_MODE_SNAP] = file.intOrNone(19);
    it.tuCost[ATTACK_MODE_SNAP] = file.intOrNone(20);
    it.accuracy[ATTACK_MODE_BURST] = file.intOrNone(21);
    it.tuCost[ATTACK_MODE_BURST] = file.intOrNone(22);
    it.accuracy[ATTACK_MODE_AIMED] = file.intOrNone(23);
    it.tuCost[ATTACK_MODE_AIMED] = file.intOrNone(24);
    // The range's numbers pass the strict check like any number column ("abc" used to read as 0).
    for (size_t start = 0, dash; start <= f[25].size(); start = dash + 1) {
        // Checks each piece between dashes. For "3-5" the first dash is at 1, so "3" is checked;
        // start becomes 2, no dash follows, dash becomes the size 3 and "5" is checked; start is
        // then 4 and the loop ends. Empty pieces are skipped, so a lone "-" passes here and is
        // left to parse.
        dash = f[25].find('-', start);
        if (dash == std::string::npos) dash = f[25].size();
        if (dash > start) file.intIn(25, f[25].substr(start, dash - start));
    }
    if (!it.burstCount.parse(f[25])) file.fail(tag + ": data syntax error for burst count: " + f[25]);
    // Only an item that can fire bursts needs a minimum of 2, the number getShotsPerAttack returns
    // for a burst. With a burst accuracy of 0, a count that parses is enough.
    if (it.accuracy[ATTACK_MODE_BURST] != 0 && it.burstCount.min < 2)
        file.fail(tag + ": burst count < 2 (" + f[25] + ")");
    it.allShotsAtOnce = readFlag(f[26]);
    it.damageType = f[27] == "-"
                        ? DAMAGE_NA
                        : file.readEnum(damageTypeNames, DAMAGE_TYPE_COUNT, "damageType", tag, f[27]);
    it.damage = file.intOrNone(28);
    it.targetingValue = file.intField(29);
    it.range = file.intOrNone(30);
    // A range of 0 in the data stands for practically unlimited reach, so a loaded item never
    // keeps a range of 0.
    if (it.range == 0) it.range = 9999;
    it.projectileName = f[31];
    it.explosion = readExplosion(file, tag, f[32], "explosion");
}

/// Columns 33-36: the sound class and the sounds of impact.
void readItemSounds(const DatasetFile& file, ItemData& it) {
    const auto& f = file.fields();
    const std::string& tag = it.tag;
    if (f[33] != "-") {
        SoundClassData* soundClass = nullptr;
        // "-" skips the lookup and leaves soundClass null, while a tag that is not found stops the
        // record.
        if (!getCompendiumObject(soundClassCompendium, f[33], soundClass))
            file.fail(tag + " specifies unknown sound class: " + f[33]);
        it.soundClass = soundClass;
    }
    it.shellImpactSoundType = file.readEnum(shellImpactSoundTypeNames, SHELL_IMPACT_SOUND_TYPE_COUNT,
                                            "shellImpactSoundType", tag, f[34]);
    it.projectileImpactSoundType =
        file.readEnum(projectileImpactSoundTypeNames, PROJECTILE_IMPACT_SOUND_TYPE_COUNT,
                      "projectileImpactSoundType", tag, f[35]);
    it.projectileImpactSound = readSound(file, f[36], tag, "projectile impact sound");
}

/// Columns 37 and 40-44: the melee particle and damage, then throwing; the melee accuracy
/// (column 38) is read already.
void readMeleeAndThrow(const DatasetFile& file, ItemData& it) {
    const auto& f = file.fields();
    const std::string& tag = it.tag;
    if (f[37] == "-") {
        // Relies on readItem having stored column 38 already; otherwise the accuracy would still
        // be 0 and a missing particle would go unnoticed. A particle on an item with melee
        // accuracy 0 is accepted.
        if (it.accuracy[ATTACK_MODE_MELEE] != 0) file.fail(tag + " must specify a melee particle");
    } else {
        it.meleeParticle = readParticle(file, tag, f[37], "melee particle", PARTICLE_PRO,
                                        " specifies non-projectile particle (" + f[37] + ") for melee");
    }
    it.meleeDamageType = f[40] == "-"
                             ? DAMAGE_NA
                             : file.readEnum(damageTypeNames, DAMAGE_TYPE_COUNT, "damageType", tag, f[40]);
    it.meleeDamage = file.intOrNone(41);
    // Required of every item, whatever its type, unlike the projectile and melee particles.
    if (f[42] == "-") file.fail(tag + " must specify a throwing particle");
    it.throwingParticle = readParticle(file, tag, f[42], "throwing particle", PARTICLE_PRO,
                                       " specifies non-projectile particle (" + f[42] + ") for throwing");
    it.thrownExplosion = readExplosion(file, tag, f[43], "explosion, thrown");
    it.grenadeUseType =
        file.readEnum(grenadeUseTypeNames, GRENADE_USE_TYPE_COUNT, "grenadeUseType", tag, f[44]);
    // With the next check this makes the thrown explosion and the grenade use type come together
    // or not at all.
    if (it.thrownExplosion && it.grenadeUseType == GRENADE_USE_NONE)
        file.fail(tag + " has an explosion (thrown) but specifies no grenadeUseType");
    if (!it.thrownExplosion && it.grenadeUseType != GRENADE_USE_NONE)
        file.fail(tag + " has no explosion (thrown) but specifies a grenadeUseType: " + f[44]);
    // The armed animation is limited to use types from GRENADE_USE_PROXY_A through
    // GRENADE_USE_PRIME. The comparison depends on the enum's order, so a new armable type has to
    // be placed between them.
    if (it.animationType == OBJECT_ANIMATION_ARMED &&
        (it.grenadeUseType < GRENADE_USE_PROXY_A || it.grenadeUseType > GRENADE_USE_PRIME))
        file.fail(tag + " specifies inapplicable animation type for non-armable item: " + f[5]);
}

/// Columns 49-60: the texts of attacks, berserk attacks, hits and kills.
void readItemTexts(const DatasetFile& file, ItemData& it) {
    const auto& f = file.fields();
    const std::string& tag = it.tag;
    it.attackTexts[ATTACK_MODE_SNAP] = textOrEmpty(f[49]);
    it.attackTexts[ATTACK_MODE_BURST] = textOrEmpty(f[50]);
    it.attackTexts[ATTACK_MODE_AIMED] = textOrEmpty(f[51]);
    it.attackTexts[ATTACK_MODE_MELEE] = textOrEmpty(f[56]);
    // Needs the accuracies from readRangedAttack. A text for an unusable mode only warns and is
    // kept; the melee text is not checked.
    for (int mode : {ATTACK_MODE_SNAP, ATTACK_MODE_BURST, ATTACK_MODE_AIMED}) {
        if (!it.attackTexts[mode].empty() && it.accuracy[mode] == 0)
            file.warn(tag + " has special " + attackModeNames[mode] +
                      " attack text, but cannot be used in that mode");
    }
    it.berserkTexts[1] = textOrEmpty(f[52]);
    it.berserkTexts[0] = textOrEmpty(f[53]);
    for (int i = 0; i < 2; ++i) {
        // Translates the text index into an attack mode, since accuracy is indexed by mode: i = 0
        // tests burst, i = 1 tests snap.
        int mode = berserkAttackModes[i];
        if (!it.berserkTexts[i].empty() && it.accuracy[mode] == 0)
            file.warn(tag + " has special berserk " + attackModeNames[mode] +
                      " text, but cannot be used in that mode");
    }
    it.rangedHitText = textOrEmpty(f[54]);
    it.rangedKillText = textOrEmpty(f[55]);
    it.meleeHitText = textOrEmpty(f[57]);
    it.meleeKillText = textOrEmpty(f[58]);
    it.spareText = textOrEmpty(f[59]);
    it.ammoTransferText = textOrEmpty(f[60]);
}

void readItem(const DatasetFile& file) {
    const auto& f = file.fields();
    auto item = std::make_unique<ItemData>();
    ItemData& it = *item;
    // The size before the push is the position the item will get, so the first item has id 0.
    it.id = static_cast<int>(itemCompendium.size());
    readTagAndName(file, it);
    noteDataText(DataTexts::RaceAndItemNames, it.name);
    const std::string& tag = it.tag;

    readItemLook(file, it);
    readItemBulk(file, it);
    readRangedAttack(file, it);
    // The melee costs come before the sound columns: the melee particle's check needs them.
    it.accuracy[ATTACK_MODE_MELEE] = file.intOrNone(38);
    // Column 39, the melee partner of the costs that readRangedAttack stores for the other modes.
    it.tuCost[ATTACK_MODE_MELEE] = file.intOrNone(39);
    readItemSounds(file, it);
    readMeleeAndThrow(file, it);
    it.light = readLight(file, 45);
    parseTraitList(file.path(), file.lineNumber(), f[47], tag, it.traits, 47);
    readItemAbilities(file, it, f[48]);

    readItemTexts(file, it);

    // Appended only when all columns are read, so a record that fails earlier leaves no
    // half-filled item behind. The move hands over the pointer, not the object, so references to
    // the item stay valid.
    itemCompendium.push_back(std::move(item));
    // Runs after the push, with the new item already in the list. The explicit return type makes
    // the lambda return a reference instead of copying each tag.
    checkDuplicateTag(file, itemCompendium, [](const ItemData& i) -> const std::string& { return i.tag; });
}

}  // namespace

bool DataLoaders::loadItems(const std::string& path) {
    DatasetFile file(path, "Items");
    return file.run([&] {
        while (file.nextRecord()) {
            // Must precede readItem, whose helpers index the fields up to 60 without a bounds
            // check of their own.
            file.expectCount(61);
            readItem(file);
        }
    });
}
