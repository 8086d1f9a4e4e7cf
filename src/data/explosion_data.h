#pragma once
// Explosions: how hard and how far a blast hits, of which damage type, what it looks and sounds
// like, its special abilities and the words the combat log uses for it.

#include <memory>
#include <string>
#include <vector>

#include "toolkit/compendium.h"

class SoundData;
class SpecialAbilityData;

/// A blast reaches at most this many cells along each axis from its origin: from any cell that
/// spans the largest map (60 cells a side), and its box and ray lengths stay far from overflowing.
inline constexpr int kMaxExplosionRadius = 60;
/// A blast's power and its spread stay within this: far above anything a cell, prop or unit of
/// ours withstands (a nuke is 255), and the power plus its spread, and the damage rolls made of
/// them, far from overflowing.
inline constexpr int kMaxExplosionPower = 10000;

struct ExplosionData {
    std::string tag;
    int damageType = 0;
    /// 0 to kMaxExplosionPower.
    int power = 0;
    /// Each ray of the blast adds its own draw from -powerSpread to +powerSpread; 0 to
    /// kMaxExplosionPower.
    int powerSpread = 0;
    /// 0 (the origin only) to kMaxExplosionRadius.
    int radius = 0;
    bool ignoresTerrain = false;
    /// Cleared by the items' processing when a proximity, prime or remote fuse names it.
    bool noFusedItem = true;
    /// Index in particle3DCompendium of the particle started in every reached cell ("BLA"); -1 none.
    int particle = -1;
    /// Index in particle3DCompendium of the particle started once at the origin ("GEN"); -1 none.
    int fluffParticle = -1;
    SoundData* sound = nullptr;
    bool noViewFocus = false;
    /// Filled once the special abilities are loaded.
    std::vector<SpecialAbilityData*> specialAbilities;
    std::string combatText1;
    std::string combatText2;
    std::string combatText3;
};

extern Compendium<ExplosionData> explosionCompendium;
