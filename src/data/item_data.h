#pragma once
// Item kinds: weapons, ammunition, grenades and charges, armour items, the bodies of fallen
// units, general and special items.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "data/light_source.h"
#include "data/name_tables.h"
#include "data/trait_data.h"
#include "engine/color.h"
#include "toolkit/compendium.h"
#include "toolkit/points.h"

class SoundData;
class SpecialAbilityData;
struct ArmorData;
struct ExplosionData;
struct SoundClassData;

/// Which of the floor material's shell-casing sounds follows a shot; "-" none.
enum shellImpactSoundType {
    SHELL_IMPACT_SINGLE,
    SHELL_IMPACT_MULTI,
    SHELL_IMPACT_MINIGUN,
    SHELL_IMPACT_NONE,
    SHELL_IMPACT_SOUND_TYPE_COUNT
};
extern const char* const shellImpactSoundTypeNames[SHELL_IMPACT_SOUND_TYPE_COUNT];
/// Which of the hit material's impact sounds plays; "-" the item's own.
enum projectileImpactSoundType {
    PROJECTILE_IMPACT_SINGLE,
    PROJECTILE_IMPACT_MULTI,
    PROJECTILE_IMPACT_OWN,
    PROJECTILE_IMPACT_SOUND_TYPE_COUNT
};
extern const char* const projectileImpactSoundTypeNames[PROJECTILE_IMPACT_SOUND_TYPE_COUNT];

/// The attack modes whose accuracy and time columns an item has (MELEE, SNAP, BURST, AIMED).
inline constexpr int kItemAttackModes = 4;
/// The modes of a berserk unit's fire, in the order of `ItemData::berserkTexts`.
extern const int berserkAttackModes[2];

struct ItemData {
    int id = 0;
    std::string tag;
    std::string name;
    int itemType = 0;
    /// 0: the default glyph of the item type.
    int ascii = 0;
    XColor color;
    int animationType = 0;
    /// Index in particle3DCompendium; -1 none.
    int animationParticle = -1;
    int stackRank = 0;
    int weight = 0;
    int size = 0;
    /// -1: indestructible.
    int durability = 0;
    int spareValue1 = 0;
    int spareValue2 = 0;
    const SoundClassData* soundClass = nullptr;
    int throwingParticle = -1;
    /// By attack mode MELEE, SNAP, BURST, AIMED; accuracy 0 means the mode is unusable.
    std::array<int, kItemAttackModes> accuracy{};
    /// Percent of the user's maximum time units, same index.
    std::array<int, kItemAttackModes> tuCost{};
    IntRange burstCount{0, 0};
    bool allShotsAtOnce = false;
    /// Ids of the ammunition items this item loads, in id order.
    std::vector<int> compatibleAmmo;
    bool ammoRemovable = false;
    int projectileParticle = -1;
    /// -1 none; 1 or more: every attack hits.
    int targetingValue = -1;
    int range = 0;
    std::string projectileName;
    /// Rounds or charges; -1 unlimited.
    int count = 0;
    int meleeDamageType = 0;
    /// -1: weight / 2 + ST / 5; -2: the user's ST.
    int meleeDamage = 0;
    int meleeParticle = -1;
    int damageType = 0;
    int damage = 0;
    ExplosionData* explosion = nullptr;
    ExplosionData* thrownExplosion = nullptr;
    int grenadeUseType = 0;
    /// 0 one hand, 1 two hands, 2 not set.
    int weaponWieldType = 2;
    int slotUseType = 0;
    int shellImpactSoundType = SHELL_IMPACT_NONE;
    int projectileImpactSoundType = PROJECTILE_IMPACT_OWN;
    SoundData* projectileImpactSound = nullptr;
    /// Set by the armours dataset on AR items.
    const ArmorData* armor = nullptr;
    std::vector<Trait> traits;
    std::vector<SpecialAbilityData*> specialAbilities;
    /// By attack mode MELEE, SNAP, BURST, AIMED; empty: the standard message.
    std::array<std::string, kItemAttackModes> attackTexts;
    /// Indexed like berserkAttackModes: BURST, then SNAP.
    std::array<std::string, 2> berserkTexts;
    std::string rangedHitText;
    std::string meleeHitText;
    std::string rangedKillText;
    std::string meleeKillText;
    std::string spareText;
    std::string ammoTransferText;
    std::unique_ptr<LightSource> light;

    /// Rounds one attack of this mode needs: the fewest shots of a burst, else 1.
    int getShotsPerAttack(int mode) const { return mode == ATTACK_MODE_BURST ? burstCount.min : 1; }
};

extern Compendium<ItemData> itemCompendium;
/// The item that arming a remote charge hands the user; found by the items' processing.
extern const ItemData* detonatorItemData;
