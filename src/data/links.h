#pragma once
// What the datasets need of records that the layers above data define: sounds and 3-D particle
// templates (particles and sound), special abilities and their effects (abilities). Those
// layers install these lookups when their datasets load; a lookup nobody installed finds
// nothing, as an empty compendium would. The dataset records keep typed pointers to sounds and
// abilities (the types stay incomplete here) and 3-D particles by index.

#include <functional>
#include <string>

class SoundData;
class SpecialAbilityData;
class SpecialAbilityEffect;
struct PropData;
struct CellData;
struct ItemData;
struct EntityData;

struct DatasetLinks {
    /// The first sound of soundCompendium with this tag, or null; logs nothing.
    std::function<SoundData*(const std::string& tag)> soundByTag;
    /// How many sample files the sound's definition names (declared, not loaded: the count
    /// must not depend on "-noAudio").
    std::function<int(const SoundData& sound)> soundFileCount;
    /// Index of the first template of particle3DCompendium with this tag, or -1.
    std::function<int(const std::string& tag)> particle3DIndex;
    /// The `particleType` of the template at an index of particle3DCompendium.
    std::function<int(int index)> particle3DType;
    /// The first ability of specialAbilityCompendium with this tag, or null.
    std::function<SpecialAbilityData*(const std::string& tag)> abilityByTag;
    /// The holder kind (saTriggerHolderTypes) of the ability's trigger: 0 entity, 1 prop,
    /// 2 item, 3 explosion.
    std::function<int(const SpecialAbilityData& ability)> abilityHolderType;
    /// The ability's tag, for messages.
    std::function<std::string(const SpecialAbilityData& ability)> abilityTag;
    /// Completes an effect that names a prop kind or a cell type.
    std::function<void(SpecialAbilityEffect& effect, const PropData* prop)> setEffectProp;
    std::function<void(SpecialAbilityEffect& effect, const CellData* cell)> setEffectCell;
    /// Whether the 3-D particle template at an index draws the item's own glyph.
    std::function<bool(int index)> particle3DItemGlyph;
    /// The name of the ability's trigger type ("USE_MEDKIT", ...).
    std::function<std::string(const SpecialAbilityData& ability)> abilityTriggerName;
    /// The name of the effect's type ("PROJ_SHOOT", ...).
    std::function<std::string(const SpecialAbilityEffect& effect)> effectTypeName;
    /// Completes an effect that names an item, an ammunition item or an entity kind.
    std::function<void(SpecialAbilityEffect& effect, const ItemData* item)> setEffectItem;
    std::function<void(SpecialAbilityEffect& effect, const ItemData* ammo)> setEffectAmmo;
    std::function<void(SpecialAbilityEffect& effect, const EntityData* entity)> setEffectEntity;
    /// The item an effect names, once set.
    std::function<const ItemData*(const SpecialAbilityEffect& effect)> effectItem;
};

extern DatasetLinks datasetLinks;

/// The sound lookup of the loaders, as getCompendiumObject over soundCompendium: a miss logs
/// ERROR "Object not found: " + tag and gives null.
SoundData* findSound(const std::string& tag);
/// The number of sample files a sound's definition names (0 when nobody installed the lookup).
int soundFileCount(const SoundData& sound);
/// Index in particle3DCompendium, or -1.
int findParticle3D(const std::string& tag);
int particle3DType(int index);
/// The ability of a tag, or null; logs nothing.
SpecialAbilityData* findSpecialAbility(const std::string& tag);
int abilityHolderType(const SpecialAbilityData& ability);
std::string abilityTag(const SpecialAbilityData* ability);
bool particle3DUsesItemGlyph(int index);
std::string abilityTriggerName(const SpecialAbilityData& ability);
std::string effectTypeName(const SpecialAbilityEffect& effect);
void setEffectItem(SpecialAbilityEffect& effect, const ItemData* item);
void setEffectAmmo(SpecialAbilityEffect& effect, const ItemData* ammo);
void setEffectEntity(SpecialAbilityEffect& effect, const EntityData* entity);
const ItemData* effectItem(const SpecialAbilityEffect& effect);

/// Kinds of object whose abilities may use a trigger (the values of saTriggerHolderTypes).
enum saTriggerHolderType { SA_HOLDER_ENTITY = 0, SA_HOLDER_PROP, SA_HOLDER_ITEM, SA_HOLDER_EXPLOSION };

/// `particleType` values of the 3-D particle templates the datasets test.
enum particle3DKind { PARTICLE_GEN = 0, PARTICLE_PRO = 1, PARTICLE_BLA = 2, PARTICLE_OBJ = 3 };
