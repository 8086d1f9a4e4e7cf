#pragma once
// Prop kinds: objects standing in a cell on top of its terrain (doors, wall pieces, growths).

#include <memory>
#include <string>
#include <vector>

#include "data/light_source.h"
#include "data/trait_data.h"
#include "engine/color.h"
#include "toolkit/compendium.h"

class SoundData;
class SpecialAbilityData;
struct MaterialData;

enum objectAnimationType {
    OBJECT_ANIMATION_NONE,
    OBJECT_ANIMATION_GROUND,
    OBJECT_ANIMATION_ARMED,
    OBJECT_ANIMATION_TYPE_COUNT
};
extern const char* const objectAnimationTypeNames[OBJECT_ANIMATION_TYPE_COUNT];

struct PropData {
    int id = 0;
    std::string tag;
    std::string name;
    /// Map-file characters that place the prop (shown open); 0 none.
    int mapKey = 0;
    int openMapKey = 0;
    int openAscii = 0;
    int openSideAscii = 0;
    XColor color;
    int animationType = OBJECT_ANIMATION_NONE;
    /// Index in particle3DCompendium of the animation; -1 none.
    int animationParticle = -1;
    bool invisible = false;
    const MaterialData* material = nullptr;
    int viewAttenuation = 0;
    int weight = 0;
    /// The file's column 15; abilities test it as the prop's root value (the P_ROOT condition).
    int spareValue = 0;
    /// In ninths of a level.
    int height = 0;
    int profile = 0;
    int verticalSupport = 0;
    int sideSupport = 0;
    int stability = 0;
    /// -1: indestructible.
    int integrity = 0;
    /// -1: cannot be smashed.
    int smashThreshold = 0;
    /// Index in propCompendium of what is left when destroyed; -1 none.
    int rubble = -1;
    bool noFallDamage = false;
    bool announceDestruction = false;
    std::vector<Trait> traits;
    std::vector<SpecialAbilityData*> specialAbilities;
    bool silent = false;
    SoundData* footstep = nullptr;
    SoundData* ambientSound = nullptr;
    SoundData* destructionSound = nullptr;
    SoundData* landSound = nullptr;
    SoundData* doorOpenSound = nullptr;
    SoundData* doorCloseSound = nullptr;
    bool transparent = false;
    bool blocksProjectiles = false;
    bool blocksExplosions = false;
    bool blocksSmoke = false;
    int blastAttenuation = 0;
    int fallCushion = 0;
    bool passable = false;
    int moveCost = 0;
    /// Not 0 makes the prop a door.
    int doorOpenCost = 0;
    bool autoClose = false;
    int ascii = 0;
    int sideAscii = 0;
    std::unique_ptr<LightSource> light;

    /// The rubble kind derived from a base prop: flat, passable, see-through debris that keeps
    /// the base's colour, material, weight, profile and strength.
    static std::unique_ptr<PropData> derive(int id, const std::string& name, const PropData& base);
};

extern Compendium<PropData> propCompendium;
